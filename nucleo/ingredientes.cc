#include "nucleo/ingredientes.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>

#include "nucleo/filas.h"
#include "puro/pytexto.h"

namespace nucleo::ingredientes {

puro::Resultado<bool, ErrorNegocio> borrar_o_archivar(ConexionBd& conexion, std::string_view sql_borrar,
                                                      std::string_view sql_archivar, int64_t id) {
  const Conexion& c = *PROBAR(iniciar_escritura(conexion));
  auto borrado = ejecutar_sentencia(c, sql_borrar, {ValorSql::entero(id)});
  if (borrado) return true;
  // Told by the primary code: SQLite reports a foreign key, a CHECK or a
  // trigger's RAISE(ABORT) alike, and each means the row must stay.
  if ((borrado.error().codigo & 0xff) != SQLITE_CONSTRAINT) return puro::falla(ErrorNegocio(std::move(borrado).error()));
  PROBAR(ejecutar_sentencia(c, sql_archivar, {ValorSql::entero(id)}));
  return false;
}

namespace {

// The byte just after a run of decimal digits that starts at `pos`; `pos`
// itself when none starts there.
std::size_t fin_de_digitos(std::string_view t, std::size_t pos) {
  while (pos < t.size()) {
    const auto c = puro::pytexto::decodificar(t, pos);
    if (!c.valido || !puro::pytexto::valor_de_digito(c.punto)) break;
    pos += c.largo;
  }
  return pos;
}

constexpr std::array<std::string_view, 13> kPalabrasDeUnidad = {"ml",  "cc",  "lt",  "kg",  "gr",  "un",  "lts",
                                                                "kgs", "grs", "uni", "und", "paq", "pack"};

}  // namespace

bool es_palabra_significativa(std::string_view palabra) {
  std::size_t fin = fin_de_digitos(palabra, 0);
  if (fin > 0) {
    // A separator counts only with digits after it: "12." and "12.kg" are
    // words, and "1.2.3" is not one number.
    if (fin < palabra.size() && (palabra[fin] == '.' || palabra[fin] == ',')) {
      const std::size_t decimales = fin_de_digitos(palabra, fin + 1);
      if (decimales > fin + 1) fin = decimales;
    }
    const std::string_view resto = palabra.substr(fin);
    if (resto.size() <= 4 && std::all_of(resto.begin(), resto.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
      return false;
  }
  if (std::find(kPalabrasDeUnidad.begin(), kPalabrasDeUnidad.end(), palabra) != kPalabrasDeUnidad.end()) return false;
  return puro::pytexto::contar_caracteres(palabra) != 1;
}

std::vector<std::string> palabras_significativas(std::string_view texto) {
  std::vector<std::string> r;
  std::size_t pos = 0, inicio = std::string_view::npos;
  auto cerrar = [&](std::size_t fin) {
    if (inicio == std::string_view::npos) return;
    const std::string_view palabra = texto.substr(inicio, fin - inicio);
    if (es_palabra_significativa(palabra)) r.emplace_back(palabra);
    inicio = std::string_view::npos;
  };
  while (pos < texto.size()) {
    const auto c = puro::pytexto::decodificar(texto, pos);
    if (c.valido && puro::pytexto::es_espacio(c.punto)) cerrar(pos);
    else if (inicio == std::string_view::npos) inicio = pos;
    pos += c.largo;
  }
  cerrar(texto.size());
  return r;
}

std::string clave_significativa(std::string_view texto) {
  std::string r;
  for (const std::string& p : palabras_significativas(texto)) {
    if (!r.empty()) r += ' ';
    r += p;
  }
  return r;
}

}  // namespace nucleo::ingredientes
