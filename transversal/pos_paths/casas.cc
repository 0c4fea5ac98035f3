/*
 * Decides where the business data and the identity of this computer live, and prepares both
 * folders. The resolvers ask the system through EntornoRutas and create nothing; an explicit
 * variable comes first, then the base folder of development mode or of the system. The data folder
 * is accepted only after a check that neither home lies inside the other, which resolves the host
 * home in turn. The two preparing functions create the folder and then set its permissions. Where
 * a function returns an optional text as its outcome, none means success and a text is the error
 * to show.
 */
#include "transversal/pos_paths/casas.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "plataforma/errores_so.h"
#include "puro/pyrepr.h"
#include "puro/utf8.h"
#include "transversal/pos_paths/rutas.h"

namespace transversal::pos_paths {
namespace {

using puro::pyrepr::repr_texto;

// Set and not empty.
std::optional<std::string> variable(EntornoRutas& entorno, const std::string& nombre) {
  auto v = entorno.leer_variable_entorno(nombre);
  if (v && v->empty()) return std::nullopt;
  return v;
}

char separador(bool posix) { return posix ? '/' : '\\'; }

// substr stops at the end of the text, so a text shorter than the prefix simply compares unequal.
bool empieza_con(std::string_view texto, std::string_view prefijo) {
  return texto.substr(0, prefijo.size()) == prefijo;
}

// Touches only A to Z, so the bytes of accented UTF-8 letters pass unchanged and the locale plays
// no part.
std::string ascii_minusculas(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

template <class M>
auto buscar(const M& mapa, const std::string& clave) -> std::optional<typename M::mapped_type> {
  auto it = mapa.find(clave);
  if (it == mapa.end()) return std::nullopt;
  return it->second;
}

// The folder and its parents; the system's error text on failure.
std::optional<std::string> crear_carpetas(const std::string& ruta) {
  std::error_code ec;
  // A folder that already exists is no error, so this can run at every start.
  std::filesystem::create_directories(ruta, ec);
  if (ec) return plataforma::errores_so::texto_de_errno(ec.value());
  return std::nullopt;
}

}  // namespace

std::optional<std::string> EntornoSistema::leer_variable_entorno(const std::string& nombre) {
  const char* v = std::getenv(nombre.c_str());
  // A value that is not valid UTF-8 counts as unset, so the callers go on to their defaults.
  if (!v || !puro::utf8::es_valido(v)) return std::nullopt;
  return std::string(v);
}

bool EntornoSistema::usa_rutas_posix() { return plataforma::carpetas::kRutasPosix; }

std::string EntornoSistema::directorio_actual() {
  std::vector<char> buf(4096);
  // Doubles the buffer while the path does not fit, from 4096 bytes up to a last try with 2 MiB.
  // Any other failure, such as a current folder that was deleted, gives the empty text.
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE || buf.size() > (1u << 20)) return "";
    buf.resize(buf.size() * 2);
  }
  return puro::utf8::reparar(buf.data());
}

std::optional<std::string> EntornoSistema::ruta_real(const std::string& ruta) {
  return pos_paths::ruta_real(usa_rutas_posix(), ruta, directorio_actual(), maquina_);
}

std::optional<uint32_t> EntornoSistema::tipo_de_unidad(const std::string& raiz) {
  return maquina_.tipo_de_unidad(raiz);
}

// Without a start folder es_modo_desarrollo answers false, so this environment always takes the
// system's base folder.
std::optional<std::string> EntornoSistema::carpeta_de_arranque() { return std::nullopt; }

bool EntornoSistema::existe(const std::string& ruta) {
  struct stat st;
  // stat follows links: a link whose target is gone counts as not existing, and so does a path
  // that cannot be reached.
  return ::stat(ruta.c_str(), &st) == 0;
}

// Names match without regard to ASCII case, as on Windows, whereas getenv on Linux tells them
// apart. The first match wins.
std::optional<std::string> EntornoSimulado::leer_variable_entorno(const std::string& nombre) {
  for (const auto& [k, v] : variables)
    if (ascii_minusculas(k) == ascii_minusculas(nombre)) return v;
  return std::nullopt;
}

// A path that is not in the map has no real path, which sends clave_de_comparacion to its textual
// fallback.
std::optional<std::string> EntornoSimulado::ruta_real(const std::string& ruta) { return buscar(reales, ruta); }

std::optional<uint32_t> EntornoSimulado::tipo_de_unidad(const std::string& raiz) { return buscar(tipos, raiz); }

bool es_modo_desarrollo(EntornoRutas& entorno) {
  const auto arranque = entorno.carpeta_de_arranque();
  if (!arranque) return false;
  // A plain file named .git counts as well as a folder, as in a git worktree.
  return entorno.existe(unir_rutas(entorno.usa_rutas_posix(), *arranque, ".git"));
}

std::string carpeta_base(EntornoRutas& entorno) {
  const bool posix = entorno.usa_rutas_posix();
  if (es_modo_desarrollo(entorno)) {
    if (auto db = variable(entorno, "POS_DB"))
      return hacer_absoluta(posix, *db, entorno.directorio_actual()) + ".velmo-dev";
    return unir_rutas(posix, entorno.carpeta_de_arranque().value_or(""), ".velmo-dev");
  }
  // The variable is honoured under both path rules; only the fallback differs, for example
  // /var/lib/Velmora once joined below.
  const std::string programdata =
      variable(entorno, "ProgramData").value_or(posix ? "/var/lib" : "C:\\ProgramData");
  return unir_rutas(posix, programdata, "Velmora");
}

puro::Resultado<std::string, std::string> resolver_carpeta_datos(EntornoRutas& entorno) {
  std::string candidata;
  if (auto raiz = variable(entorno, "POS_DATA_ROOT")) {
    if (!es_absoluta(entorno.usa_rutas_posix(), *raiz))
      return puro::falla("POS_DATA_ROOT tiene que ser una ruta ABSOLUTA, y vino " + repr_texto(*raiz) +
                         ". Una relativa hace que la casa del negocio dependa de desde dónde se arrancó el proceso.");
    // Kept as it was written; only the keys used for comparison are normalised.
    candidata = *raiz;
  } else {
    candidata = unir_rutas(entorno.usa_rutas_posix(), carpeta_base(entorno), "data");
  }
  // Both the explicit root and the default pass through here, since POS_HOST_ROOT alone can also
  // bring the two homes together.
  if (auto negativa = comprobar_anidamiento(entorno, candidata)) return puro::falla(std::move(*negativa));
  return candidata;
}

// Must not call resolver_carpeta_datos: that one checks the nesting, which calls back here, and
// the two would never end. It reads POS_DATA_ROOT by itself instead.
puro::Resultado<std::string, std::string> resolver_casa_host(EntornoRutas& entorno) {
  const bool posix = entorno.usa_rutas_posix();
  if (auto raiz = variable(entorno, "POS_HOST_ROOT")) {
    if (es_absoluta(posix, *raiz)) return *raiz;
    return puro::falla("POS_HOST_ROOT tiene que ser una ruta ABSOLUTA, y vino " + repr_texto(*raiz) + ".");
  }
  // Only in development mode the host home follows the data root, as a sibling and not a child:
  // /tmp/caja gives /tmp/caja.host. A relative data root is passed over here;
  // resolver_carpeta_datos is the one that refuses it.
  if (auto datos = variable(entorno, "POS_DATA_ROOT");
      datos && es_absoluta(posix, *datos) && es_modo_desarrollo(entorno))
    return normalizar_ruta(posix, *datos) + ".host";
  return unir_rutas(posix, carpeta_base(entorno), "host");
}

puro::Resultado<std::string, std::string> ruta_de_entorno_o_datos(EntornoRutas& entorno, const std::string& nombre,
                                                                  std::string_view nombre_por_defecto) {
  // An explicit value is returned as it came, relative or not, and without the nesting check; only
  // the default depends on a valid data folder.
  if (auto v = variable(entorno, nombre)) return *v;
  const std::string datos = PROBAR(resolver_carpeta_datos(entorno));
  return unir_rutas(entorno.usa_rutas_posix(), datos, nombre_por_defecto);
}

// Prefers the real path, so that two names of one folder, through a link for instance, give the
// same key. When there is none, the normalised text has to do.
std::string clave_de_comparacion(EntornoRutas& entorno, std::string_view ruta, bool posix) {
  if (auto real = entorno.ruta_real(std::string(ruta))) return normalizar_mayusculas(posix, *real);
  return normalizar_mayusculas(posix, normalizar_ruta(posix, ruta));
}

std::optional<std::string> comprobar_anidamiento(EntornoRutas& entorno, std::string_view candidata) {
  const bool posix = entorno.usa_rutas_posix();
  const char sep = separador(posix);
  auto host = resolver_casa_host(entorno);
  if (!host) return std::move(host).error();
  const std::string clave_host = clave_de_comparacion(entorno, *host, posix);
  // Keys are compared with a separator added, so that only whole components match: /v/data/ is a
  // prefix of /v/data/host but not of /v/data2/host. Equal keys count as the data folder
  // containing the host home.
  const std::string clave_datos = clave_de_comparacion(entorno, candidata, posix);
  // The separator goes after the key whatever its last character: a host home
  // at a drive root ("c:\" + "\") never holds the business home.
  const bool contiene = clave_host == clave_datos || empieza_con(clave_host, clave_datos + sep);
  const bool adentro = !contiene && empieza_con(clave_datos, clave_host + sep);
  if (!contiene && !adentro) return std::nullopt;
  auto host_de_nuevo = resolver_casa_host(entorno);
  if (!host_de_nuevo) return std::move(host_de_nuevo).error();
  // The message shows the paths as they were configured, not the keys, whose case and links may
  // have been changed.
  const std::string c = repr_texto(candidata), h = repr_texto(*host_de_nuevo);
  if (contiene)
    return "POS_DATA_ROOT (" + c + ") contiene a la casa del host (" + h +
           "). El host root guarda la identidad de ESTA computadora y tiene que quedar FUERA del conjunto "
           "portable del negocio: si viaja con una copia, el POS deja de poder distinguir una instalación de "
           "otra y las dos pueden emitir la misma serie contra el mismo timbrado. Poné el data root en otra "
           "carpeta, o apuntá POS_HOST_ROOT afuera.";
  return "POS_DATA_ROOT (" + c + ") está ADENTRO de la casa del host (" + h +
         "). Son dos ciclos de vida distintos: el negocio se copia y se migra, la identidad de la máquina no. "
         "Anidarlos hace que cualquier copia del negocio se lleve la identidad.";
}

bool es_ruta_de_red(EntornoRutas& entorno, std::string_view ruta) {
  // Two leading separators, in any mix, are enough under either path rules, before the current
  // folder or the drive is looked at.
  if (ruta.size() >= 2 && (ruta[0] == '\\' || ruta[0] == '/') && (ruta[1] == '\\' || ruta[1] == '/')) return true;
  const bool posix = entorno.usa_rutas_posix();
  // A relative path is made absolute first, because its drive is that of the current folder.
  const std::string unidad =
      separar_unidad(posix, hacer_absoluta(posix, ruta, entorno.directorio_actual())).unidad;
  // Only a drive letter can be asked for its type; a path without a unit, as under POSIX rules,
  // ends here.
  if (unidad.empty() || unidad.back() != ':') return false;
  // An unknown type is none, which never equals the remote type, so the path is then taken as
  // local.
  return entorno.tipo_de_unidad(unidad + "\\") == plataforma::carpetas::kUnidadRemota;
}

std::optional<std::string> preparar_casa_negocio(EntornoRutas& entorno, PermisosCarpeta& permisos,
                                                 const std::string& ruta) {
  // Comes before anything is created, so a refused path leaves no folders behind.
  if (es_ruta_de_red(entorno, ruta))
    return "La casa del negocio no puede vivir en una ruta de red, y el root resuelto es " + ruta +
           ": en Windows lo que empieza con \\\\ es un recurso compartido (un share SMB o una unidad mapeada).\n"
           "La base del POS es SQLite en modo WAL —lo que deja que el mozo, el cajero y la cocina escriban a la "
           "vez— y WAL necesita memoria compartida entre los procesos, que un recurso de red no da: la "
           "documentación de SQLite es categórica. Y los permisos que Velmora le fija a su carpeta tampoco "
           "aplican ahí.\n"
           "Apuntá POS_DATA_ROOT a una carpeta del disco interno de esta PC. Sacar los datos de la máquina es "
           "trabajo del backup —que se lleva un archivo cerrado— y no de la base viva.";
  if (auto error = crear_carpetas(ruta)) return error;
  // Last, since the permissions go on a folder that has to exist.
  return asegurar_permiso_negocio(permisos, ruta);
}

std::optional<std::string> preparar_casa_host(PermisosCarpeta& permisos, const std::string& ruta) {
  // The system's error alone would not say which of the two homes failed, so the text names it and
  // its path.
  if (auto error = crear_carpetas(ruta)) return "No se pudo crear la casa del host " + repr_texto(ruta) + ": " + *error;
  return asegurar_permiso_host(permisos, ruta);
}

}  // namespace transversal::pos_paths
