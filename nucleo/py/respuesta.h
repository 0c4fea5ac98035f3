// Answer values built from the core domain's rows and cells.
#pragma once

#include <vector>

#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/valor_py.h"

namespace nucleo {

// NULL gives Null, INTEGER Int, REAL Calculado (unchanged), TEXT Str; a BLOB
// gives Null (its bytes are released).
ValorRespuesta valor_sql_a_py(ValorSql celda);

}  // namespace nucleo

namespace nucleo::py {

// A Dict of the row's (column name, cell) pairs in order, each cell through
// valor_sql_a_py.
ValorRespuesta fila_a_respuesta(FilaPy fila);

// A List of one such Dict per row, in order.
ValorRespuesta filas_a_lista(std::vector<FilaPy> filas);

// A request value as an answer value: None Null, Bool, Int, Float as
// Calculado (NaN and the infinities kept), Str, List and Dict element by
// element (entry order and keys kept).
ValorRespuesta valor_a_respuesta(const puro::ValorPy& v);

}  // namespace nucleo::py
