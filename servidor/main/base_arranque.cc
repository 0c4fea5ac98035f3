#include "servidor/main/base_arranque.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <system_error>

#include "acceso/kelpdb.h"
#include "acceso/paquete.h"
#include "acceso/sqlite_directo.h"
#include "base/nueva.h"
#include "base/version.h"
#include "caja/reloj.h"
#include "nucleo/conexion.h"
#include "nucleo/solo_lectura.h"
#include "servidor/respaldo/restaurar.h"
#include "transversal/log.h"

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

// SQLite is built to read "file:" names as URIs; a plain name must stay a
// plain name, so a relative one that looks like a URI is spelled "./...".
std::string nombre_para_sqlite(const std::string& ruta) { return ruta.starts_with("file:") ? "./" + ruta : ruta; }

std::uint32_t entero_de(const unsigned char* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// Whether a reader that builds the log's index in private memory, as the
// probe does, can never start on this -wal. SQLite ignores a log unless it
// holds more than its 32-byte header and that header has the log's mark and
// a page size SQLite can use; such a reader then finds the salt of the index
// it built (zero) unlike the file's, retries for about ten seconds and ends
// with "locking protocol". Known from the header, the same answer comes
// without the wait.
bool log_que_no_deja_leer(const std::string& ruta_wal) {
  const int fd = ::open(ruta_wal.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::array<unsigned char, 32> cabecera{};
  struct stat st {};
  const bool leida = ::fstat(fd, &st) == 0 && ::pread(fd, cabecera.data(), cabecera.size(), 0) == 32;
  ::close(fd);
  if (!leida) return false;
  const bool sin_sal = std::all_of(cabecera.begin() + 16, cabecera.begin() + 24, [](unsigned char b) { return b == 0; });
  if (sin_sal) return false;
  const std::uint32_t marca = entero_de(cabecera.data()), pagina = entero_de(cabecera.data() + 8);
  const bool tomada = st.st_size > 32 && (marca & 0xFFFFFFFE) == 0x377f0682 && pagina >= 512 && pagina <= 65536 &&
                      (pagina & (pagina - 1)) == 0;
  return !tomada;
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

// The schema version of the database file alone, its -wal and -shm left
// unread (opened immutable: nothing locked, written or made beside it).
puro::Resultado<std::int64_t, base::ErrorBase> leer_version_sin_log(const std::string& ruta) {
  auto c = acceso::abrir_copia_inmutable(ruta);
  if (!c) return puro::falla(como_error_del_archivo(base::ErrorBase{std::move(c).error()}));
  auto version = base::version::leer_version_esquema(c->db());
  if (!version) return puro::falla(como_error_del_archivo(std::move(version).error()));
  return version;
}

// A failure of the probe that the log files may cause: the log's index that
// cannot be rebuilt ("locking protocol"), a log that cannot be opened or
// read. Damage read through the log, or a file that is not a database, is
// the database's own; a lock held by another program, nobody's fault.
bool puede_ser_del_log(const base::ErrorBase& e) {
  const auto* s = e.como<base::ErrorBase::Sqlite>();
  if (s == nullptr) return false;
  const int primario = s->codigo & 0xff;
  return primario == SQLITE_PROTOCOL || primario == SQLITE_IOERR || primario == SQLITE_CANTOPEN;
}

// An ordinary connection, the first one to the file: SQLite rebuilds the
// log's index from what it can check in the -wal (every transaction whose
// frames and checksums are whole) and, on closing, folds that into the file
// and removes both log files. What it could not take is already kept aside.
void rehacer_log(const std::string& ruta) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(nombre_para_sqlite(ruta).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    (void)sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
}

// The probe failed with `error` while the file has log files beside it.
// When the file alone reads a version, the log files are the trouble: they
// are kept aside byte for byte in backups/arranque_{fecha}_registro_ilegible
// beside the data (said in the log), rebuilt by SQLite, and the probe's
// answer then is the result. The file's own failure when it reads no better
// alone; `error` when the log files could not be kept aside (then untouched).
puro::Resultado<std::int64_t, base::ErrorBase> leer_tras_rehacer_log(const std::string& ruta,
                                                                    base::ErrorBase error) {
  std::vector<std::filesystem::path> log;
  std::string nombres;
  for (const char* fin : {"-wal", "-shm"}) {
    std::filesystem::path archivo = ruta + fin;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(archivo, ec))) continue;
    nombres += (nombres.empty() ? "" : ", ") + archivo.filename().string();
    log.push_back(std::move(archivo));
  }
  if (log.empty()) return puro::falla(std::move(error));
  if (auto sola = leer_version_sin_log(ruta); !sola) return sola;

  const std::filesystem::path ruta_base(ruta);
  const std::filesystem::path datos = ruta_base.has_parent_path() ? ruta_base.parent_path() : ".";
  const auto ahora = caja::reloj::ahora_local();
  const std::string nombre = "arranque" + (ahora ? "_" + respaldo::sello(*ahora) : std::string());
  const std::string que = "SQLite no puede usar el registro de escritura de la base (" + nombres +
                          "): " + base::mostrar_error(error) + ".";
  auto aparte = respaldo::guardar_tal_cual(datos / "backups", nombre, "_registro_ilegible", log);
  if (!aparte) {
    transversal::log_advertencia("__main__", que + " No se pudo guardar tal cual (" + aparte.error() +
                                                 "), así que no se tocó. Base: " + ruta);
    return puro::falla(std::move(error));
  }
  transversal::log_advertencia("__main__", que + " Se guardó tal cual en " + aparte->string() +
                                               ", y SQLite lo rehace con lo que pueda comprobar de él. Base: " + ruta);
  rehacer_log(ruta);
  return leer_version_de_archivo(ruta);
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
  const std::string nombre = nombre_para_sqlite(ruta);
  if (log_que_no_deja_leer(nombre + "-wal"))
    return puro::falla(base::ErrorBase{nucleo::leer_error_sqlite(nullptr, SQLITE_PROTOCOL)});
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
  return puro::falla(como_error_del_archivo(std::move(version).error()));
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
  if (!version && existia && puede_ser_del_log(version.error()))
    version = leer_tras_rehacer_log(ruta, std::move(version).error());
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
    r.danada = es_dano(comprobada.error());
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
                            std::nullopt, archivo == ruta ? ArchivoDanado::Pos : ArchivoDanado::Kelp};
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
