// The cash desk's rows: lookups by column name on FilaPy records, Python's
// str() of a cell, and the placeholders of SQL IN lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace caja::py {

using nucleo::FilaPy;
using nucleo::ValorSql;

// The cell named `columna`, or the shared Null cell when missing.
const ValorSql& fila_celda(const FilaPy& fila, std::string_view columna);

// The value of an Int cell; 0 for a missing column or any other kind (a
// Real is not converted).
int64_t fila_entero(const FilaPy& fila, std::string_view columna);

// The value of an Int cell, or nothing.
std::optional<int64_t> fila_entero_opcional(const FilaPy& fila, std::string_view columna);

// A view of the text of a Text cell (valid while the row lives), or nothing.
std::optional<std::string_view> fila_texto_opcional(const FilaPy& fila, std::string_view columna);

// Replaces the cell of the first entry named `columna`, or appends the pair.
void fila_poner(FilaPy& fila, std::string_view columna, ValorSql celda);

// An optional bind value: the value, or NULL.
ValorSql entero_o_nulo(std::optional<int64_t> n);
ValorSql texto_o_nulo(const std::optional<std::string>& t);

// Python's str() of the cell: "None", digits, the float's repr, the text,
// or the bytes as "[1, 255]".
std::string celda_a_str(const ValorSql& celda);

// A request value as a bind value (nucleo::py::valor_a_parametro_sql).
puro::Resultado<ValorSql, nucleo::ErrorNegocio> valor_py_a_parametro(const puro::ValorPy& v);

using nucleo::marcadores_de_parametros;

}  // namespace caja::py

namespace caja::py {

// Python's int(fila[columna] or 0): a missing column, NULL, 0, 0.0 and ""
// give 0, an integer stays, a real is truncated toward zero (NaN and
// values out of range fail as truncar_a_entero does), any other text gives 0.
puro::Resultado<puro::i128, nucleo::ErrorNegocio> columna_a_int_py(const FilaPy& fila, std::string_view columna);

}  // namespace caja::py
