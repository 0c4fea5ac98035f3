// Running a cube's two queries and the label queries of its dimensions on
// one read-only connection, and turning their cells into the answer's
// values: dimension values as stored, measure sums as integers,
// ticket_promedio derived, and each labelled dimension's names as a JSON
// object.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "nucleo/cubo_consulta/sql.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"

namespace nucleo::cubo_consulta {

// The names of one dimension's values as a JSON object text.
struct EtiquetasCubo {
  std::string dimension;
  std::string objeto;
};

struct EjecucionCubo {
  // Per row of the main query: its dimension values, then its requested
  // measures, in request order.
  std::vector<std::vector<ValorRespuesta>> filas;
  // The requested measures over the whole selection, in request order.
  std::vector<ValorRespuesta> total;
  // One per requested dimension that has a label source, in request order.
  std::vector<EtiquetasCubo> etiquetas;
};

Res<EjecucionCubo> ejecutar_consulta_cubo(const std::filesystem::path& ruta_base, const SqlCubo& sql);

// A sum's cell as an integer: NULL (a sum over no rows) 0, REAL truncated
// as Python's int() does; TEXT or BLOB is Interno.
Res<puro::Entero> suma_a_entero(const ValorSql& celda);
// NULL 0, INTEGER itself, anything else Interno.
Res<puro::Entero> entero_de_celda(const ValorSql& celda);

// The requested measures' values from the measure cells of one row, which
// stand in the order of `columnas_medida`.
Res<std::vector<ValorRespuesta>> medidas_de_fila(const std::vector<std::string>& columnas_medida,
                                                 const std::vector<std::string>& medidas,
                                                 std::span<const ValorSql> celdas);

// The names a label source gives, by id: for each id, the name of its
// last (id, name) row. An id is equal to a key only in kind and value.
struct NombresPorId {
  std::unordered_map<int64_t, ValorSql> enteros;
  std::unordered_map<std::string, ValorSql> textos;
};
NombresPorId nombres_por_id(std::vector<FilaPy> filas);

// The labels object of the dimension in column `columna` of `filas`: each
// distinct value (integers ascending, texts by bytes; NULL skipped) and its
// name, null when the source has none.
Res<std::string> etiquetas_de_dimension(std::span<const FilaPy> filas, std::size_t columna,
                                        const NombresPorId& nombres);

}  // namespace nucleo::cubo_consulta
