#include "nucleo/funciones_sql.h"

#include <sqlite3.h>

namespace nucleo {

namespace {

struct FuncionSql {
  const char* nombre;
  void (*cuerpo)(sqlite3_context*, int, sqlite3_value**);
};

// Every function registered on every connection.
constexpr FuncionSql kFunciones[] = {
    {nullptr, nullptr},
};

}  // namespace

puro::Resultado<puro::Nada, ErrorSqlite> registrar_funciones_sql(sqlite3* db) {
  for (const FuncionSql& f : kFunciones) {
    if (f.nombre == nullptr) continue;
    int rc = sqlite3_create_function_v2(db, f.nombre, 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                        f.cuerpo, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return puro::falla(leer_error_sqlite(db, rc));
  }
  return puro::Nada{};
}

}  // namespace nucleo
