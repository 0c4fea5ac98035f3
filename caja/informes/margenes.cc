/*
 * Finds dishes whose margin over a period is suspiciously high or low. The period is resolved
 * first, then one query sums income and material cost per dish and unit of sale, and each row is
 * turned into a margin and a ratio of margin to income. Rows with a ratio strictly between 0.1 and
 * 0.9 are dropped; the others keep their query columns and gain the alert, the margin and the
 * percentage. Any error ends the call without a partial list.
 */
#include "caja/informes/margenes.h"

#include "caja/errores.h"
#include "caja/informes/valores.h"
#include "caja/py.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "caja/reloj.h"
#include "nucleo/registros.h"
#include "puro/cantidades.h"
#include "puro/tiempo_periodos.h"

namespace caja::informes {
namespace {

using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using py::NumeroExacto;

constexpr std::string_view kAlto = "margen alto (¿receta incompleta o vacía?)";
constexpr std::string_view kBajo = "margen bajo (¿precio mal puesto o receta sobre-cargada?)";

// Compared exactly with the double, as Python compares int and float.
bool al_menos(const NumeroExacto& r, double limite) {
  // An integer is not converted to double first, since a large one could be rounded across the
  // limit.
  if (const auto* i = r.como_int()) {
    const auto o = py::comparar_entero_con_float(*i, limite);
    return o == py::Orden::Mayor || o == py::Orden::Igual;
  }
  return *r.como_float() >= limite;
}
bool a_lo_sumo(const NumeroExacto& r, double limite) {
  if (const auto* i = r.como_int()) {
    const auto o = py::comparar_entero_con_float(*i, limite);
    return o == py::Orden::Menor || o == py::Orden::Igual;
  }
  return *r.como_float() <= limite;
}

}  // namespace

// A dish sold in two units gives two rows, each judged by itself. `cantidad` becomes part of the
// SQL text, so it must come from the program, while the dates are bound as parameters. The HAVING
// clause drops groups without positive income, but it looks at the sum before rounding.
puro::Resultado<std::vector<nucleo::FilaPy>, ErrorNegocio> datos_margenes_por_plato(const std::filesystem::path& ruta_bd,
                                                                                   const std::string& cantidad,
                                                                                   const std::string& desde,
                                                                                   const std::string& hasta) {
  const std::string sql =
      "SELECT p.id, p.nombre_plato, dv.vendido_por, SUM(" + cantidad +
      ") AS unidades, ROUND(SUM(dv.importe), 2) AS ingresos_brutos, ROUND(SUM(dv.costo_total_linea) / 100.0, 2) AS "
      "costo_materiales, (SELECT COUNT(*) FROM recetas r WHERE r.id_producto = p.id) AS lineas_receta FROM "
      "detalle_ventas dv JOIN ventas v ON v.id = dv.id_venta JOIN productos p ON p.id = dv.id_producto WHERE "
      "v.fecha_venta >= ? AND v.fecha_venta < ? AND v.estado = 'pagada' GROUP BY p.id, dv.vendido_por HAVING "
      "SUM(dv.importe) > 0";
  // The order matters: the first placeholder is the inclusive start and the second the exclusive
  // end.
  const ValorSql parametros[] = {ValorSql::texto(desde), ValorSql::texto(hasta)};
  return nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& c) {
    return py::consultar_todas_las_filas(c.conexion, sql, parametros);
  });
}

puro::Resultado<ValorRespuesta::Lista, ErrorNegocio> margenes_sospechosos(const std::filesystem::path& ruta_bd,
                                                                         int64_t dias,
                                                                         std::optional<puro::tiempo::Fecha> desde,
                                                                         std::optional<puro::tiempo::Fecha> hasta) {
  // Resolved before the query, so a bad period is answered without opening the database.
  auto periodo = puro::tiempo::resolver_periodo(desde, hasta, dias, reloj::reloj_caja());
  if (!periodo) return puro::falla(convertir_error_cantidad(periodo.error()));
  const std::string cantidad = puro::cantidades::sql_cantidad_en_unidad("dv.cantidad_base", "dv.vendido_por");
  auto filas = datos_margenes_por_plato(ruta_bd, cantidad, periodo->desde, periodo->hasta);
  if (!filas) return puro::falla(filas.error());

  ValorRespuesta::Lista fuera;
  for (auto& fila : *filas) {
    const auto ingresos = numero_de_celda(fila.celda("ingresos_brutos"));
    const auto costo = numero_de_celda(fila.celda("costo_materiales"));
    // SUM yields NULL when every cost in a group is NULL. A row lacking either number ends the
    // whole report with this error instead of being skipped.
    if (!ingresos || !costo)
      return puro::falla(ErrorNegocio::Interno("TypeError: unsupported operand type(s) for -: 'float' and 'NoneType'"));
    auto margen = py::restar_numeros(*ingresos, *costo);
    if (!margen) return puro::falla(margen.error());
    NumeroExacto razon = NumeroExacto::Int(0);
    // Income that is positive but rounds to 0.00 can still pass the query's filter. The ratio then
    // stays at 0, which avoids a division by zero and puts the row under the low alert.
    const bool sin_ingresos = ingresos->es_int() ? *ingresos->como_int() == 0 : *ingresos->como_float() == 0.0;
    if (!sin_ingresos) {
      auto r = py::operar_numeros(*margen, *ingresos, 3);
      if (!r) return puro::falla(r.error());
      razon = *r;
    }
    std::string_view alerta;
    // Both limits count as suspicious. With income 1000, a cost of 80 gives 0.92 and the high
    // alert, 500 gives 0.5 and is skipped, and 950 gives 0.05 and the low alert. A cost of 1200
    // gives -0.2, so a loss is reported as low too.
    if (al_menos(razon, 0.9)) alerta = kAlto;
    else if (a_lo_sumo(razon, 0.1)) alerta = kBajo;
    else continue;

    ValorRespuesta v = py::fila_a_valor_respuesta(std::move(fila));
    // The pointer leads into v, so the three columns have to be added before v is moved into the
    // list.
    auto* d = v.si_dict();
    d->push_back({"alerta", ValorRespuesta::texto(std::string(alerta))});
    d->push_back({"margen", margen->es_int()
                                ? py::numero_a_valor_respuesta(*margen)
                                : ValorRespuesta::calculado(py::redondear_decimales(*margen->como_float(), 2))});
    // The integer 0 is kept for rows without income; otherwise a ratio of 0.92 is shown as 92.0,
    // rounded to two decimals.
    d->push_back({"margen_pct", razon.es_int() && *razon.como_int() == 0 && sin_ingresos
                                    ? ValorRespuesta::entero(int64_t{0})
                                    : ValorRespuesta::calculado(
                                          py::redondear_decimales(py::numero_a_float(razon) * 100.0, 2))});
    fuera.push_back(std::move(v));
  }
  return fuera;
}

}  // namespace caja::informes
