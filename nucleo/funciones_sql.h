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

// Registers every function of the system on `db` (UTF-8, deterministic).
puro::Resultado<puro::Nada, ErrorSqlite> registrar_funciones_sql(sqlite3* db);

namespace funciones_sql {

// monto_linea(cantidad, unidad, precio): the line amount of
// puro::cantidades::calcular_monto_linea. cantidad NULL or INTEGER, any
// other class fails with "argumento no entero: " + its form; precio NULL,
// INTEGER or REAL, TEXT and BLOB fail with "precio no numérico: " + its
// form; an ErrorCantidad fails the statement with its message.
void monto_linea(sqlite3_context* ctx, int argc, sqlite3_value** argv);

// monto_tramo_reintegro(desde, hasta, unidad, precio): what a refund of the
// quantities from `desde` to `hasta` of a line gives back, Python's round()
// of monto_linea at `hasta` minus the same at `desde`, so a line's refunds
// add up to what it was charged. NULL where monto_linea is; its failures,
// and a float it cannot round, fail the statement.
void monto_tramo_reintegro(sqlite3_context* ctx, int argc, sqlite3_value** argv);

// costo_unitario(costo_valor, costo_por_base, unidad_medida): guaraníes per
// one unit of the ingredient's unit, costo_valor * factor / (costo_por_base
// * 100) divided exactly and rounded once to a REAL. NULL when a cost is
// NULL, the unit is not TEXT or names no unit. A cost that is not INTEGER
// fails with "argumento no entero: " + its form (texts and blobs as their
// byte values); a zero costo_por_base with "Fraction(_, 0)"; a quotient
// beyond the float range with "integer division result too large for a
// float".
void costo_unitario(sqlite3_context* ctx, int argc, sqlite3_value** argv);

// The diagnostic form of an SQL value: Null, Integer(5), Real(1.5),
// Text("2"), Blob([1, 2]).
std::string forma_valor_sql(sqlite3_value* v);

}  // namespace funciones_sql
}  // namespace nucleo
