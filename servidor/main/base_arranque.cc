#include "servidor/main/base_arranque.h"

#include <sqlite3.h>

#include <cstdint>
#include <system_error>

#include "acceso/kelpdb.h"
#include "acceso/paquete.h"
#include "acceso/sqlite_directo.h"
#include "base/nueva.h"
#include "base/version.h"
#include "nucleo/conexion.h"
#include "nucleo/error_sqlite.h"
#include "nucleo/solo_lectura.h"
#include "servidor/main/registro_de_escritura.h"
#include "servidor/respaldo/origen.h"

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

constexpr const char* kNoEsSqlite = "no es una base de SQLite";

// The probe's reading of an error of the schema version: the two that say
// the file is not this system's database get their short reason, damage is
// Danada, the rest as they came.
base::ErrorBase como_error_del_archivo(base::ErrorBase e) {
  if (e.como<base::ErrorBase::SinTablaVersion>())
    return base::ErrorBase{base::ErrorBase::NoEsBase{"no tiene la tabla schema_version"}};
  if (auto* s = e.como<base::ErrorBase::Sqlite>(); s && (s->codigo & 0xff) == SQLITE_NOTADB)
    return base::ErrorBase{base::ErrorBase::NoEsBase{kNoEsSqlite}};
  if (auto* s = e.como<base::ErrorBase::Sqlite>(); s && (s->codigo & 0xff) == SQLITE_CORRUPT)
    return base::ErrorBase{base::ErrorBase::Danada{s->texto}};
  return e;
}

// Damage as SQLite tells it: a malformed file, or one that is no database
// at all. Another program's sound database is not damage.
bool es_dano(const base::ErrorBase& e) {
  if (e.como<base::ErrorBase::Danada>()) return true;
  const auto* no_es = e.como<base::ErrorBase::NoEsBase>();
  return no_es && no_es->texto == kNoEsSqlite;
}

// A connection that reads the file at `ruta` as the start's first look
// does: read-only, through the layer that writes nothing of a database (not
// even its -shm, which a plain read-only connection would rebuild), so that
// the log is replayed from its bytes into an index of its own, as the first
// connection of a start replays it. A -wal whose index such a reader can
// never build fails with "locking protocol" at once, not after SQLite's
// retries.
puro::Resultado<nucleo::Conexion, nucleo::ErrorSqlite> abrir_como_al_arrancar(const std::string& ruta) {
  if (ruta.find('\0') != std::string::npos)
    return puro::falla(nucleo::error_de_uso("la ruta de la base tiene un carácter nulo"));
  const std::string nombre = nombre_para_sqlite(ruta);
  if (registro_que_no_deja_leer(nombre + "-wal"))
    return puro::falla(nucleo::leer_error_sqlite(nullptr, SQLITE_PROTOCOL));
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(nombre.c_str(), &db, SQLITE_OPEN_READONLY, nucleo::nombre_vfs_solo_lectura());
  nucleo::Conexion c(db);  // owned from here, also when the open failed
  if (rc != SQLITE_OK) return puro::falla(nucleo::leer_error_sqlite(db, rc));
  sqlite3_busy_timeout(db, 5000);
  return c;
}

// The probe's failure when it could not read the file at all: an error of
// SQLite that does not say the file is damaged (those became Danada or
// NoEsBase above), such as a lock another program holds.
std::optional<respaldo::ArchivoTomado> tomado_en(const std::string& ruta, const base::ErrorBase& e) {
  const auto* s = e.como<base::ErrorBase::Sqlite>();
  if (s == nullptr || nucleo::es_codigo_de_dano(s->codigo)) return std::nullopt;
  return respaldo::ArchivoTomado{ruta, s->texto};
}

// The schema version of the database file alone, its -wal and -shm left
// unread (opened immutable: nothing locked, written or made beside it).
puro::Resultado<std::int64_t, base::ErrorBase> leer_version_sin_log(const std::string& ruta) {
  auto c = acceso::abrir_copia_inmutable(ruta);
  if (!c) return puro::falla(como_error_del_archivo(base::ErrorBase{std::move(c).error()}));
  auto version = base::version::leer_version_esquema(c->db());
  if (!version) return puro::falla(como_error_del_archivo(std::move(version).error()));
  return version;
}

// The start-up problem of log files that could not be kept aside, `error`
// saying why; `antes` tells what is wrong with them, up to "lo guarda
// aparte, tal cual,". The data were not opened, and the fix (room on the
// disk, a folder that takes the copy) is outside the program.
std::string registro_sin_guardar(const std::string& ruta, const std::string& antes, const std::string& error) {
  return antes + " en la carpeta " + carpeta_de_copias(ruta).string() + ", y no pudo (" + error +
         "). No se tocó nada: la base y su registro quedaron como estaban. Qué hacer: liberá espacio en el disco (o "
         "arreglá esa carpeta, si no se puede escribir en ella) y volvé a abrir Velmora. Base: " +
         ruta;
}

// What the start tells of a log of the business data it had to keep aside
// before opening them, up to "lo guarda aparte, tal cual,".
std::string antes_de_guardar(const std::string& ruta, const JuicioDelRegistro& juicio) {
  if (juicio.veredicto != JuicioDelRegistro::Veredicto::DanadoEnMedio)
    return juicio.porque + " Para abrir tus datos el POS lo deja de lado, y antes lo guarda aparte, tal cual,";
  return "El registro de escritura de la base (" + std::filesystem::path(ruta + "-wal").filename().string() +
         ") tiene cambios ya guardados después de una parte dañada, que se perderían si el POS abriera ahora tus "
         "datos: SQLite sólo recupera lo anterior a esa parte. Por eso, antes de abrirlos, el POS guarda ese registro "
         "aparte, tal cual,";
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
  auto c = abrir_como_al_arrancar(ruta);
  if (!c) return puro::falla(base::ErrorBase{std::move(c).error()});
  auto version = base::version::leer_version_esquema(c->db());
  c->cerrar();
  if (version) return version;
  return puro::falla(como_error_del_archivo(std::move(version).error()));
}

std::optional<ResultadoBaseArranque> apartar_registros_de_negocio(const std::string& ruta, JuicioDelRegistro* juicio,
                                                                  bool con_pos, bool antes_de_reemplazar) {
  // The log beside each file of the business data, judged before anything
  // reads the file through it: one that is not the file's own, or that
  // SQLite would take only in part, is kept aside first.
  const std::string kelp = acceso::kelpdb::ruta_kelpdb(ruta).string();
  for (const std::string& archivo : {ruta, kelp}) {
    if (archivo == ruta ? !con_pos : !hay_archivo_con_datos(archivo)) continue;
    JuicioDelRegistro del_archivo =
        antes_de_reemplazar ? juzgar_registro_por_sus_bytes(archivo) : juzgar_registro(archivo);
    if (auto error = apartar_al_arrancar(archivo, del_archivo)) {
      // The log files the data folder could not take aside: the file is
      // left as it is and not judged, the trouble being the folder. Any
      // connection that writes would fold the log in (a log damaged in the
      // middle, only up to the damage: what was committed after it would be
      // gone for good), so nothing writes it until the log can be kept.
      nucleo::proteger_base(archivo);
      ResultadoBaseArranque r;
      r.tipo = ResultadoBaseArranque::Tipo::Recuperacion;
      r.clase = ClaseProblema::Casa;
      r.mensaje = registro_sin_guardar(archivo, antes_de_guardar(archivo, del_archivo), *error);
      return r;
    }
    if (archivo == ruta && juicio) *juicio = std::move(del_archivo);
  }
  return std::nullopt;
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
  JuicioDelRegistro juicio;
  if (auto sin_apartar = apartar_registros_de_negocio(ruta, &juicio, /*con_pos=*/existia))
    return std::move(*sin_apartar);
  // A log SQLite cannot use beside a file that fails alone too: the file's
  // own trouble, read without the log, which stays beside it.
  const auto leer_version = [&] {
    return juicio.veredicto == JuicioDelRegistro::Veredicto::ConArchivoDanado ? leer_version_sin_log(ruta)
                                                                                : leer_version_de_archivo(ruta);
  };
  auto version = leer_version();
  puro::Resultado<std::int64_t, base::ErrorBase> comprobada =
      version ? base::version::comprobar_version(*version) : puro::falla(version.error());
  if (comprobada) {
    r.tipo = existia ? ResultadoBaseArranque::Tipo::Existente : ResultadoBaseArranque::Tipo::Creada;
    return r;
  }
  if (existia) {
    // Not judged: the file is left as it is, open to the next start.
    if (auto tomado = tomado_en(ruta, comprobada.error())) {
      r.tipo = ResultadoBaseArranque::Tipo::Recuperacion;
      r.mensaje = mensaje_de_tomado(ruta, tomado->sqlite);
      r.tomado = std::move(tomado);
      return r;
    }
    // Refused: from here on nothing of this process may change the file,
    // whatever asks for it (settings, the backup at start, health, jobs).
    nucleo::proteger_base(ruta);
    r.tipo = ResultadoBaseArranque::Tipo::Recuperacion;
    r.mensaje = mostrar_error_base_arranque(ErrorArranque{ErrorArranque::DeBase{ruta, comprobada.error()}});
    r.danada = es_dano(comprobada.error());
    if (auto otra_vez = leer_version()) r.version = *otra_vez;
    return r;
  }
  r.tipo = ResultadoBaseArranque::Tipo::Error;
  r.error = ErrorArranque{ErrorArranque::DeBase{
      ruta, base::ErrorBase{base::ErrorBase::CreadaNoCoincide{base::mostrar_error(comprobada.error())}}}};
  return r;
}

bool dano_solo_del_registro(const std::filesystem::path& archivo) {
  return acceso::paquete::comprobar_integridad_de_copia(archivo).sana() && sano_al_volver_a_abrir(archivo.string());
}

std::optional<ProblemaArranque> problema_de_base_danada(const std::filesystem::path& ruta, bool al_arrancar) {
  for (const std::filesystem::path& archivo : {ruta, acceso::kelpdb::ruta_kelpdb(ruta)}) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(archivo, ec)) continue;
    auto revision = acceso::paquete::comprobar_integridad(archivo);
    if (revision.sana()) continue;
    // Nothing is known of a file the check could not read: it is neither
    // protected nor kept aside, and kelp.db is not judged beside a pos.db
    // that was not read.
    if (auto tomado = respaldo::tomado_segun(archivo, revision)) return problema_de_tomado(std::move(*tomado));
    std::string informe = std::move(revision.texto);
    std::optional<std::filesystem::path> aparte;
    nucleo::proteger_base(archivo, [&] { aparte = apartar_registro_de_base_danada(archivo.string(), informe); });
    ProblemaArranque p{ClaseProblema::Base,
                       mostrar_error_base_arranque(ErrorArranque{ErrorArranque::DeBase{
                           archivo.string(), base::ErrorBase{base::ErrorBase::Danada{std::move(informe)}}}}),
                       std::nullopt, archivo == ruta ? ArchivoDanado::Pos : ArchivoDanado::Kelp};
    // A start meets the log as its replay, unless another program holds a
    // stale index of it: either way the next start would meet the same
    // damage, and reopening cannot be its way out.
    if (!al_arrancar && dano_solo_del_registro(archivo)) {
      p.solo_del_registro = true;
      p.registro = RegistroDanado{archivo, std::move(aparte), registro_cortado(archivo.string())};
    }
    return p;
  }
  return std::nullopt;
}

std::string mensaje_de_tomado(const std::filesystem::path& archivo, std::string_view sqlite) {
  return "El POS no pudo leer " + archivo.filename().string() + " para revisarlo: SQLite contestó «" +
         std::string(sqlite) +
         "». Suele pasar cuando otro programa lo tiene abierto (un programa para ver bases de datos, uno que "
         "sincroniza carpetas, un antivirus), y no quiere decir que esté dañado. No se tocó nada. Qué hacer: cerrá ese "
         "programa y volvé a abrir Velmora. Base: " +
         archivo.string();
}

ProblemaArranque problema_de_tomado(respaldo::ArchivoTomado tomado) {
  ProblemaArranque p{ClaseProblema::Base, mensaje_de_tomado(tomado.archivo, tomado.sqlite), std::nullopt};
  p.tomado = std::move(tomado);
  return p;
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
