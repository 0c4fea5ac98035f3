/*
 * Reads typed cells out of a row, writes cells as text and turns request values into bind values.
 * The lookups go through FilaPy's celda, and only the binding can fail.
 */
#include "nucleo/py/filas.h"

#include "nucleo/py.h"
#include "puro/pyrepr.h"

namespace nucleo::py {

const ValorSql& fila_get(const FilaPy& fila, std::string_view columna) { return fila.celda(columna); }

std::optional<int64_t> fila_buscar(const FilaPy& fila, std::string_view columna) {
  // One null test covers both a cell of another kind and a missing column, whose shared Null cell
  // holds no integer.
  const int64_t* n = fila.celda(columna).si_entero();
  if (n == nullptr) return std::nullopt;
  return *n;
}

std::optional<std::string> fila_texto(const FilaPy& fila, std::string_view columna) {
  const std::string* t = fila.celda(columna).si_texto();
  if (t == nullptr) return std::nullopt;
  return *t;
}

std::string valor_sql_a_texto(const ValorSql& celda) {
  switch (celda.tipo()) {
    case ValorSql::Tipo::Real: return "Real(" + puro::pyrepr::repr_float(*celda.si_real()) + ")";
    case ValorSql::Tipo::Blob: return "Blob(" + lista_de_bytes(*celda.si_blob()) + ")";
    // Null, Int and Text end here, so an integer is written bare, without a kind name.
    default: return str_de_celda(celda);
  }
}

puro::Resultado<ValorSql, ErrorNegocio> valor_a_parametro_sql(const puro::ValorPy& v) {
  switch (v.tipo()) {
    case ValorPy::Tipo::None: return ValorSql::nulo();
    case ValorPy::Tipo::Bool: return ValorSql::entero(*v.como_bool() ? 1 : 0);
    // An integer outside 64 bits leaves here with FueraDeRango instead of being cut to fit.
    case ValorPy::Tipo::Int: return ValorSql::entero(PROBAR(entero_a_i64(*v.como_int())));
    case ValorPy::Tipo::Float: return ValorSql::real(*v.como_float());
    case ValorPy::Tipo::Str: return ValorSql::texto(*v.como_str());
    case ValorPy::Tipo::List:
    case ValorPy::Tipo::Dict: break;
  }
  return puro::falla(ErrorNegocio::Interno(std::string("ProgrammingError: Error binding parameter: type '") +
                                           puro::nombre_tipo(v) + "' is not supported"));
}

}  // namespace nucleo::py
