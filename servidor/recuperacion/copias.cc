#include "servidor/recuperacion/copias.h"

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <string_view>

#include "acceso/paquete.h"
#include "acceso/sqlite_directo.h"
#include "puro/pytexto.h"
#include "servidor/recuperacion/versiones.h"
#include "servidor/respaldo/origen.h"

namespace servidor::recuperacion {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefijoSalvaguarda = "pre_destructiva_";
constexpr std::string_view kPrefijoPropio = "pre_destructiva_recuperacion_";
constexpr std::string_view kPrefijoPreMigracion = "pre-migracion-v";

// "pre-migracion-v" A "-a-v" B "-" R, R of at least 3 bytes ending ".db".
std::optional<CopiaRecuperacion> leer_nombre_pre_migracion(const std::string& nombre) {
  std::string_view n = nombre;
  if (!n.starts_with(kPrefijoPreMigracion) || !n.ends_with(".db")) return std::nullopt;
  n.remove_prefix(kPrefijoPreMigracion.size());
  const size_t a = n.find("-a-v");
  if (a == std::string_view::npos) return std::nullopt;
  auto origen = entero_de_digitos(n.substr(0, a));
  n.remove_prefix(a + 4);
  const size_t guion = n.find('-');
  if (guion == std::string_view::npos) return std::nullopt;
  auto destino = entero_de_digitos(n.substr(0, guion));
  if (!origen || !destino || n.size() - guion - 1 < 3) return std::nullopt;
  CopiaRecuperacion c{ClaseCopia::PreMigracion, *destino, {}, *origen, {}};
  return c;
}

// A safety copy's version: of the file, or of the pos.db of its package.
std::optional<std::int64_t> version_de_salvaguarda(const fs::path& ruta, bool paquete) {
  if (!paquete) return esquema_de_base(ruta);
  auto carpeta = acceso::paquete::crear_carpeta_temporal("velmo-salvaguarda");
  if (!carpeta) return std::nullopt;
  if (!acceso::paquete::leer_paquete(ruta, carpeta->ruta())) return std::nullopt;
  return esquema_de_base(carpeta->ruta() / "pos.db");
}

void listar(const fs::path& ruta_backups, bool salvaguardas, std::vector<CopiaRecuperacion>& copias) {
  std::error_code ec;
  fs::directory_iterator it(ruta_backups, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const std::string nombre = it->path().filename().string();
    std::optional<CopiaRecuperacion> copia;
    if (salvaguardas) {
      if (nombre.size() < 16 || !nombre.starts_with(kPrefijoSalvaguarda)) continue;
      const bool paquete = nombre.ends_with(".tar");
      if (!paquete && !nombre.ends_with(".db")) continue;
      auto version = version_de_salvaguarda(it->path(), paquete);
      if (!version) continue;
      copia = CopiaRecuperacion{ClaseCopia::Salvaguarda, 0, {}, *version, {}};
    } else {
      copia = leer_nombre_pre_migracion(nombre);
      if (!copia) continue;
    }
    std::error_code ec_tiempo;
    copia->modificada = fs::last_write_time(it->path(), ec_tiempo);
    if (ec_tiempo) continue;
    copia->ruta = it->path();
    copias.push_back(std::move(*copia));
    if (ec) break;
  }
}

void ordenar(std::vector<CopiaRecuperacion>& copias) {
  std::stable_sort(copias.begin(), copias.end(), [](const CopiaRecuperacion& a, const CopiaRecuperacion& b) {
    return a.version != b.version ? a.version < b.version : a.modificada < b.modificada;
  });
}

}  // namespace

std::optional<std::int64_t> esquema_de_base(const std::filesystem::path& ruta, bool copia) {
  std::error_code ec;
  if (!fs::is_regular_file(ruta, ec)) return std::nullopt;
  auto c = copia ? acceso::abrir_copia_inmutable(ruta)
                 : acceso::abrir_sqlite(ruta.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!c) return std::nullopt;
  auto v = acceso::consultar_entero(*c, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
  if (!v) return std::nullopt;
  return *v;
}

std::vector<CopiaRecuperacion> copias_pre_migracion(const std::filesystem::path& ruta_backups) {
  std::vector<CopiaRecuperacion> copias;
  listar(ruta_backups, false, copias);
  ordenar(copias);
  return copias;
}

std::vector<std::string> leer_descartadas(const std::filesystem::path& ruta_backups) {
  std::vector<std::string> nombres;
  std::ifstream f(ruta_backups / kArchivoDescartadas, std::ios::binary);
  std::string linea;
  while (std::getline(f, linea)) {
    std::string_view t = puro::pytexto::recortar_white_space(linea);
    if (!t.empty()) nombres.emplace_back(t);
  }
  return nombres;
}

std::optional<CopiaRecuperacion> buscar_copia(const std::filesystem::path& ruta_base,
                                              const std::filesystem::path& ruta_backups,
                                              const std::function<bool(const CopiaRecuperacion&)>& condicion,
                                              bool con_salvaguardas) {
  const std::vector<std::string> descartadas = leer_descartadas(ruta_backups);
  std::vector<CopiaRecuperacion> copias;
  listar(ruta_backups, false, copias);
  if (con_salvaguardas) listar(ruta_backups, true, copias);
  ordenar(copias);
  for (auto it = copias.rbegin(); it != copias.rend(); ++it) {
    const std::string nombre = it->ruta.filename().string();
    if (!condicion(*it) || nombre.starts_with(kPrefijoPropio) ||
        std::find(descartadas.begin(), descartadas.end(), nombre) != descartadas.end())
      continue;
    auto carpeta = acceso::paquete::crear_carpeta_temporal("velmo-oferta");
    if (!carpeta) continue;
    auto origen = respaldo::preparar_origen_por_extension(it->ruta, carpeta->ruta(), ruta_base);
    if (origen && origen->version == it->version) return *it;
  }
  return std::nullopt;
}

}  // namespace servidor::recuperacion
