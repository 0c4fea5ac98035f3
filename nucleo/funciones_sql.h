// The custom SQL functions that every connection registers, as callbacks
// for sqlite3_create_function_v2 (exactly 3 arguments, SQLITE_UTF8 |
// SQLITE_DETERMINISTIC).
#pragma once

#include <string>

struct sqlite3_context;
struct sqlite3_value;

namespace nucleo::funciones_sql {

// monto_linea(cantidad, unidad, precio): the line amount of
// puro::cantidades::calcular_monto_linea. cantidad NULL or INTEGER, any
// other class fails with "argumento no entero: " + its form; precio NULL,
// INTEGER or REAL, TEXT and BLOB fail with "precio no numérico: " + its
// form; an ErrorCantidad fails the statement with its message.
void monto_linea(sqlite3_context* ctx, int argc, sqlite3_value** argv);

// The diagnostic form of an SQL value: Null, Integer(5), Real(1.5),
// Text("2"), Blob([1, 2]).
std::string forma_valor_sql(sqlite3_value* v);

}  // namespace nucleo::funciones_sql
