// The statements of the access operations on a connection they are given:
// a write with positional parameters answering the rows it changed, a read
// of rows, and a transaction that rolls back unless it was committed.
// Failures are the SQLite layer's ErrorSqlite, with SQLite's extended code
// (a unique index refusal reads as SQLITE_CONSTRAINT_UNIQUE).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/error_sqlite.h"
#include "nucleo/filas.h"
#include "puro/resultado.h"

namespace acceso::sentencias {

template <class T>
using ResSqlite = puro::Resultado<T, nucleo::ErrorSqlite>;

// Runs one statement through the connection's cache, reading past any rows
// it returns; the rows it changed (sqlite3_changes64).
ResSqlite<int64_t> ejecutar(nucleo::Conexion& c, std::string_view sql,
                            std::initializer_list<nucleo::ValorSql> parametros = {});
ResSqlite<int64_t> ejecutar(nucleo::Conexion& c, std::string_view sql, std::span<const nucleo::ValorSql> parametros);

// Whether SQLite refused a statement by a constraint (unique, check, ...).
bool es_restriccion(const nucleo::ErrorSqlite& e);

// Every row of one statement through the cache; TEXT cells with bad UTF-8
// repaired, a repeated column name kept once.
ResSqlite<std::vector<nucleo::FilaPy>> filas(nucleo::Conexion& c, std::string_view sql,
                                             std::initializer_list<nucleo::ValorSql> parametros = {});

// Whether the statement returns at least one row whose first column is a
// true integer (the EXISTS reads: "SELECT EXISTS(...)").
ResSqlite<bool> existe(nucleo::Conexion& c, std::string_view sql,
                       std::initializer_list<nucleo::ValorSql> parametros = {});

// A transaction on the connection, opened with "BEGIN DEFERRED" or "BEGIN
// IMMEDIATE" and rolled back when the object goes without confirmar().
// One whose first statement reads must be Inmediata: in WAL mode a deferred
// transaction that has read cannot wait for the write lock, so a commit of
// another connection in between fails its first write at once (busy), the
// busy timeout never applying. Deferred suits only a transaction that
// writes first.
// REQUIRES: the connection is in autocommit and outlives the object.
class Transaccion {
 public:
  enum class Tipo { Diferida, Inmediata };
  static ResSqlite<Transaccion> abrir(nucleo::Conexion& c, Tipo tipo = Tipo::Diferida);

  Transaccion(Transaccion&& o) noexcept : c_(o.c_) { o.c_ = nullptr; }
  Transaccion& operator=(Transaccion&&) = delete;
  ~Transaccion();

  // COMMIT; when it fails the transaction is rolled back.
  ResSqlite<puro::Nada> confirmar();

 private:
  explicit Transaccion(nucleo::Conexion* c) : c_(c) {}
  nucleo::Conexion* c_;
};

}  // namespace acceso::sentencias
