// The one database session of the system. Every operation that touches the
// business database opens its own ConexionBd, reads through its connection,
// calls iniciar_escritura before its first write, and ends it with exactly
// one cerrar_conexion. No connection outlives its operation and none is used
// by two threads at once (connections are opened without SQLite's
// per-connection mutex).
//
// Every failure of the SQLite layer comes back as ErrorNegocio::Interno
// with SQLite's text ("database is locked" after the busy timeout).
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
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
struct EstadoConexion;  // the connection handle and its cache, never moved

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
// destruction) finalises the cached statements and closes the connection;
// a write transaction still open is then discarded by SQLite.
class Conexion {
 public:
  // Statements kept by the cache, the least recently used dropped first.
  static constexpr std::size_t kCapacidadCache = 16;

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

  // As preparar, through the cache keyed by the SQL text.
  puro::Resultado<SentenciaCacheada, ErrorSqlite> preparar_cacheada(std::string_view sql);

  // Runs a text of any number of statements, ignoring the rows they return.
  puro::Resultado<puro::Nada, ErrorSqlite> ejecutar_lote(std::string_view sql) const;

  // Statements held by the cache now (for tests and measurements).
  std::size_t en_cache() const;

  // Finalises the cache and closes; a failure to close is ignored.
  void cerrar();

 private:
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
// (current_timestamp, datetime('now'), ...) answers that time.
puro::Resultado<ConexionBd, ErrorNegocio> abrir_conexion(const std::filesystem::path& ruta);

// Sends "BEGIN IMMEDIATE" when the session is not writing yet (waiting up
// to the busy timeout for the write lock); later calls send nothing.
// Returns the session's connection for the caller's writes.
puro::Resultado<Conexion*, ErrorNegocio> iniciar_escritura(ConexionBd& sesion);

// Ends the session: COMMIT (exito) or ROLLBACK when a write transaction is
// open, nothing otherwise; then closes the connection whatever happened.
// Callers that succeeded return this result; callers that failed ignore it
// and return their own error.
puro::Resultado<puro::Nada, ErrorNegocio> cerrar_conexion(ConexionBd sesion, bool exito);

}  // namespace nucleo
