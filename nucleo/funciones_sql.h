// The SQL functions the system's queries, views and triggers call, and the
// one place where they are registered on a connection.
#pragma once

#include "nucleo/error_sqlite.h"
#include "puro/resultado.h"

struct sqlite3;

namespace nucleo {

// Registers every function of the system on `db` (three arguments each,
// UTF-8, deterministic).
puro::Resultado<puro::Nada, ErrorSqlite> registrar_funciones_sql(sqlite3* db);

}  // namespace nucleo
