// The SQL functions the system's queries, views and triggers call, and the
// one place where they are registered on a connection.
#pragma once

#include <string>

#include "nucleo/error_sqlite.h"
#include "puro/resultado.h"

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace nucleo {

// Registers every function of the system on `db` (three arguments each,
// UTF-8, deterministic).
puro::Resultado<puro::Nada, ErrorSqlite> registrar_funciones_sql(sqlite3* db);

namespace funciones_sql {

// monto_linea(cantidad, unidad, precio): the line amount of
// puro::cantidades::calcular_monto_linea. cantidad NULL or INTEGER, any
// other class fails with "argumento no entero: " + its form; precio NULL,
// INTEGER or REAL, TEXT and BLOB fail with "precio no numérico: " + its
// form; an ErrorCantidad fails the statement with its message.
void monto_linea(sqlite3_context* ctx, int argc, sqlite3_value** argv);

// The diagnostic form of an SQL value: Null, Integer(5), Real(1.5),
// Text("2"), Blob([1, 2]).
std::string forma_valor_sql(sqlite3_value* v);

}  // namespace funciones_sql
}  // namespace nucleo
