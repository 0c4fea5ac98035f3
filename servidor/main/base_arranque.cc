#include "servidor/main/base_arranque.h"

#include <sqlite3.h>

#include <system_error>

#include "acceso/kelpdb.h"
#include "acceso/paquete.h"
#include "base/nueva.h"
#include "base/version.h"
#include "nucleo/conexion.h"
#include "nucleo/solo_lectura.h"

namespace servidor::main {
namespace {

namespace pp = transversal::pos_paths;

// Something at the path that is not a folder and holds at least one byte.
bool hay_archivo_con_datos(const std::string& ruta) {
  std::error_code ec;
  auto estado = std::filesystem::status(ruta, ec);
  if (ec || !std::filesystem::exists(estado) || std::filesystem::is_directory(estado)) return false;
  auto tamano = std::filesystem::file_size(ruta, ec);
  return !ec && tamano != 0;
}

}  // namespace

std::vector<std::string> preparar_casas(ConfigArranque& config, pp::EntornoRutas& entorno,
                                        pp::PermisosCarpeta& permisos) {
  if (!config.casa_negocio || config.error_casa_negocio) return {};
  if (auto error = pp::preparar_casa_negocio(entorno, permisos, *config.casa_negocio)) {
    config.error_casa_negocio = *error;
    return {};
  }
  std::vector<std::string> avisos;
  if (config.casa_host)
    if (auto aviso = pp::preparar_casa_host(permisos, *config.casa_host)) avisos.push_back(*aviso);
  return avisos;
}

puro::Resultado<std::int64_t, base::ErrorBase> leer_version_de_archivo(const std::string& ruta) {
  if (ruta.find('\0') != std::string::npos)
    return puro::falla(base::ErrorBase{nucleo::error_de_uso("la ruta de la base tiene un carácter nulo")});
  // SQLite is built to read "file:" names as URIs; a plain name must stay a
  // plain name, so a relative one that looks like a URI is spelled "./...".
  const std::string nombre = ruta.starts_with("file:") ? "./" + ruta : ruta;
  // Read-only, and through the layer that writes nothing of a database: not
  // even its -shm file, which a plain read-only connection would rebuild.
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(nombre.c_str(), &db, SQLITE_OPEN_READONLY, nucleo::nombre_vfs_solo_lectura());
  if (rc != SQLITE_OK) {
    base::ErrorBase e = base::error_sqlite(db, rc);
    sqlite3_close(db);
    return puro::falla(std::move(e));
  }
  sqlite3_busy_timeout(db, 5000);
  auto version = base::version::leer_version_esquema(db);
  sqlite3_close(db);
  if (version) return version;
  const base::ErrorBase& e = version.error();
  if (e.como<base::ErrorBase::SinTablaVersion>())
    return puro::falla(base::ErrorBase{base::ErrorBase::NoEsBase{"no tiene la tabla schema_version"}});
  if (auto* s = e.como<base::ErrorBase::Sqlite>(); s && (s->codigo & 0xff) == SQLITE_NOTADB)
    return puro::falla(base::ErrorBase{base::ErrorBase::NoEsBase{"no es una base de SQLite"}});
  if (auto* s = e.como<base::ErrorBase::Sqlite>(); s && (s->codigo & 0xff) == SQLITE_CORRUPT)
    return puro::falla(base::ErrorBase{base::ErrorBase::Danada{s->texto}});
  return version;
}

ResultadoBaseArranque abrir_o_crear_base(const std::string& ruta) {
  // What is decided here is about the file as it is now: no connection
  // opened before may serve it afterwards.
  nucleo::vaciar_conexiones(ruta);
  ResultadoBaseArranque r;
  const bool existia = hay_archivo_con_datos(ruta);
  if (!existia) {
    if (auto creada = base::nueva::crear_desde_contrato(ruta); !creada) {
      r.tipo = ResultadoBaseArranque::Tipo::Error;
      r.error = ErrorArranque{ErrorArranque::DeBase{ruta, std::move(creada).error()}};
      return r;
    }
  }
  auto version = leer_version_de_archivo(ruta);
  puro::Resultado<std::int64_t, base::ErrorBase> comprobada =
      version ? base::version::comprobar_version(*version) : puro::falla(version.error());
  if (comprobada) {
    r.tipo = existia ? ResultadoBaseArranque::Tipo::Existente : ResultadoBaseArranque::Tipo::Creada;
    return r;
  }
  if (existia) {
    // Refused: from here on nothing of this process may change the file,
    // whatever asks for it (settings, the backup at start, health, jobs).
    nucleo::proteger_base(ruta);
    r.tipo = ResultadoBaseArranque::Tipo::Recuperacion;
    r.mensaje = mostrar_error_base_arranque(ErrorArranque{ErrorArranque::DeBase{ruta, comprobada.error()}});
    if (auto otra_vez = leer_version_de_archivo(ruta)) r.version = *otra_vez;
    return r;
  }
  r.tipo = ResultadoBaseArranque::Tipo::Error;
  r.error = ErrorArranque{ErrorArranque::DeBase{
      ruta, base::ErrorBase{base::ErrorBase::CreadaNoCoincide{base::mostrar_error(comprobada.error())}}}};
  return r;
}

std::optional<ProblemaArranque> problema_de_base_danada(const std::filesystem::path& ruta) {
  for (const std::filesystem::path& archivo : {ruta, acceso::kelpdb::ruta_kelpdb(ruta)}) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(archivo, ec)) continue;
    std::string informe = acceso::paquete::comprobar_integridad(archivo);
    if (informe == "ok") continue;
    nucleo::proteger_base(archivo);
    return ProblemaArranque{ClaseProblema::Base,
                            mostrar_error_base_arranque(ErrorArranque{ErrorArranque::DeBase{
                                archivo.string(), base::ErrorBase{base::ErrorBase::Danada{std::move(informe)}}}}),
                            std::nullopt};
  }
  return std::nullopt;
}

std::string aviso_base_creada(const std::string& ruta) {
  return "ARRANQUE: no había base; se creó una nueva en la versión " +
         std::to_string(base::version::VERSION_ESQUEMA) + ": " + ruta;
}

}  // namespace servidor::main

namespace servidor {

std::string mostrar_error_base_arranque(const main::ErrorArranque& error) {
  if (auto* texto = std::get_if<std::string>(&error.caso)) return *texto;
  const auto& de_base = std::get<main::ErrorArranque::DeBase>(error.caso);
  return base::mostrar_error(de_base.error) + " Base: " + de_base.ruta;
}

}  // namespace servidor
