/*
 * Runs SQL through the connection's statement cache: preparar fetches and binds a statement, and
 * its callers step it and turn SQLite's result codes into values or an ErrorSqlite. Transaccion
 * sends its BEGIN, COMMIT and ROLLBACK through ejecutar_lote instead, and its pointer c_ tells
 * whether the destructor still owes a rollback.
 */
#include "acceso/sentencias.h"

#include <sqlite3.h>

namespace acceso::sentencias {

using nucleo::Conexion;
using nucleo::ValorSql;
using puro::falla;

namespace {

ResSqlite<nucleo::SentenciaCacheada> preparar(Conexion& c, std::string_view sql, std::span<const ValorSql> parametros) {
  auto s = PROBAR(c.preparar_cacheada(sql));
  PROBAR(nucleo::vincular_parametros(s.get(), parametros));
  return s;
}

// The span borrows the list's array, which lives only until the caller's full expression ends, so
// it must not be stored.
std::span<const ValorSql> como_span(std::initializer_list<ValorSql> l) { return {l.begin(), l.size()}; }

}  // namespace

// The low byte of an extended code is the primary one: SQLITE_CONSTRAINT_UNIQUE, 2067 or 0x813,
// gives 0x13, which is SQLITE_CONSTRAINT (19).
bool es_restriccion(const nucleo::ErrorSqlite& e) { return (e.codigo & 0xFF) == SQLITE_CONSTRAINT; }

ResSqlite<int64_t> ejecutar(Conexion& c, std::string_view sql, std::initializer_list<ValorSql> parametros) {
  return ejecutar(c, sql, como_span(parametros));
}

ResSqlite<int64_t> ejecutar(Conexion& c, std::string_view sql, std::span<const ValorSql> parametros) {
  auto s = PROBAR(preparar(c, sql, parametros));
  int rc;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) return falla(nucleo::leer_error_sqlite(c.db(), rc));
  // Meaningful only after an INSERT, UPDATE or DELETE; other statements leave the count of an
  // earlier one.
  return static_cast<int64_t>(sqlite3_changes64(c.db()));
}

ResSqlite<std::vector<nucleo::FilaPy>> filas(Conexion& c, std::string_view sql,
                                             std::initializer_list<ValorSql> parametros) {
  auto s = PROBAR(preparar(c, sql, como_span(parametros)));
  return nucleo::recorrer_filas(s.get(), nucleo::nombres_de_columnas(s.get()), nucleo::FormaFila::Caja);
}

ResSqlite<bool> existe(Conexion& c, std::string_view sql, std::initializer_list<ValorSql> parametros) {
  auto s = PROBAR(preparar(c, sql, como_span(parametros)));
  const int rc = sqlite3_step(s.get());
  if (rc == SQLITE_DONE) return false;
  if (rc != SQLITE_ROW) return falla(nucleo::leer_error_sqlite(c.db(), rc));
  return sqlite3_column_int64(s.get(), 0) != 0;
}

ResSqlite<Transaccion> Transaccion::abrir(Conexion& c, Tipo tipo) {
  PROBAR(c.ejecutar_lote(tipo == Tipo::Inmediata ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED"));
  return Transaccion(&c);
}

Transaccion::~Transaccion() {
  if (c_ != nullptr) (void)c_->ejecutar_lote("ROLLBACK");
}

ResSqlite<puro::Nada> Transaccion::confirmar() {
  // Cleared before the COMMIT so that the destructor does not roll back afterwards; confirmar may
  // therefore be called only once.
  Conexion* c = c_;
  c_ = nullptr;
  auto r = c->ejecutar_lote("COMMIT");
  // A COMMIT refused (busy) leaves the transaction open: end it here.
  if (!r && !sqlite3_get_autocommit(c->db())) (void)c->ejecutar_lote("ROLLBACK");
  return r;
}

}  // namespace acceso::sentencias
