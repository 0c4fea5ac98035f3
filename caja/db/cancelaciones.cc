/*
 * Carries a cancelled or undeliverable order line from the kitchen to the cash desk's settlement.
 * The kitchen marks a dish as sold out, takes a notice back or corrects its suggestion about the
 * ingredients; the desk marks cancellations as seen and reconciles them. Each operation runs in
 * one session. The writes that can race repeat their conditions inside the UPDATE and read the
 * number of changed rows to learn whether they won.
 */
#include "caja/db/cancelaciones.h"

#include "caja/configuracion/sesion.h"
#include "caja/db/tableros.h"
#include "caja/mesas/cancelaciones.h"
#include "caja/mesas/reintegro.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "nucleo/api.h"
#include "puro/cantidades.h"

namespace caja::db {

using configuracion::en_sesion;
using nucleo::ConexionBd;
using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using py::entero_o_nulo;
using py::texto_o_nulo;

namespace {

ErrorNegocio no_existe(int64_t id_detalle) {
  return ErrorNegocio::Valor("Línea " + std::to_string(id_detalle) + " no existe");
}
ErrorNegocio ya_resuelta() { return ErrorNegocio::Valor("La cancelación ya fue resuelta"); }

// The cancellation of the line is still open to the kitchen's answer and to
// the cash desk's reconciliation.
Res<FilaPy> cancelacion_abierta(const nucleo::Conexion& c, int64_t id_detalle, std::string_view columnas) {
  // The caller's columnas must include estado_linea and reconciliado, as both are read from the
  // row below. The text is pasted into the SQL, so it has to be a constant and not outside input.
  const ValorSql p[] = {ValorSql::entero(id_detalle)};
  auto fila = PROBAR(
      py::consultar_una_fila(c, "SELECT " + std::string(columnas) + " FROM detalle_pedido WHERE id = ?", p));
  if (!fila) return puro::falla(no_existe(id_detalle));
  // The state is checked first: a line that was never cancelled is told so, whatever its
  // reconciliado says.
  if (fila->celda("estado_linea") != ValorSql::texto("cancelado"))
    return puro::falla(ErrorNegocio::Valor("La línea no está cancelada"));
  if (nucleo::celda_verdadera(fila->celda("reconciliado"))) return puro::falla(ya_resuelta());
  return std::move(*fila);
}

// cancelacion_abierta, then `asignacion` ("col = ?" with `valor`, or a
// constant) under the write lock, with the same conditions repeated so a
// reconciliation that got there first is not overwritten. The line as read.
Res<FilaPy> cambiar_cancelacion_abierta(ConexionBd& s, int64_t id_detalle, std::string_view columnas,
                                        std::string_view asignacion, std::optional<ValorSql> valor) {
  // This read happens before the write lock and serves to give the precise refusal; the UPDATE
  // below is what decides.
  FilaPy linea = PROBAR(cancelacion_abierta(s.conexion, id_detalle, columnas));
  nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
  std::vector<ValorSql> p;
  // The value goes before the id because SET comes before WHERE. asignacion must hold one question
  // mark when valor is given and none otherwise.
  if (valor) p.push_back(std::move(*valor));
  p.push_back(ValorSql::entero(id_detalle));
  const std::string sql = "UPDATE detalle_pedido SET " + std::string(asignacion) +
                          " WHERE id = ? AND estado_linea = 'cancelado' AND reconciliado = 0";
  // The line was open a moment ago, so no changed row means that someone else resolved it in
  // between.
  if (PROBAR(py::ejecutar_escritura(*c, sql, p)).cambiadas == 0) return puro::falla(ya_resuelta());
  // The row as it was before the UPDATE: its reconciliado is still 0.
  return linea;
}

// Tells a refusal by the rules from a technical failure. marcar_agotado tries its second way just
// for the former.
bool es_de_negocio(const ErrorNegocio& e) {
  using C = ErrorNegocio::Clase;
  return e.clase == C::Valor || e.clase == C::CajaCerrada || e.clase == C::CuentaCambio ||
         e.clase == C::ReintegroRebota;
}

}  // namespace

Res<ValorRespuesta> marcar_agotado(const Ruta& ruta_bd, int64_t id_detalle, const mesas::Quien& quien,
                                   const puro::ValorPy* cantidad) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    const ValorSql pid[] = {ValorSql::entero(id_detalle)};
    const auto linea = PROBAR(py::consultar_una_fila(s.conexion,
                                                     "SELECT dp.id_producto, dp.vendido_por, p.nombre_plato FROM "
                                                     "detalle_pedido dp JOIN productos p ON p.id = dp.id_producto "
                                                     "WHERE dp.id = ?",
                                                     pid));
    // Checked before anything is written, and linea is used further down for the product and its
    // name.
    if (!linea) return puro::falla(no_existe(id_detalle));

    // First choice: cancel the line. When the rules refuse that, the second choice is a notice
    // that the item was not delivered.
    auto cancelada = mesas::anular_linea(s, id_detalle, "Agotado: no se puede preparar ahora", quien, quien);
    ValorRespuesta respuesta;
    if (cancelada) {
      respuesta = std::move(cancelada).valor();
    } else {
      // A technical failure ends the call here; trying the notice after it could hide the real
      // error.
      if (!es_de_negocio(cancelada.error())) return puro::falla(std::move(cancelada).error());
      auto aviso = PROBAR(mesas::reintegro::avisar_no_entregado(
          s, id_detalle, py::celda_a_str(linea->celda("vendido_por")), cantidad, quien));
      // No notice was possible either, so the caller gets the reason why the cancellation was
      // refused.
      if (!aviso) return puro::falla(std::move(cancelada).error());
      ValorRespuesta::Dict d{{"id_detalle", ValorRespuesta::entero(id_detalle)}};
      // The fields of the notice follow id_detalle, so this branch too ends in a dict, which the
      // two push_back calls at the end need.
      for (auto& e : *aviso->si_dict()) d.push_back(std::move(e));
      respuesta = ValorRespuesta::dict(std::move(d));
    }

    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    const ValorSql& id_producto = linea->celda("id_producto");
    const ValorSql& nombre = linea->celda("nombre_plato");
    const ValorSql pp[] = {id_producto};
    // Runs after either way, so the product is withdrawn from sale even when the line itself could
    // not be cancelled.
    PROBAR(py::ejecutar_escritura(*c, "UPDATE productos SET activo = 0 WHERE id = ?", pp));
    // The notice takes a copy of the dish's name as read at the start.
    const ValorSql pa[] = {id_producto, ValorSql::entero(id_detalle), nombre};
    PROBAR(py::ejecutar_escritura(
        *c, "INSERT INTO avisos_agotado (id_producto, id_detalle, nombre_plato) VALUES (?, ?, ?)", pa));
    respuesta.si_dict()->push_back({"id_producto", py::celda_a_valor_respuesta(id_producto)});
    respuesta.si_dict()->push_back({"nombre_plato", py::celda_a_valor_respuesta(nombre)});
    return respuesta;
  });
}

Res<ValorRespuesta> deshacer_aviso_no_entregado(const Ruta& ruta_bd, int64_t id_detalle, const mesas::Quien& quien) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    // Only while the newest open notice is not part of what refunds
    // covering a notice and decisions not to refund have settled.
    const std::pair<std::string, ValorSql> p[] = {
        {":uid", entero_o_nulo(quien.id_usuario)},
        {":rol", texto_o_nulo(quien.rol)},
        {":id", ValorSql::entero(id_detalle)},
    };
    auto e = py::ejecutar_con_nombres(
        *c,
        "UPDATE no_entregados_item SET id_usuario_deshace = :uid, rol_deshace = :rol, fecha_deshace = "
        "CURRENT_TIMESTAMP WHERE id = (SELECT MAX(a.id) FROM no_entregados_item a WHERE a.id_detalle = :id AND "
        "a.fecha_deshace IS NULL) AND fecha_deshace IS NULL AND cantidad_base <= (SELECT COALESCE(SUM(a.cantidad_base), "
        "0) FROM no_entregados_item a WHERE a.id_detalle = :id AND a.fecha_deshace IS NULL) - (SELECT "
        "COALESCE(SUM(r.cubre_aviso_base), 0) FROM reintegros_item r WHERE r.id_detalle = :id) - (SELECT "
        "COALESCE(SUM(n.cantidad_base), 0) FROM no_reintegrados_item n WHERE n.id_detalle = :id)",
        p);
    if (!e) return puro::falla(py::error_sql_a_negocio(std::move(e).error()));
    // This also covers a line without open notices or an unknown line: MAX over no rows is null,
    // and no id equals null.
    if (e->cambiadas == 0)
      return puro::falla(ErrorNegocio::Valor(
          "No hay un aviso de cocina sin resolver para deshacer en esa línea: si la caja ya lo resolvió, ya no se "
          "deshace desde cocina"));
    // Read on the same connection after the UPDATE, so the state returned already leaves out the
    // undone notice.
    ValorRespuesta estado = PROBAR(mesas::reintegro::estado_de_linea(*c, id_detalle));
    ValorRespuesta::Dict d{{"id_detalle", ValorRespuesta::entero(id_detalle)},
                           {"deshecho", ValorRespuesta::booleano(true)}};
    // id_detalle was put first by hand; skipping it here avoids a duplicate field.
    for (auto& entrada : *estado.si_dict())
      if (entrada.clave != "id_detalle") d.push_back(std::move(entrada));
    return ValorRespuesta::dict(std::move(d));
  });
}

Res<ValorRespuesta> corregir_sugerencia_cancelacion(const Ruta& ruta_bd, int64_t id_detalle, bool gasto_insumo) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    // Just the two columns the check needs, as the returned line is not used. reconciliado stays
    // 0, so the suggestion can be corrected again until the cash desk reconciles.
    PROBAR(cambiar_cancelacion_abierta(s, id_detalle, "estado_linea, reconciliado", "sugerencia_cocina_gasto = ?",
                                       ValorSql::entero(gasto_insumo ? 1 : 0)));
    return ValorRespuesta::dict({{"id_detalle", ValorRespuesta::entero(id_detalle)},
                                 {"gasto_insumo_sugerido", ValorRespuesta::booleano(gasto_insumo)}});
  });
}

Res<ValorRespuesta> reconciliar_cancelacion(const Ruta& ruta_bd, int64_t id_detalle, bool gasto_insumo) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    // Marking comes before the stock: of two simultaneous reconciliations the second fails here
    // and never reaches the return of ingredients, which would otherwise happen twice. All columns
    // are read because the return needs the order, the product and the amount.
    const FilaPy linea = PROBAR(cambiar_cancelacion_abierta(s, id_detalle, "*", "reconciliado = 1", std::nullopt));
    // When the ingredients were used up, the stock is left as it is and the action is reported as
    // "merma"; otherwise the line's amount goes back.
    if (!gasto_insumo) {
      const nucleo::inventario::LineaPedido devuelta{id_detalle, py::fila_entero(linea, "id_pedido"),
                                                     py::fila_entero(linea, "id_producto"),
                                                     py::fila_entero(linea, "cantidad_base")};
      PROBAR(nucleo::api::devolver_insumos(s, devuelta, "Devolucion cancelacion linea #" + std::to_string(id_detalle),
                                           std::nullopt));
    }
    return ValorRespuesta::dict({{"id_detalle", ValorRespuesta::entero(id_detalle)},
                                 {"accion", ValorRespuesta::texto(gasto_insumo ? "merma" : "stock_devuelto")}});
  });
}

Res<ValorRespuesta> marcar_cancelacion_vista(const Ruta& ruta_bd, const mesas::Quien& quien, int64_t id_detalle) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    const ValorSql id = ValorSql::entero(id_detalle);
    const ValorSql p[] = {entero_o_nulo(quien.id_usuario), texto_o_nulo(quien.rol), id};
    // The condition on cancelacion_vista_en keeps the first viewer: a later call changes neither
    // the time nor the user.
    const auto e = PROBAR(py::ejecutar_escritura(*c,
                                                 "UPDATE detalle_pedido SET cancelacion_vista_en = CURRENT_TIMESTAMP, "
                                                 "id_usuario_vio_cancelacion = ?, rol_vio_cancelacion = ? WHERE id = ? "
                                                 "AND estado_linea = 'cancelado' AND cancelacion_vista_en IS NULL",
                                                 p));
    // No changed row has three possible reasons. An unknown line and one that is not cancelled are
    // errors; one already seen is a success, answered with "nuevo" false.
    if (e.cambiadas == 0) {
      const ValorSql pid[] = {id};
      const auto fila = PROBAR(py::consultar_una_fila(*c, "SELECT estado_linea FROM detalle_pedido WHERE id = ?", pid));
      if (!fila) return puro::falla(no_existe(id_detalle));
      if (fila->celda("estado_linea") != ValorSql::texto("cancelado"))
        return puro::falla(ErrorNegocio::Valor("La línea no está cancelada"));
    }
    return ValorRespuesta::dict({{"id_detalle", ValorRespuesta::entero(id_detalle)},
                                 {"visto", ValorRespuesta::booleano(true)},
                                 {"nuevo", ValorRespuesta::booleano(e.cambiadas != 0)}});
  });
}

Res<std::vector<FilaPy>> cancelaciones_sin_reconciliar(const Ruta& ruta_bd) {
  // Built once, on the first call, and shared by later ones; being static, it can be used in the
  // lambda without a capture. The LEFT JOINs keep lines without a diner or a sales channel, and a
  // null se_prepara counts as 1, so such a product is shown as going to the kitchen.
  static const std::string sql =
      "SELECT dp.id AS id_detalle, s.mesa, c.etiqueta AS comensal, s.tipo, " + std::string(sql_columna_numero_cuenta()) +
      ", cv.nombre AS canal_del_titulo, p.nombre_plato, " +
      puro::cantidades::sql_cantidad_en_unidad("dp.cantidad_base", "dp.vendido_por") +
      " AS cantidad, dp.notas, dp.estado_previo_cancelacion, dp.sugerencia_cocina_gasto, COALESCE(p.se_prepara, 1) = "
      "1 AS va_a_cocina FROM detalle_pedido dp JOIN pedidos pe ON pe.id = dp.id_pedido JOIN sesiones_mesa s ON s.id = "
      "pe.id_sesion JOIN productos p ON p.id = dp.id_producto LEFT JOIN comensales c ON c.id = dp.id_comensal LEFT "
      "JOIN canales_venta cv ON cv.id = s.id_canal WHERE dp.estado_linea = 'cancelado' AND dp.reconciliado = 0 ORDER "
      "BY dp.id";
  return en_sesion(ruta_bd, [](ConexionBd& s) { return py::consultar_todas_las_filas(s.conexion, sql, {}); });
}

}  // namespace caja::db
