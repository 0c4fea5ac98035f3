/*
 * Reads and writes FilaPy cells by column name and turns optional or request values into SQL bind
 * values. Most functions are thin calls to the row itself or to nucleo; the integer lookups share
 * one search, and columna_a_int_py relies on truncar_a_entero for real cells.
 */
#include "caja/py/filas.h"

#include "nucleo/py/filas.h"

namespace caja::py {

const ValorSql& fila_celda(const FilaPy& fila, std::string_view columna) { return fila.celda(columna); }

int64_t fila_entero(const FilaPy& fila, std::string_view columna) {
  // A stored 0 and an absent value look the same here; callers that must tell them apart need
  // fila_entero_opcional.
  return fila_entero_opcional(fila, columna).value_or(0);
}

std::optional<int64_t> fila_entero_opcional(const FilaPy& fila, std::string_view columna) {
  return nucleo::py::fila_buscar(fila, columna);
}

std::optional<std::string_view> fila_texto_opcional(const FilaPy& fila, std::string_view columna) {
  const std::string* t = fila.celda(columna).si_texto();
  if (t == nullptr) return std::nullopt;
  // Points into the cell's own string without copying it. An empty text gives an empty view, not
  // nothing.
  return std::string_view(*t);
}

void fila_poner(FilaPy& fila, std::string_view columna, ValorSql celda) { fila.poner(columna, std::move(celda)); }

std::string celda_a_str(const ValorSql& celda) { return nucleo::str_de_celda(celda); }

// Only an absent value becomes NULL; a present 0 is bound as 0.
ValorSql entero_o_nulo(std::optional<int64_t> n) { return n ? ValorSql::entero(*n) : ValorSql::nulo(); }
ValorSql texto_o_nulo(const std::optional<std::string>& t) { return t ? ValorSql::texto(*t) : ValorSql::nulo(); }

puro::Resultado<ValorSql, nucleo::ErrorNegocio> valor_py_a_parametro(const puro::ValorPy& v) {
  return nucleo::py::valor_a_parametro_sql(v);
}

}  // namespace caja::py

#include "caja/py.h"

namespace caja::py {

puro::Resultado<puro::i128, nucleo::ErrorNegocio> columna_a_int_py(const FilaPy& fila, std::string_view columna) {
  const ValorSql& c = fila.celda(columna);
  if (const int64_t* n = c.si_entero()) return puro::i128{*n};
  if (const double* x = c.si_real()) {
    const NumeroExacto t = PROBAR(truncar_a_entero(NumeroExacto::Float(*x)));
    // Truncating a Float yields an Int whenever it succeeds, so the pointer is not null: a cell of
    // -2.9 gives -2.
    return *t.como_int();
  }
  return puro::i128{0};
}

}  // namespace caja::py
