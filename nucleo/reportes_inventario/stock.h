// The read-only stock reports over ingredientes: the low-stock list and the
// list of active ingredients that still lack a category, a preferred
// supplier or a minimum, with the one row conversion every inventory report
// shares. Each report runs one fixed query on a connection of its own.
#pragma once

#include <filesystem>
#include <vector>

#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"

namespace nucleo::reportes_inventario {

// The row's columns in order (cells through valor_sql_a_py), then
// stock_actual and stock_minimo: stock_base and stock_minimo_base shown in
// unidad_medida. Interno "TypeError: la fila del ingrediente" unless the row
// has those three as INTEGER, INTEGER and TEXT cells; an unknown unit is
// Valor "Unidad desconocida: ...".
puro::Resultado<ValorRespuesta::Dict, ErrorNegocio> agregar_stock_legible(FilaPy fila);

// A List of agregar_stock_legible of each row, in order; the first failure
// is the answer.
puro::Resultado<ValorRespuesta, ErrorNegocio> recoger_filas_stock(std::vector<FilaPy> filas);

// The active ingredients with a negative stock, or a stock at or below a
// minimum above zero: negatives first, then by stock / minimum ascending
// (no minimum first). Keys: id, nombre, stock_base, stock_minimo_base,
// unidad_medida, stock_actual, stock_minimo.
puro::Resultado<ValorRespuesta, ErrorNegocio> stock_bajo(const std::filesystem::path& ruta);

// The active ingredients without category, preferred supplier or minimum,
// by name, each with `falta` last: "categoria", "proveedor", "stock_minimo"
// in that order, as far as they are missing.
puro::Resultado<ValorRespuesta, ErrorNegocio> ingredientes_incompletos(const std::filesystem::path& ruta);

}  // namespace nucleo::reportes_inventario
