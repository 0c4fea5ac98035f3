// Answer values built from the core domain's rows and cells.
#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/valor_py.h"

namespace nucleo {

// NULL gives Null, INTEGER Int, REAL Calculado (unchanged), TEXT Str; a BLOB
// gives Null (its bytes are released).
ValorRespuesta valor_sql_a_py(ValorSql celda);

// One (name, valor_sql_a_py of the row's cell under that name) entry per
// name, in the list's order; a missing column reads as null.
ValorRespuesta::Dict proyectar_fila(std::initializer_list<std::string_view> columnas, const FilaPy& fila);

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
