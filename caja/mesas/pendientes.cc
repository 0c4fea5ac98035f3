/*
 * Builds the SQL fragments that define what a table session still owes and runs the two updates
 * that close sessions by themselves. The fragments are text over fixed aliases: lineas_de supplies
 * the joined order lines, debida and kLista the conditions on a line. The summary columns, the
 * delivery state and the closing update are assembled from these same pieces, so a change in one
 * reaches them all. Session expressions are spliced in as text, while the session id and the time
 * modifier are bound as parameters.
 */
#include "caja/mesas/pendientes.h"

#include <cmath>

#include "caja/configuracion/ajustes.h"
#include "caja/py.h"
#include "caja/py/sentencias.h"

namespace caja::mesas {

using nucleo::ErrorNegocio;
using nucleo::ValorSql;

template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

namespace {

// COALESCE is needed because SUM over no rows is NULL, which would make the whole comparison NULL
// for a line without refunds. The comparison is strict: a line of 3 with 2 refunded and 1 settled
// without refund gives 3 > 3, so nothing is left.
constexpr std::string_view kQueda =
    "dp.cantidad_base > ((SELECT COALESCE(SUM(r.cantidad_base), 0) FROM reintegros_item r WHERE r.id_detalle = dp.id) "
    "+ (SELECT COALESCE(SUM(n.cantidad_base), 0) FROM no_reintegrados_item n WHERE n.id_detalle = dp.id))";
// The outer parentheses let callers put the condition next to AND, OR or WHEN without changing how
// it groups.
const std::string& debida() {
  static const std::string s = "(dp.estado_linea IN ('pendiente','en_preparacion') AND " + std::string(kQueda) + ")";
  return s;
}
constexpr std::string_view kLista =
    "EXISTS (SELECT 1 FROM platos_listos pl WHERE pl.id_detalle = dp.id AND pl.estado = 'pendiente')";

// s becomes part of the SQL instead of a bound value, so it can name a column of the enclosing
// statement and tie the subquery to that row.
std::string lineas_de(std::string_view s) {
  return "FROM detalle_pedido dp JOIN pedidos pe ON pe.id = dp.id_pedido WHERE pe.id_sesion = " + std::string(s);
}

// minutos_mesa_vacia as Python's int() of the cell: a real truncated, NULL 0.
Res<std::string> minutos_de(const ValorSql& celda) {
  if (const int64_t* n = celda.si_entero()) return std::to_string(*n);
  if (const double* x = celda.si_real()) {
    if (std::isnan(*x)) return puro::falla(ErrorNegocio::Interno("ValueError: cannot convert float NaN to integer"));
    if (std::isinf(*x))
      return puro::falla(ErrorNegocio::Interno("OverflowError: cannot convert float infinity to integer"));
    // 2.9 becomes "2". NaN and the infinities have left with an error above, since they have no
    // integer value.
    return puro::Entero(std::trunc(*x)).str();
  }
  if (const std::string* t = celda.si_texto()) {
    if (auto n = py::int_desde_texto(*t)) return n->str();
    return puro::falla(ErrorNegocio::Interno(py::error_int_base_10(*t).mensaje));
  }
  // Reached by a cell that is neither integer, real nor text. The modifier then reads "-0
  // minutes", which puts the cutoff at the present moment.
  return std::string("0");
}

}  // namespace

SqlPendientes sql_pendientes_de_sesion(std::string_view s) {
  // The first two fragments are independent: an unpaid line counts as uncollected even when
  // served, and a paid one still counts as undelivered while the kitchen owes it or its dish
  // waits.
  return {lineas_de(s) + " AND dp.estado_linea != 'cancelado' AND dp.estado_pago = 'pendiente'",
          lineas_de(s) + " AND (" + debida() + " OR " + std::string(kLista) + ")",
          "FROM llamados l WHERE l.id_sesion = " + std::string(s) + " AND l.estado = 'pendiente'"};
}

std::string sql_resumen_pendientes(std::string_view s) {
  const SqlPendientes p = sql_pendientes_de_sesion(s);
  // The COALESCE turns the NULL sum of a session without unpaid lines into 0. Appending a
  // condition on l.tipo works because the calls fragment ends inside its WHERE, so only pending
  // calls can set pidio_cuenta.
  return "COALESCE((SELECT SUM(monto_linea(dp.cantidad_base, dp.vendido_por, dp.precio_cobrado)) " + p.sin_cobrar +
         "), 0) AS falta_cobrar, (SELECT COUNT(*) " + p.sin_cobrar + ") AS renglones_sin_cobrar, (SELECT COUNT(*) " +
         p.por_entregar + ") AS falta_entregar, (SELECT COUNT(*) " + p.llamados +
         ") AS falta_atender, EXISTS (SELECT 1 " + p.llamados + " AND l.tipo = 'cobro') AS pidio_cuenta";
}

std::string sql_queda_por_cocinar() { return std::string(kQueda); }

std::string sql_cuentas_de_entrega() {
  return "(SELECT COALESCE(SUM(ne.cantidad_base), 0) FROM no_entregados_item ne WHERE ne.id_detalle = dp.id AND "
         "ne.fecha_deshace IS NULL) AS av, (SELECT COALESCE(SUM(r.cantidad_base), 0) FROM reintegros_item r WHERE "
         "r.id_detalle = dp.id) AS re, (SELECT COALESCE(SUM(r.cubre_aviso_base), 0) FROM reintegros_item r WHERE "
         "r.id_detalle = dp.id) AS cu, (SELECT COALESCE(SUM(n.cantidad_base), 0) FROM no_reintegrados_item n WHERE "
         "n.id_detalle = dp.id) AS nr";
}

std::string sql_linea_por_cocinar() { return debida(); }

std::string sql_linea_debida_por_cocina() { return "(" + debida() + " OR " + std::string(kLista) + ")"; }

std::string sql_estado_entrega() {
  // The order of the branches decides overlaps: a line still owed reads 'en_cocina' even if a dish
  // of it is ready, and a waiting dish wins over a delivered one. Without an ELSE, the remaining
  // lines give NULL.
  return "CASE WHEN " + debida() + " THEN 'en_cocina' WHEN " + std::string(kLista) +
         " THEN 'listo' WHEN EXISTS (SELECT 1 FROM platos_listos pl WHERE pl.id_detalle = dp.id AND pl.estado = "
         "'entregado') THEN 'entregado' END";
}

Res<bool> cerrar_sesion_si_completa(nucleo::ConexionBd& sesion, int64_t id_sesion) {
  static const std::string sql = [] {
    // The fragments refer to the row being updated by its table name. The EXISTS on pedidos is
    // essential: a session without orders would pass the conditions on its lines with nothing to
    // check.
    const SqlPendientes p = sql_pendientes_de_sesion("sesiones_mesa.id");
    return "UPDATE sesiones_mesa SET estado = 'cerrada', fecha_cierre = CURRENT_TIMESTAMP WHERE id = ? AND estado = "
           "'abierta' AND EXISTS (SELECT 1 FROM pedidos pe WHERE pe.id_sesion = sesiones_mesa.id) AND NOT EXISTS "
           "(SELECT 1 " +
           p.sin_cobrar + ") AND NOT EXISTS (SELECT 1 " + p.por_entregar + ") AND NOT EXISTS (SELECT 1 " + p.llamados +
           ")";
  }();
  nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(sesion));
  const ValorSql p[] = {ValorSql::entero(id_sesion)};
  const auto e = PROBAR(py::ejecutar_escritura(*c, sql, p));
  // A session already closed, or an id that matches no row, changes 0 rows and gives false, not an
  // error.
  return e.cambiadas == 1;
}

Res<int64_t> cerrar_mesas_vacias(nucleo::ConexionBd& sesion) {
  const auto configuracion = PROBAR(configuracion::leer_configuracion(sesion.conexion));
  // A setting of 10 gives "-10 minutes". The same bound value serves the probe and the update.
  const ValorSql modificador[] = {
      ValorSql::texto("-" + PROBAR(minutos_de(configuracion.celda("minutos_mesa_vacia"))) + " minutes")};
  const ValorSql hay = PROBAR(py::consultar_escalar(
      sesion.conexion,
      "SELECT 1 FROM sesiones_mesa s WHERE s.estado = 'abierta' AND s.fecha_apertura <= datetime('now', ?) AND NOT "
      "EXISTS (SELECT 1 FROM pedidos pe WHERE pe.id_sesion = s.id) LIMIT 1",
      modificador));
  if (hay.tipo() == ValorSql::Tipo::Null) return int64_t{0};
  nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(sesion));
  // The conditions are repeated in full because another connection may add an order between the
  // probe and the lock. The count can therefore be 0 even after the probe found a row.
  const auto e = PROBAR(py::ejecutar_escritura(
      *c,
      "UPDATE sesiones_mesa SET estado = 'cerrada', fecha_cierre = CURRENT_TIMESTAMP WHERE estado = 'abierta' AND "
      "fecha_apertura <= datetime('now', ?) AND NOT EXISTS (SELECT 1 FROM pedidos pe WHERE pe.id_sesion = "
      "sesiones_mesa.id)",
      modificador));
  return e.cambiadas;
}

}  // namespace caja::mesas
