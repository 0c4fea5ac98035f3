// The core domain's row lookups, twins of the cash desk's (caja::py).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo::py {

// The cell named `columna`, or the shared Null cell when missing.
const ValorSql& fila_get(const FilaPy& fila, std::string_view columna);

// The value of an Int cell, or nothing (another kind or a missing column).
std::optional<int64_t> fila_buscar(const FilaPy& fila, std::string_view columna);

// A copy of the text of a Text cell, or nothing.
std::optional<std::string> fila_texto(const FilaPy& fila, std::string_view columna);

// Python's str() of a cell for Null ("None"), Int and Text; Real and Blob in
// the diagnostic form Real(2.5) and Blob([1, 255]).
std::string valor_sql_a_texto(const ValorSql& celda);

// A request value as a bind value: None NULL, Bool 1 or 0, Int within 64
// bits (FueraDeRango outside), Float REAL, Str TEXT. A List or a Dict is
// Interno "ProgrammingError: Error binding parameter: type 'list' is not
// supported" (or 'dict').
puro::Resultado<ValorSql, ErrorNegocio> valor_a_parametro_sql(const puro::ValorPy& v);

}  // namespace nucleo::py
