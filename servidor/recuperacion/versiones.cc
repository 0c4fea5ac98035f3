/*
 * Finds the installed versions older than the running one from their folder names, and learns the
 * schema number each works with. versiones_anteriores drives this: it reads the active version
 * from the program's folder, scans the sibling folders, sorts the older ones that hold a program,
 * and asks for schemas last. A schema is parsed out of db_admin.py as text or, without that file,
 * read from the output of the program itself.
 */
#include "servidor/recuperacion/versiones.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>

#include "plataforma/procesos.h"
#include "puro/pytexto.h"

namespace servidor::recuperacion {

std::optional<std::vector<std::uint64_t>> partir_version(std::string_view texto) {
  std::vector<std::uint64_t> numeros;
  size_t desde = 0;
  while (true) {
    size_t punto = texto.find('.', desde);
    // With no further dot, npos as the length takes the rest. After a final dot desde equals the
    // size, so the group is empty and "1." is refused.
    std::string_view grupo = texto.substr(desde, punto == std::string_view::npos ? punto : punto - desde);
    if (grupo.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : grupo) {
      if (c < '0' || c > '9') return std::nullopt;
      std::uint64_t d = static_cast<std::uint64_t>(c - '0');
      // Tested before multiplying, because unsigned overflow would wrap silently. At n =
      // 1844674407370955161 a 5 still fits; a 6 lowers the bound to 1844674407370955160 and is
      // refused.
      if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
      n = n * 10 + d;
    }
    numeros.push_back(n);
    if (punto == std::string_view::npos) return numeros;
    desde = punto + 1;
  }
}

namespace {

namespace fs = std::filesystem;

fs::path carpeta_absoluta(const fs::path& carpeta_programa) {
  std::error_code ec;
  // Absolute, so that a relative "v1.4.2" still has a parent to look in.
  fs::path carpeta = fs::absolute(carpeta_programa, ec);
  if (ec) carpeta = carpeta_programa;
  // A folder given with a final separator is still that folder.
  if (!carpeta.has_filename()) carpeta = carpeta.parent_path();
  return carpeta;
}

fs::path carpeta_instalacion(const fs::path& carpeta) {
  fs::path instalacion = carpeta.parent_path();
  return instalacion.empty() ? fs::path(".") : instalacion;
}

// Keeps the spelling after the "v", so "v" plus the result is the folder's name again, and
// partir_version succeeds on any result.
std::optional<std::string> version_de_nombre(const std::string& nombre) {
  if (!nombre.starts_with('v') || !partir_version(std::string_view(nombre).substr(1))) return std::nullopt;
  return nombre.substr(1);
}

bool es_archivo(const fs::path& ruta) {
  std::error_code ec;
  return fs::is_regular_file(ruta, ec);
}


constexpr std::string_view kNoHayAnterior = "No hay una versión anterior del POS instalada en esta computadora.";
// Ends with the list's opening bracket: cutting off this length starts the scan inside the list,
// at depth 0.
constexpr std::string_view kCabeceraMigraciones = "MIGRACIONES = [";

// Whether a top-level line names MIGRACIONES as a whole identifier.
bool nombra_migraciones(std::string_view linea) {
  size_t i = 0;
  while (i < linea.size()) {
    auto c = puro::pytexto::decodificar(linea, i);
    if (!puro::pytexto::continua_identificador(c.punto)) {
      i += c.largo;
      continue;
    }
    // Takes the whole identifier before comparing, so NUEVAS_MIGRACIONES and MIGRACIONESx do not
    // match.
    size_t desde = i;
    while (i < linea.size()) {
      auto d = puro::pytexto::decodificar(linea, i);
      if (!puro::pytexto::continua_identificador(d.punto)) break;
      i += d.largo;
    }
    if (linea.substr(desde, i - desde) == "MIGRACIONES") return true;
  }
  return false;
}

}  // namespace

std::optional<std::int64_t> entero_de_digitos(std::string_view digitos) {
  if (digitos.empty()) return std::nullopt;
  std::int64_t n = 0;
  for (char c : digitos) {
    if (c < '0' || c > '9') return std::nullopt;
    // Signed overflow would be undefined behaviour, so it is ruled out first: after
    // 922337203685477580 a 7 fits and an 8 does not.
    if (n > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::optional<std::string> leer_version_activa(const std::filesystem::path& carpeta_programa) {
  fs::path carpeta = carpeta_absoluta(carpeta_programa);
  auto version = version_de_nombre(carpeta.filename().string());
  if (!version) return std::nullopt;
  std::error_code ec;
  // Only the presence of the file counts; its content is not read, and an error while looking
  // counts as absent.
  if (!fs::exists(carpeta_instalacion(carpeta) / "activa" / "version_activa.txt", ec)) return std::nullopt;
  return version;
}

std::filesystem::path ruta_version_activa(const std::filesystem::path& carpeta_programa) {
  return carpeta_instalacion(carpeta_absoluta(carpeta_programa)) / "activa" / "version_activa.txt";
}

// Works on the text without running any Python. The result is the highest entry number, whatever
// the order of the entries.
std::optional<std::int64_t> esquema_de_db_admin(std::string_view fuente) {
  std::vector<std::string_view> lineas;
  // With <=, an empty source or one ending in a newline still yields a last, empty line.
  for (size_t desde = 0; desde <= fuente.size();) {
    size_t fin = fuente.find('\n', desde);
    std::string_view linea = fuente.substr(desde, fin == std::string_view::npos ? fin : fin - desde);
    if (linea.ends_with('\r')) linea.remove_suffix(1);
    lineas.push_back(linea);
    if (fin == std::string_view::npos) break;
    desde = fin + 1;
  }
  size_t inicio = 0;
  while (inicio < lineas.size() && !(lineas[inicio].size() > 14 && lineas[inicio].starts_with(kCabeceraMigraciones)))
    ++inicio;
  if (inicio == lineas.size()) return std::nullopt;
  // The list closes at the first later line with "]" in column 0; without one there is no answer.
  size_t cierre = inicio + 1;
  while (cierre < lineas.size() && !lineas[cierre].starts_with(']')) ++cierre;
  if (cierre == lineas.size()) return std::nullopt;
  // Another top-level use, such as MIGRACIONES.append(...), could change the list, so the block
  // alone would not tell the schema. Indented lines and comments are let through.
  for (size_t i = 0; i < lineas.size(); ++i) {
    if (i >= inicio && i <= cierre) continue;
    std::string_view l = lineas[i];
    if (l.empty() || l[0] == '\t' || l[0] == ' ' || l[0] == '#') continue;
    if (nombra_migraciones(l)) return std::nullopt;
  }
  std::string bloque;
  for (size_t i = inicio; i <= cierre; ++i) {
    if (i > inicio) bloque += '\n';
    bloque += lineas[i];
  }
  std::string_view resto = std::string_view(bloque).substr(kCabeceraMigraciones.size());
  // comilla is the quote now open, 0 outside strings; profundidad counts the brackets open inside
  // the list. Together they keep brackets in strings and nested calls from passing for entries.
  char comilla = 0;
  int profundidad = 0;
  size_t entradas = 0;
  std::optional<std::int64_t> mayor;
  bool todas_numero = true;
  for (size_t i = 0; i < resto.size(); ++i) {
    char c = resto[i];
    if (comilla) {
      // Skips the escaped character, so the \' in 'a\'(7' does not end the string and "(7" stays
      // text.
      if (c == '\\') ++i;
      else if (c == comilla) comilla = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      comilla = c;
    } else if (c == '#') {
      size_t fin = resto.find('\n', i);
      if (fin == std::string_view::npos) break;
      i = fin;
    } else if (c == '(' || c == '[' || c == '{') {
      // Only a bracket at depth 0 opens an entry: in (7, g(8)) the 7 counts and the 8 does not.
      if (profundidad == 0) {
        ++entradas;
        std::optional<std::int64_t> numero;
        if (c == '(') {
          // The digits must touch the parenthesis; "( 53" gives an empty run and so no number.
          size_t fin = i + 1;
          while (fin < resto.size() && resto[fin] >= '0' && resto[fin] <= '9') ++fin;
          numero = entero_de_digitos(resto.substr(i + 1, fin - i - 1));
        }
        if (!numero) todas_numero = false;
        else if (!mayor || *numero > *mayor) mayor = numero;
      }
      ++profundidad;
    } else if (c == ')' || c == ']' || c == '}') {
      --profundidad;
    }
  }
  // One entry without a number voids the whole list, since its number might be the highest.
  if (entradas == 0 || !todas_numero) return std::nullopt;
  return mayor;
}

std::optional<std::int64_t> esquema_de_version(const std::filesystem::path& carpeta, std::chrono::milliseconds limite) {
  // When db_admin.py exists its answer is final, even if that is none; the executable is not
  // tried.
  if (es_archivo(carpeta / "db_admin.py")) {
    std::ifstream f(carpeta / "db_admin.py", std::ios::binary);
    std::string fuente((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (!f && !f.eof()) return std::nullopt;
    size_t i = 0;
    // The whole source must decode before it is parsed, so one invalid byte, even in a comment,
    // means no schema.
    while (i < fuente.size()) {
      auto c = puro::pytexto::decodificar(fuente, i);
      if (!c.valido) return std::nullopt;
      i += c.largo;
    }
    return esquema_de_db_admin(fuente);
  }
  fs::path programa;
  for (const char* nombre : {"velmo-rs.exe", "velmo-rs"}) {
    if (es_archivo(carpeta / nombre)) {
      programa = carpeta / nombre;
      break;
    }
  }
  if (programa.empty()) return std::nullopt;
  plataforma::procesos::Orden orden{programa.string(), {"--mostrar-esquema"}, {},
                                    plataforma::procesos::Salidas::Capturadas};
  auto fin = plataforma::procesos::ejecutar(orden, limite);
  // A number printed before a non-zero exit or before the limit is not used.
  if (!fin.termino() || fin.codigo != 0) return std::nullopt;
  std::string_view primera = fin.salida;
  // Only the first line counts, trimmed: " 115 \r\nresto" becomes "115".
  primera = primera.substr(0, primera.find('\n'));
  if (primera.ends_with('\r')) primera.remove_suffix(1);
  while (!primera.empty() && puro::pytexto::es_espacio(static_cast<unsigned char>(primera.front())))
    primera.remove_prefix(1);
  while (!primera.empty() && puro::pytexto::es_espacio(static_cast<unsigned char>(primera.back())))
    primera.remove_suffix(1);
  return entero_de_digitos(primera);
}

puro::Resultado<std::vector<VersionInstalada>, std::string> versiones_anteriores(
    const std::filesystem::path& carpeta_programa, bool version_conocida, std::chrono::milliseconds limite) {
  auto activa = leer_version_activa(carpeta_programa);
  if (!activa) return puro::falla(std::string(kNoHayAnterior));
  auto propios = partir_version(*activa);
  if (!propios) return puro::falla(std::string(kNoHayAnterior));
  const fs::path instalacion = carpeta_instalacion(carpeta_absoluta(carpeta_programa));
  std::vector<VersionInstalada> versiones;
  std::error_code ec;
  fs::directory_iterator it(instalacion, ec);
  if (ec) return puro::falla(std::string(kNoHayAnterior));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    auto texto = version_de_nombre(it->path().filename().string());
    if (!texto) continue;
    auto numeros = partir_version(*texto);
    // Compares group by group as numbers: 1.4 is below 1.4.2, while 1.4.10 is not. The active
    // version drops out here too, being equal to itself.
    if (!(*numeros < *propios)) continue;
    bool con_programa = false;
    for (const char* nombre : {"app.py", "velmo-rs", "velmo-rs.exe"})
      if (es_archivo(it->path() / nombre)) con_programa = true;
    if (con_programa) versiones.push_back({*texto, *numeros, std::nullopt});
    if (ec) break;
  }
  // Directory order is unspecified, so versions with equal numbers, such as "1.2" and "1.02", are
  // ordered by text to keep the result stable.
  std::sort(versiones.begin(), versiones.end(), [](const VersionInstalada& a, const VersionInstalada& b) {
    return b.numeros != a.numeros ? a.numeros > b.numeros : a.texto > b.texto;
  });
  if (versiones.empty()) return puro::falla(std::string(kNoHayAnterior));
  // Must stay ahead of the schema loop, which may start programs; front() relies on the empty
  // check above.
  if (!version_conocida)
    return puro::falla("No se pudo comprobar que la versión " + versiones.front().texto +
                       " del POS entienda tu base tal como está hoy, así que no se ofrece volver a ella.");
  // Versions are asked one after another, and limite applies to each run, so the waits can add up.
  // A version whose schema stays unknown remains in the list.
  for (auto& v : versiones) v.esquema = esquema_de_version(instalacion / ("v" + v.texto), limite);
  return versiones;
}

}  // namespace servidor::recuperacion
