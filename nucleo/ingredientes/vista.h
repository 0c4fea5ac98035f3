// How an ingredient is shown: its row with the stock and cost in its own
// unit, a base quantity written as a plain decimal, and the unit checks
// that creation, purchases and name resolution share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo::ingredientes {

// The row's columns in order (cells through valor_sql_a_py); when the row
// has costo_valor, that pair is left out and costo_promedio (the cost of one
// unit as a float, null unless both cells are integers) follows; then
// stock_actual and stock_minimo in unidad_medida (a cell that is no
// integer counts as 0). Fails on a unit outside the table ("Unidad
// desconocida: ...") or a cost beyond a float.
puro::Resultado<ValorRespuesta, ErrorNegocio> vista_ingrediente(FilaPy fila);

// The base quantity in the unit as a plain decimal, without grouping or
// trailing zeros: 1500 in g "1.5", 1500 in kg "0.0015", -250 in unidad
// "-0.25", 0 "0". An unknown unit is Valor "Unidad desconocida: ...".
puro::Resultado<std::string, ErrorNegocio> cantidad_base_a_texto(int64_t cantidad_base, std::string_view unidad);

// A Str equal to "g", "kg", "ml", "litro" or "unidad".
bool es_unidad_valida(const puro::ValorPy& valor);

// Both name known units of one dimension (mass, volume or count).
bool unidades_compatibles(const puro::ValorPy& unidad_pedida, std::string_view unidad);

}  // namespace nucleo::ingredientes
