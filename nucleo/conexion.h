// The one database session of the system. Every operation that touches the
// business database opens its own ConexionBd, reads through its connection,
// calls iniciar_escritura before its first write, and ends it with exactly
// one cerrar_conexion. A session is used by one thread at a time
// (connections are opened without SQLite's per-connection mutex).
//
// Opening a connection costs far more than most operations (pos.db's schema
// is read on its first statement), so connections outlive their sessions:
// each file has a pool of idle ones, and a session's connection goes back to
// it when the session ends in a clean state, to serve the next session of
// that file on whatever thread. A connection that comes back in any doubt
// (a transaction still open, a statement still running, a database attached
// that its kind does not attach, a failure that may have left it broken, a
// failed COMMIT or ROLLBACK, a read-only file) is closed instead. Before a
// connection is lent again its hooks are gone and its pragmas set afresh,
// so a session cannot tell a reused connection from a new one.
//
// Every failure of the SQLite layer comes back as ErrorNegocio::Interno
// with SQLite's text ("database is locked" after the busy timeout).
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "nucleo/error_negocio.h"
#include "nucleo/error_sqlite.h"
#include "puro/resultado.h"

struct sqlite3;
struct sqlite3_stmt;

namespace nucleo {

// An owned prepared statement, finalised when the object goes.
class Sentencia {
 public:
  Sentencia() = default;
  explicit Sentencia(sqlite3_stmt* s) : s_(s) {}
  Sentencia(Sentencia&& o) noexcept : s_(o.s_) { o.s_ = nullptr; }
  Sentencia& operator=(Sentencia&& o) noexcept;
  Sentencia(const Sentencia&) = delete;
  Sentencia& operator=(const Sentencia&) = delete;
  ~Sentencia();

  sqlite3_stmt* get() const { return s_; }

 private:
  sqlite3_stmt* s_ = nullptr;
};

class Conexion;
struct ConexionBd;
struct EstadoConexion;  // the connection handle and its cache, never moved

// What names a pool of connections (see "The pools" below): the main file
// as handed to SQLite, its file-system layer ("" for the default one), and
// the one file attached to it ("" for none). Connections of one key are
// interchangeable.
struct ClaveReserva {
  std::string_view ruta;
  std::string_view vfs;
  std::string_view adjunta;
};

// One setting a session may change on its connection: the query that reads
// it (one integer) and the value a new connection has.
struct Ajuste {
  std::string_view consulta;
  long long valor;
};

// How a pooled connection is set back as a new one is before it is lent
// again: its settings are read (`comprobar`, each query prepared once for
// the connection) and, only when one differs, `restablecer` runs: setting a
// flag pragma throws away every statement the connection has prepared, its
// cache included. Of static storage.
struct AlReusar {
  std::span<const Ajuste> comprobar;
  std::string_view restablecer;
};

// A statement lent by its connection's cache. When the object goes the
// statement is reset, its bindings cleared, and it returns to the cache.
// REQUIRES: it does not outlive the Conexion that lent it.
class SentenciaCacheada {
 public:
  SentenciaCacheada(SentenciaCacheada&& o) noexcept;
  SentenciaCacheada& operator=(SentenciaCacheada&&) = delete;
  SentenciaCacheada(const SentenciaCacheada&) = delete;
  ~SentenciaCacheada();

  sqlite3_stmt* get() const { return s_; }

 private:
  friend class Conexion;
  SentenciaCacheada(EstadoConexion* estado, std::string sql, sqlite3_stmt* s)
      : estado_(estado), sql_(std::move(sql)), s_(s) {}

  EstadoConexion* estado_;
  std::string sql_;
  sqlite3_stmt* s_;
};

// An open SQLite connection with its statement cache. Closing it (also by
// destruction) gives a pooled connection back to its pool when it is fit to
// serve again, cache and all; otherwise, and for a connection of no pool, it
// finalises the cached statements and closes the connection, and a write
// transaction still open is then discarded by SQLite.
class Conexion {
 public:
  // Statements kept by the cache, the least recently used dropped first.
  static constexpr std::size_t kCapacidadCache = 64;

  Conexion();
  // Takes over an open connection.
  explicit Conexion(sqlite3* db);
  Conexion(Conexion&&) noexcept;
  Conexion& operator=(Conexion&&) noexcept;
  ~Conexion();

  sqlite3* db() const;

  // A new statement for one SQL text. A text that holds a second statement
  // after the first (anything but blanks, comments and ";"), or none at
  // all, is refused before anything runs.
  puro::Resultado<Sentencia, ErrorSqlite> preparar(std::string_view sql) const;

  // As preparar, through the cache keyed by the SQL text (which no session
  // sees: a const connection lends from it too).
  puro::Resultado<SentenciaCacheada, ErrorSqlite> preparar_cacheada(std::string_view sql) const;

  // Runs a text of any number of statements, ignoring the rows they return.
  puro::Resultado<puro::Nada, ErrorSqlite> ejecutar_lote(std::string_view sql) const;

  // Statements held by the cache now (for tests and measurements).
  std::size_t en_cache() const;

  // Gives the connection back to its pool or closes it, as destruction
  // does; a failure to close is ignored.
  void cerrar();
  // Closes it, pooled or not: for a connection left in a state that no
  // later session should meet.
  void descartar();

  // The statements that begin and end every session's write transaction,
  // each prepared once for the life of the connection, apart from the cache.
  enum class Transaccion { BeginImmediate, Commit, Rollback };
  puro::Resultado<puro::Nada, ErrorSqlite> ejecutar(Transaccion t);

 private:
  friend puro::Resultado<Conexion, ErrorSqlite> conexion_de_reserva(
      const ClaveReserva& clave, const AlReusar& al_reusar,
      const std::function<puro::Resultado<Conexion, ErrorSqlite>()>& abrir_nueva);
  explicit Conexion(std::unique_ptr<EstadoConexion> estado);

  std::unique_ptr<EstadoConexion> estado_;
};

struct ConexionBd {
  std::filesystem::path ruta;  // as the caller gave it
  Conexion conexion;
  // True from a successful "BEGIN IMMEDIATE" until the session ends. Code
  // that begins the write transaction itself tests and sets it exactly as
  // iniciar_escritura does.
  bool en_escritura = false;
};

// Opens `ruta` (created empty when missing; "file:" names are URIs) with
// the pragma batch (foreign keys on, busy timeout 5000 ms, synchronous FULL,
// recursive triggers off, trusted schema) and the system's SQL functions.
// While the calling thread has a fixed clock, the connection's 'now'
// (current_timestamp, datetime('now'), ...) answers that time. The
// connection comes from the pool of `ruta` (spelled as given) when one is
// idle there.
puro::Resultado<ConexionBd, ErrorNegocio> abrir_conexion(const std::filesystem::path& ruta);

// Sends "BEGIN IMMEDIATE" when the session is not writing yet (waiting up
// to the busy timeout for the write lock); later calls send nothing.
// Returns the session's connection for the caller's writes.
puro::Resultado<Conexion*, ErrorNegocio> iniciar_escritura(ConexionBd& sesion);

// Ends the session: COMMIT (exito) or ROLLBACK when a write transaction is
// open, nothing otherwise; then gives the connection back to its pool, or
// closes it after a failed COMMIT or ROLLBACK or when it is unfit. Callers
// that succeeded return this result; callers that failed ignore it and
// return their own error.
puro::Resultado<puro::Nada, ErrorNegocio> cerrar_conexion(ConexionBd sesion, bool exito);

// --- The pools -------------------------------------------------------------

// Closes the idle connections of every pool that names the file at `ruta`
// (as its main file or as an attached one, by its spelling or by the file
// itself) and raises those pools' generation: a connection lent out before
// this call is closed when it comes back, never pooled again, so no handle
// opened before the call is handed out after it. What the process keeps in
// memory of the file (the photos of nucleo/memoria_fotos.h) goes with them.
//
// Whoever replaces, deletes, moves or re-creates a database file (a new
// pos.db, a restored copy, the deletion of the data) calls this first, and
// keeps the pool from refilling until the new file is in place: no session
// of that file may open in between (the data lock held exclusively, or
// nothing serving yet). A file that changes under an idle connection anyway
// is noticed when that connection would be lent: it is closed, not read.
void vaciar_conexiones(const std::filesystem::path& ruta);

// vaciar_conexiones for every file: at shutdown, where the last connection
// of each file to close folds its write-ahead log into the file (never into
// a protected one, nucleo/solo_lectura.h).
void vaciar_todas_las_conexiones();

// Idle connections kept per pool at most: the threads of the blocking pool
// (servidor::ejecucion::kMaximoHilosBloqueo), the most sessions of one file
// that can be open at once. One more coming back is closed.
inline constexpr std::size_t kOciosasPorBase = 512;

// How long a file's pool stays idle (nothing lent or returned) before its
// connections are closed: a quiet restaurant's files then look as they do
// with no connection open, the write-ahead log folded in and gone, and the
// process's free memory is handed back (plataforma::memoria::
// devolver_en_reposo). A thread of the pools' own, started with the first
// idle connection, closes them; while no thread can be started nothing is
// kept idle. A process that ends normally closes what is idle then.
inline constexpr std::chrono::milliseconds kReposoConexiones{30000};
// Another length of that wait, for tests.
void fijar_reposo_conexiones(std::chrono::milliseconds reposo);

// Connections idle now in the pools that name the file at `ruta` (for
// tests and measurements).
std::size_t conexiones_ociosas(const std::filesystem::path& ruta);

// --- Pooled connections of other kinds ---------------------------------------
//
// Openers that prepare more on a new connection than abrir_conexion does
// (the access connection attaches acceso.db and makes sure of its tables)
// keep such connections in a pool of their own, so that the preparation
// runs once per connection, not once per request.

// The pragma batch of every session: foreign keys on, busy timeout 5000 ms,
// synchronous FULL, recursive triggers off, trusted schema. Run on each new
// connection, and on a reused one whose settings a session changed.
inline constexpr std::string_view kPragmasDeSesion =
    "PRAGMA foreign_keys = ON; PRAGMA busy_timeout = 5000; PRAGMA synchronous = 2; "
    "PRAGMA recursive_triggers = 0; PRAGMA trusted_schema = 1;";
inline constexpr Ajuste kAjustesDeSesion[] = {{"PRAGMA foreign_keys", 1},
                                              {"PRAGMA busy_timeout", 5000},
                                              {"PRAGMA synchronous", 2},
                                              {"PRAGMA recursive_triggers", 0},
                                              {"PRAGMA trusted_schema", 1}};
inline constexpr AlReusar kAlReusarSesion{kAjustesDeSesion, kPragmasDeSesion};

// A connection from the pool of `clave`: an idle one, its hooks cleared and
// set back as new by `al_reusar`, or else the one `abrir_nueva` opens, which
// then belongs to that pool (closing it gives it back). A failure of
// `abrir_nueva` is the result; a failure to set a reused one back closes it
// and a new one is opened instead.
// REQUIRES: every connection `abrir_nueva` opens for one key is alike, and
// `al_reusar` tells and restores whatever a session may change on it.
puro::Resultado<Conexion, ErrorSqlite> conexion_de_reserva(
    const ClaveReserva& clave, const AlReusar& al_reusar,
    const std::function<puro::Resultado<Conexion, ErrorSqlite>()>& abrir_nueva);

// A new connection configured as abrir_conexion configures its own (path
// check, flags, pragma batch, SQL functions, clock), in no pool: for the
// `abrir_nueva` of an opener above.
puro::Resultado<Conexion, ErrorSqlite> abrir_configurada(const std::filesystem::path& ruta);

// The file-system layer of abrir_conexion's connections ("" when SQLite had
// none to build it on).
std::string_view vfs_de_sesion();

}  // namespace nucleo
