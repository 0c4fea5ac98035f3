/*
 * Holds the fixed table that ties each URL key to its metric function, default period and display
 * rules, together with the steps metrics share. Callers list the table or look up one key and then
 * call the function found there. For the metrics there are helpers to turn the requested period
 * into UTC bounds, to read the rows between those bounds, and to wrap the rows in the five-key
 * record. The table is constant and the helpers keep no state between calls.
 */
#include "caja/informes/metricas.h"

#include <array>

#include "caja/errores.h"
#include "caja/informes/compras.h"
#include "caja/informes/conteos.h"
#include "caja/informes/estaciones.h"
#include "caja/informes/inventario.h"
#include "caja/informes/semanas.h"
#include "caja/informes/tiempos.h"
#include "caja/informes/turnos.h"
#include "caja/py/sentencias.h"
#include "caja/reloj.h"
#include "caja/rutas/valores.h"
#include "nucleo/registros.h"

namespace caja::informes {
namespace {

using nucleo::ValorRespuesta;

using C = std::string_view;
// The table's spans only point at these arrays, so they must live as long as the table does; at
// namespace scope they last for the whole program. Each text has to match a column name in the
// metric's rows exactly.
constexpr C kMesa[] = {"mesa"};
constexpr C kUsuario[] = {"usuario"};
constexpr C kPlato[] = {"plato"};
constexpr C kIngrediente[] = {"ingrediente"};
constexpr C kIngredienteYProveedor[] = {"ingrediente", "proveedor"};
constexpr C kEstacion[] = {"estacion"};
constexpr C kCajero[] = {"cajero"};
// For metrics whose rows have no column with names typed by people.
constexpr std::span<const C> kNinguna;

// The routes answer in registry order; the sorted list of
// claves is theirs to make.
constexpr std::array<MetricaRegistrada, 24> kMetricas{{
    {"llamado-atendido", "llamado_a_atendido_por_persona", llamado_a_atendido_por_persona, 30, false, kUsuario},
    {"listo-entregado", "listo_a_entregado_por_persona", listo_a_entregado_por_persona, 30, false, kUsuario},
    {"apuros", "apuros_por_plato_y_franja", apuros_por_plato_y_franja, 30, false, kPlato},
    {"pedidos-por-franja", "pedidos_por_franja", pedidos_por_franja, 30, false, kNinguna},
    {"permanencia-mesa", "permanencia_por_mesa", permanencia_por_mesa, 30, false, kMesa},
    {"ticket-por-cobro", "ticket_promedio_por_cobro", ticket_promedio_por_cobro, 30, false, kNinguna},
    {"agotados", "agotados_por_plato", agotados_por_plato, 30, false, kPlato},
    {"desvios-conteo", "desvios_de_conteo", desvios_de_conteo, 30, false, kIngrediente},
    {"inflacion", "inflacion_por_ingrediente", inflacion_por_ingrediente, 90, true, kIngrediente},
    {"proveedor-mas-frecuente", "proveedor_mas_frecuente_por_ingrediente", proveedor_mas_frecuente_por_ingrediente,
     180, false, kIngredienteYProveedor},
    {"uso-teorico", "uso_teorico_por_ingrediente", uso_teorico_por_ingrediente, 30, false, kIngrediente},
    {"tardanza", "tardanza_por_plato", tardanza_por_plato, 30, false, kPlato},
    {"ventas-persona", "ventas_por_persona", ventas_por_persona, 30, false, kUsuario},
    {"ventas-mesa", "ventas_por_mesa", ventas_por_mesa, 30, false, kMesa},
    {"ventas-estacion", "ventas_por_estacion", ventas_por_estacion, 30, false, kEstacion},
    {"ventas-turno", "ventas_por_turno", ventas_por_turno, 30, false, kCajero},
    {"ventas-semanal", "ventas_semanal", ventas_semanal, 30, false, kNinguna},
    {"costo-semanal", "costo_semanal", costo_semanal, 30, true, kNinguna},
    {"costo-estacion", "costo_por_estacion", costo_por_estacion, 30, true, kEstacion},
    {"ganancia-estacion", "ganancia_por_estacion", ganancia_por_estacion, 30, true, kEstacion},
    {"ganancia-turno", "ganancia_por_turno", ganancia_por_turno, 30, true, kCajero},
    {"rendimiento-estacion", "rendimiento_por_estacion", rendimiento_por_estacion, 30, false, kEstacion},
    {"rendimiento-turno", "rendimiento_por_turno", rendimiento_por_turno, 30, false, kCajero},
    {"llamados-mesa", "llamados_por_mesa", llamados_por_mesa, 30, false, kMesa},
}};

}  // namespace

// The span views the constant table itself, so it and the pointers into it stay valid for the
// whole run.
std::span<const MetricaRegistrada> metricas_registradas() { return kMetricas; }

// A plain scan is enough for so short a table. The loop variable must remain a reference, because
// the address returned has to be that of the table's entry and not of a local copy.
const MetricaRegistrada* buscar_metrica(std::string_view clave) {
  for (const MetricaRegistrada& m : kMetricas)
    if (m.clave == clave) return &m;
  return nullptr;
}

// The order of the entries here is the order of the keys in the answer, which the tests check. The
// rows are taken by value and moved in, so a caller that moves its list avoids a copy.
ResultadoMetrica resultado_metrica(std::string_view nombre, std::string_view no_mide, ValorRespuesta::Lista filas,
                                   int64_t excluidas, std::string_view motivo_exclusion) {
  return ValorRespuesta::dict({{"nombre", rutas::valor_texto(nombre)},
                               {"no_mide", rutas::valor_texto(no_mide)},
                               {"filas", ValorRespuesta::lista(std::move(filas))},
                               {"excluidas", rutas::valor_entero(excluidas)},
                               {"motivo_exclusion", rutas::valor_texto(motivo_exclusion)}});
}

ResultadoMetrica resultado_metrica(const TextosDeMetrica& textos, ValorRespuesta::Lista filas, int64_t excluidas) {
  return resultado_metrica(textos.nombre, textos.no_mide, std::move(filas), excluidas, textos.motivo_exclusion);
}

// The default applies only when no `dias` was given: 7 with a default of 30 stays 7, and a 0 or a
// negative number is passed on as it is instead of being replaced.
Res<puro::tiempo::RangoUtc> periodo_de_metrica(const PeriodoConsulta& periodo, int64_t dias_por_defecto) {
  auto rango = puro::tiempo::resolver_periodo(periodo.desde, periodo.hasta, periodo.dias.value_or(dias_por_defecto),
                                              reloj::reloj_caja());
  // The period's own error type is translated here, so metrics deal with a single kind of error.
  if (!rango) return puro::falla(convertir_error_cantidad(std::move(rango).error()));
  return std::move(rango).valor();
}

// The SQL needs exactly two placeholders, the start first and the end second, since they are bound
// by position. Its own text must compare with >= and <, as nothing here adds the period to it.
Res<std::vector<nucleo::FilaPy>> filas_del_periodo(const std::filesystem::path& ruta_bd,
                                                   const puro::tiempo::RangoUtc& rango, std::string_view sql) {
  const nucleo::ValorSql parametros[] = {nucleo::ValorSql::texto(rango.desde), nucleo::ValorSql::texto(rango.hasta)};
  // The lambda borrows sql and the parameters by reference, which holds because the session runs
  // it before this function returns.
  return nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& c) {
    return py::consultar_todas_las_filas(c.conexion, sql, parametros);
  });
}

}  // namespace caja::informes
