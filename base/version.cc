/*
 * Reads the highest schema version recorded in a database and judges it against the one served.
 * The two steps are separate: leer_version_esquema only fetches the number, and comprobar_version
 * compares a number without touching a database. Read failures pass through fallo, which tells a
 * missing table from other SQLite errors.
 */
#include "base/version.h"

#include <sqlite3.h>

#include <string>

namespace base::version {

namespace {

// SQLite's "no such table" (for this database "no such table:
// schema_version") means the file has no version at all.
ErrorBase fallo(sqlite3* conexion, int codigo) {
  ErrorBase e = error_sqlite(conexion, codigo);
  const std::string& texto = e.como<ErrorBase::Sqlite>()->texto;
  if (texto.find("no such table") != std::string::npos) return ErrorBase{ErrorBase::SinTablaVersion{texto}};
  return e;
}

}  // namespace

puro::Resultado<std::int64_t, ErrorBase> leer_version_esquema(sqlite3* conexion) {
  sqlite3_stmt* st = nullptr;
  // MAX over an empty table is NULL, but still one row, so COALESCE turns "no versions" into 0.
  int rc = sqlite3_prepare_v2(conexion, "SELECT COALESCE(MAX(version), 0) FROM schema_version", -1,
                              &st, nullptr);
  if (rc != SQLITE_OK) return puro::falla(fallo(conexion, rc));
  rc = sqlite3_step(st);
  if (rc != SQLITE_ROW) {
    ErrorBase e = fallo(conexion, rc);
    sqlite3_finalize(st);
    return puro::falla(std::move(e));
  }
  // Without this check sqlite3_column_int64 would turn a text such as 'ciento' into 0, which means
  // an empty table.
  if (sqlite3_column_type(st, 0) != SQLITE_INTEGER) {
    sqlite3_finalize(st);
    return puro::falla(ErrorBase{ErrorBase::Sqlite{
        SQLITE_MISMATCH, "la versión más alta de schema_version no es un número entero"}});
  }
  const std::int64_t version = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return version;
}

puro::Resultado<std::int64_t, ErrorBase> comprobar_version(std::int64_t version) {
  if (version == 0) {
    return puro::falla(
        ErrorBase{ErrorBase::NoEsBase{"la tabla schema_version no tiene ninguna versión"}});
  }
  if (version != VERSION_ESQUEMA) {
    return puro::falla(ErrorBase{ErrorBase::VersionDistinta{version, VERSION_ESQUEMA}});
  }
  return VERSION_ESQUEMA;
}

}  // namespace base::version
