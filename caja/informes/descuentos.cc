/*
 * Builds two reports on order-line discounts. The totals report turns its selector into one of two
 * fixed SQL statements, by shift or by date range, and runs it inside a single session; the
 * below-cost list has one statement of its own and always works on a date range. Both turn the
 * rows into the same kind of list at the end, and an error at any step is returned in place of the
 * list.
 */
#include "caja/informes/descuentos.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "nucleo/registros.h"
#include "puro/cantidades.h"

namespace caja::informes {
namespace {

using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

constexpr int64_t kDiasDeDescuentos = 30;

// The ult subquery keeps the highest record id of each line, so a discount given by one person and
// changed by another counts wholly for the second. The amount comes from the line's present
// prices, not from dl.monto: listed at 1500 and charged 900 gives 600 for one unit. A removed
// discount drops out through the price condition; the operation is not looked at.
#define VELMORA_DESCUENTOS_DESDE                                                                                       \
  "SELECT dl.id_usuario, u.nombre AS usuario, dp.id_producto, p.nombre_plato, COUNT(*) AS lineas, "                 \
  "SUM(monto_linea(dp.cantidad_base, dp.vendido_por, dp.precio_lista) - monto_linea(dp.cantidad_base, "             \
  "dp.vendido_por, dp.precio_cobrado)) AS monto_descuento, SUM(dl.bajo_costo) AS bajo_costo_cantidad FROM "         \
  "descuentos_linea dl JOIN (SELECT id_detalle_pedido, MAX(id) AS ultimo_id FROM descuentos_linea GROUP BY "        \
  "id_detalle_pedido) ult ON ult.id_detalle_pedido = dl.id_detalle_pedido AND ult.ultimo_id = dl.id JOIN "          \
  "detalle_pedido dp ON dp.id = dl.id_detalle_pedido JOIN productos p ON p.id = dp.id_producto JOIN usuarios u ON " \
  "u.id = dl.id_usuario JOIN ventas v ON v.id = dp.id_venta WHERE v.estado = 'pagada' AND dp.precio_cobrado < "    \
  "dp.precio_lista AND "
// Only the amount is ordered, so groups with equal amounts have no fixed order.
#define VELMORA_DESCUENTOS_HASTA " GROUP BY dl.id_usuario, dp.id_producto ORDER BY monto_descuento DESC"

// The selector's condition is one of these two whole statements; every value
// it carries is a bound parameter.
constexpr std::string_view kSqlPorTurno = VELMORA_DESCUENTOS_DESDE "v.id_turno_caja = ?" VELMORA_DESCUENTOS_HASTA;
// The end is exclusive, and the parameters are bound in this order: start, then end.
constexpr std::string_view kSqlPorFecha =
    VELMORA_DESCUENTOS_DESDE "v.fecha_venta >= ? AND v.fecha_venta < ?" VELMORA_DESCUENTOS_HASTA;

#undef VELMORA_DESCUENTOS_DESDE
#undef VELMORA_DESCUENTOS_HASTA

constexpr std::string_view kSqlTurnoAbierto =
    "SELECT id FROM turnos_caja WHERE estado = 'abierto' ORDER BY id DESC LIMIT 1";

// Put together once, on first use, and kept for the whole run. Prices come from the record's own
// monto, so older records of a line keep their figures: 1500 - 700 = 800, times 0.25 kg = 200. The
// period applies to the record's date, the sale's state plays no part, and the LEFT JOIN keeps
// records of deleted users with a null persona.
const std::string& sql_bajo_costo() {
  static const std::string sql = [] {
    const std::string q = puro::cantidades::sql_cantidad_en_unidad("dp.cantidad_base", "dp.vendido_por");
    return "SELECT dl.fecha AS hora, u.nombre AS persona, p.nombre_plato AS producto, dl.id_detalle_pedido AS "
           "id_detalle, dp.precio_lista, ROUND(dp.precio_lista - dl.monto, 2) AS precio_aplicado, dl.motivo, " +
           q + " AS cantidad, ROUND((dp.precio_lista - dl.monto) * " + q +
           ", 2) AS total_aplicado, dp.costo_total_linea / 100.0 AS costo_linea FROM descuentos_linea dl JOIN "
           "detalle_pedido dp ON dp.id = dl.id_detalle_pedido JOIN productos p ON p.id = dp.id_producto LEFT JOIN "
           "usuarios u ON u.id = dl.id_usuario WHERE dl.bajo_costo = 1 AND dl.fecha >= ? AND dl.fecha < ? ORDER BY "
           "dl.fecha DESC, dl.id DESC";
  }();
  return sql;
}

ValorRespuesta filas_a_lista(std::vector<FilaPy> filas) {
  ValorRespuesta::Lista r;
  r.reserve(filas.size());
  for (FilaPy& f : filas) r.push_back(py::fila_a_valor_respuesta(std::move(f)));
  return ValorRespuesta::lista(std::move(r));
}

// The rows of the selector's statement, on the caller's session.
Res<std::vector<FilaPy>> filas_del_selector(const nucleo::Conexion& c, const SelectorDescuentos& selector) {
  const auto por_fechas = [&](const PeriodoConsulta& periodo) -> Res<std::vector<FilaPy>> {
    const auto rango = PROBAR(periodo_de_metrica(periodo, kDiasDeDescuentos));
    const ValorSql parametros[] = {ValorSql::texto(rango.desde), ValorSql::texto(rango.hasta)};
    return py::consultar_todas_las_filas(c, kSqlPorFecha, parametros);
  };
  // Takes a ValorSql so that it serves both a given id and the cell read from the open shift's
  // row.
  const auto por_turno = [&](ValorSql id_turno) {
    const ValorSql parametros[] = {std::move(id_turno)};
    return py::consultar_todas_las_filas(c, kSqlPorTurno, parametros);
  };
  if (const auto* t = std::get_if<SelectorDescuentos::Turno>(&selector.cual))
    return por_turno(ValorSql::entero(t->id_turno));
  if (const auto* d = std::get_if<SelectorDescuentos::Dias>(&selector.cual))
    return por_fechas({d->dias, std::nullopt, std::nullopt});
  if (const auto* p = std::get_if<SelectorDescuentos::Periodo>(&selector.cual))
    return por_fechas({std::nullopt, p->desde, p->hasta});
  // What remains is TurnoAbierto. A new alternative in the variant needs its own branch above, or
  // it would be answered as the open shift.
  const auto abierto = PROBAR(py::consultar_una_fila(c, kSqlTurnoAbierto, {}));
  // No open shift is a normal state: an empty list, not an error.
  if (!abierto) return std::vector<FilaPy>{};
  return por_turno(abierto->celda("id"));
}

}  // namespace

Res<ValorRespuesta> reporte_descuentos(const std::filesystem::path& ruta_bd,
                                       const SelectorDescuentos& selector) {
  // Finding the open shift and reading its discounts share this one session.
  auto filas = PROBAR(nucleo::en_sesion(
      ruta_bd, [&](nucleo::ConexionBd& c) { return filas_del_selector(c.conexion, selector); }));
  return filas_a_lista(std::move(filas));
}

Res<ValorRespuesta> descuentos_para_bandeja(const std::filesystem::path& ruta_bd,
                                            std::optional<puro::tiempo::Fecha> desde,
                                            std::optional<puro::tiempo::Fecha> hasta, int64_t dias) {
  // dias is passed both as the request and as the fallback; when both dates are given, they
  // decide.
  const auto rango = PROBAR(periodo_de_metrica({dias, desde, hasta}, dias));
  return filas_a_lista(PROBAR(filas_del_periodo(ruta_bd, rango, sql_bajo_costo())));
}

}  // namespace caja::informes
