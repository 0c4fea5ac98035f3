// Sales totals read from the daily summaries where a reliable summary row
// covers the day, with the small operations the readers share: whether the
// summary triggers are all in place, the summary queries by key in batches,
// the month text of a date, and turning an exact sum into the number shown.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "caja/py.h"
#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "puro/fraccion.h"
#include "puro/resultado.h"
#include "puro/tiempo.h"

namespace caja::precalculo {

template <class T>
using Res = puro::Resultado<T, nucleo::ErrorNegocio>;

// Summary keys bound per statement.
inline constexpr std::size_t kClavesPorConsulta = 400;

struct CobrosDia {
  int64_t cobros = 0;
  puro::fraccion::FraccionPy total;  // guaraníes
  friend bool operator==(const CobrosDia&, const CobrosDia&) = default;
};

// Whether the nine trg_resumen_{ventas,detalle_ventas,movimientos_inventario}
// _{ins,upd,del} triggers all exist; without them a summary cannot be trusted.
Res<bool> triggers_completos(nucleo::ConexionBd& conexion);

// The rows of `sql_mes` over the month keys and then of `sql_dia` over the
// day keys, "{donde}" replaced by "mes IN (?,...)" / "dia IN (?,...)" for
// each batch of at most 400 keys; an empty list runs nothing.
Res<std::vector<nucleo::FilaPy>> consultar_por_claves(nucleo::ConexionBd& conexion,
                                                     const std::vector<std::string>& meses,
                                                     const std::vector<std::string>& dias, std::string_view sql_mes,
                                                     std::string_view sql_dia);

// "YYYY-MM" and "YYYY-MM-DD".
std::string texto_mes(puro::tiempo::Fecha fecha);
std::string texto_dia(puro::tiempo::Fecha fecha);

// The listed days of months before the current local month whose resumen_dia
// row is trusted (desconfiado = 0). Empty without days or without the
// triggers. Otherwise it begins a read transaction when none is open, so the
// caller's live reads share its snapshot; the caller's connection ends it.
Res<std::map<puro::tiempo::Fecha, CobrosDia>> ventas_por_dia_resumidas(nucleo::ConexionBd& conexion,
                                                                      const std::vector<puro::tiempo::Fecha>& dias);

// Integer 0 without rows; the numerator of a whole sum when `entera` (within
// 128 bits, else FueraDeRango); otherwise the nearest float.
Res<py::NumeroExacto> fraccion_a_numero(const puro::fraccion::FraccionPy& suma, bool hay_filas, bool entera);

}  // namespace caja::precalculo
