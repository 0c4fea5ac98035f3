/*
 * Cancels an order line and settles what hangs from it, all on the caller's write transaction. The
 * line is read before the write begins, for an exact error and for its old notes; the UPDATE then
 * repeats the conditions, so a line that changed in between is refused instead of overwritten.
 * Only after that UPDATE has hit its row are the dishes, requests, rush requests and session
 * touched. Listing rows get the same write-off suggestion through the same cocina function.
 */
#include "caja/mesas/cancelaciones.h"

#include <algorithm>

#include "caja/configuracion/sesion.h"
#include "caja/mesas/cocina.h"
#include "caja/mesas/pendientes.h"
#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "puro/pyrepr.h"

namespace caja::mesas {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using py::entero_o_nulo;
using py::texto_o_nulo;

namespace {

// SQLite evaluates the right-hand sides against the row as it was, so estado_previo_cancelacion
// receives the old estado_linea although that column is set first. id_turno_cancela is the open
// cash shift with the lowest id, NULL when there is none; ultimo_turno_al_cancelar is 0 when no
// shift exists.
constexpr std::string_view kCancelar =
    "UPDATE detalle_pedido SET estado_linea = 'cancelado', reconciliado = 0, id_turno_cancela = (SELECT t.id FROM "
    "turnos_caja t JOIN cuentas_financieras c ON c.id = t.id_cuenta WHERE t.estado = 'abierto' AND c.tipo = "
    "'efectivo' ORDER BY t.id LIMIT 1), ultimo_turno_al_cancelar = (SELECT COALESCE(MAX(id), 0) FROM turnos_caja), "
    "fecha_cancela = CURRENT_TIMESTAMP, id_usuario_cancela = ?, rol_cancela = ?, estado_previo_cancelacion = "
    "estado_linea, notas = ? WHERE id = ? AND estado_pago = 'pendiente' AND estado_linea != 'cancelado'";

// Why the line (estado_pago, estado_linea) cannot be cancelled, if it cannot.
std::optional<std::string> rechazo(const FilaPy& linea) {
  // Paid is tested first, so a line that is both paid and cancelled is reported as paid.
  if (linea.celda("estado_pago") == ValorSql::texto("pagado"))
    return std::string("No se puede cancelar una línea ya pagada");
  if (linea.celda("estado_linea") == ValorSql::texto("cancelado"))
    return std::string("La línea ya estaba cancelada");
  return std::nullopt;
}

// Notes "sin sal" and reason "se quemó" give "sin sal | CANCELADO: se quemó". NULL notes count as
// empty text, so without a reason a NULL is written back as ''.
std::string notas_con_motivo(const ValorSql& notas, std::string_view motivo) {
  std::string r = nucleo::celda_verdadera(notas) ? py::celda_a_str(notas) : std::string();
  if (motivo.empty()) return r;
  if (!r.empty()) r += " | ";
  r += "CANCELADO: ";
  r += motivo;
  return r;
}

}  // namespace

Res<ValorRespuesta> anular_linea(nucleo::ConexionBd& sesion, int64_t id_detalle, std::string_view motivo,
                                 const Quien& cancela, const Quien& resuelve) {
  const ValorSql id = ValorSql::entero(id_detalle);
  const ValorSql pid[] = {id};
  const auto leida =
      PROBAR(py::consultar_una_fila(sesion.conexion, "SELECT * FROM detalle_pedido WHERE id = ?", pid));
  if (!leida) return puro::falla(ErrorNegocio::Valor("Línea de pedido " + std::to_string(id_detalle) + " no existe"));
  if (auto r = rechazo(*leida)) return puro::falla(ErrorNegocio::Valor(std::move(*r)));

  // Lines refused above return before the write transaction is asked for.
  nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(sesion));
  // Same order as the placeholders of kCancelar: user, role, notes, line.
  const ValorSql pc[] = {entero_o_nulo(cancela.id_usuario), texto_o_nulo(cancela.rol),
                         ValorSql::texto(notas_con_motivo(leida->celda("notas"), motivo)), id};
  if (PROBAR(py::ejecutar_escritura(*c, kCancelar, pc)).cambiadas == 0) {
    // Paid or cancelled by someone else between the read and the lock.
    const FilaPy ahora =
        PROBAR(py::consultar_una_fila(*c, "SELECT estado_pago, estado_linea FROM detalle_pedido WHERE id = ?", pid))
            .value_or(FilaPy{});
    // The row is read again so that the loser of a race gets the same message as someone who
    // arrives late.
    if (auto r = rechazo(ahora)) return puro::falla(ErrorNegocio::Valor(std::move(*r)));
    return puro::falla(ErrorNegocio::Valor("La línea cambió mientras se cancelaba. Actualizá y volvé a intentar."));
  }

  // Both updates below take user, role and line in this order. They touch only 'pendiente' rows,
  // so a delivered dish or a rejected request keeps its own outcome.
  const ValorSql pr[] = {entero_o_nulo(resuelve.id_usuario), texto_o_nulo(resuelve.rol), id};
  PROBAR(py::ejecutar_escritura(*c,
                                "UPDATE platos_listos SET estado = 'deshecho', fecha_resolucion = CURRENT_TIMESTAMP, "
                                "id_usuario_resuelve = ?, rol_resuelve = ? WHERE id_detalle = ? AND estado = "
                                "'pendiente'",
                                pr));
  PROBAR(py::ejecutar_escritura(*c,
                                "UPDATE solicitudes_cancelacion SET estado = 'aprobada', id_usuario_resuelve = ?, "
                                "rol_resuelve = ?, fecha_resolucion = CURRENT_TIMESTAMP WHERE id_detalle = ? AND "
                                "estado = 'pendiente'",
                                pr));
  // The row the suggestion is read from: the kitchen has not answered yet.
  const FilaPy cancelada =
      PROBAR(py::consultar_una_fila(*c,
                                    "SELECT NULL AS sugerencia_cocina_gasto, dp.estado_previo_cancelacion, "
                                    "COALESCE(p.se_prepara, 1) = 1 AS va_a_cocina FROM detalle_pedido dp JOIN "
                                    "productos p ON p.id = dp.id_producto WHERE dp.id = ?",
                                    pid))
          .value_or(FilaPy{});
  PROBAR(cocina::cerrar_apuros_de_linea(sesion, id_detalle));
  // Has to follow the cancelling UPDATE: before it, this line would still count as pending and
  // hold the session open.
  PROBAR(cerrar_sesion_si_completa(sesion, PROBAR(sesion_de_linea(*c, id_detalle))));

  ValorRespuesta::Dict d;
  d.push_back({"id_detalle", ValorRespuesta::entero(id_detalle)});
  d.push_back({"estado", ValorRespuesta::texto("cancelado")});
  d.push_back({"reconciliado", ValorRespuesta::booleano(false)});
  // Read back from the column the UPDATE filled, so it is the state before the cancellation, such
  // as "en_preparacion".
  d.push_back({"estado_previo", py::celda_a_valor_respuesta(cancelada.celda("estado_previo_cancelacion"))});
  // A product with NULL se_prepara counts as one the kitchen prepares.
  d.push_back({"gasto_insumo_sugerido", ValorRespuesta::booleano(cocina::sugerir_gasto_insumo(cancelada))});
  return ValorRespuesta::dict(std::move(d));
}

Res<ValorRespuesta> cancelar_linea(const std::filesystem::path& ruta_bd, int64_t id_detalle,
                                   const puro::ValorPy& motivo, const Quien& quien) {
  // A reason whose str() cannot be written counts as none.
  const std::string texto = py::valor_py_verdadero(motivo) ? puro::pyrepr::str_valor(motivo).valor_o("") : "";
  return configuracion::en_sesion(
      ruta_bd, [&](nucleo::ConexionBd& s) { return anular_linea(s, id_detalle, texto, quien, quien); });
}

ValorRespuesta fila_cancelacion(FilaPy fila) {
  // Taken before va_a_cocina is erased, because the suggestion is worked out from the whole row.
  const bool sugerido = cocina::sugerir_gasto_insumo(fila);
  auto& e = fila.entradas;
  if (auto va = std::find_if(e.begin(), e.end(), [](const auto& p) { return p.first == "va_a_cocina"; });
      va != e.end())
    e.erase(va);
  ValorRespuesta v = py::fila_a_valor_respuesta(std::move(fila));
  v.si_dict()->push_back({"gasto_insumo_sugerido", ValorRespuesta::booleano(sugerido)});
  return v;
}

}  // namespace caja::mesas
