/*
 * Records a proposal to cancel an order line and later settles it, both as writes on
 * solicitudes_cancelacion inside a session run by en_sesion. Each function puts its state
 * condition in the WHERE of its own write, looks at how many rows changed, and uses a read to word
 * the refusal. A proposal starts as 'pendiente' and is settled as 'aprobada' or 'rechazada'. An
 * approval goes on to anular_linea on the same session, so the answer and the cancellation stand
 * or fall together.
 */
#include "caja/mesas/solicitudes.h"

#include "caja/configuracion/sesion.h"
#include "caja/mesas/cancelaciones.h"
#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"

namespace caja::mesas {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

Res<ValorRespuesta> proponer_cancelacion_de_linea(const std::filesystem::path& ruta_bd, int64_t id_detalle,
                                                  const Quien& quien, const puro::ValorPy& motivo) {
  // This check and the ones on the reason come before the session opens, so a malformed request
  // never starts a write.
  if (!quien.id_usuario || *quien.id_usuario == 0)
    return puro::falla(ErrorNegocio::Valor("Se requiere un mozo identificado para proponer una cancelación"));
  // The column is NOT NULL TEXT: a null, a list or an object cannot be kept.
  if (motivo.es(puro::ValorPy::Tipo::None) || motivo.es(puro::ValorPy::Tipo::List) ||
      motivo.es(puro::ValorPy::Tipo::Dict))
    return puro::falla(ErrorNegocio::Valor("El motivo tiene que ser texto"));
  const ValorSql razon = PROBAR(py::valor_py_a_parametro(motivo));

  return configuracion::en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) -> Res<ValorRespuesta> {
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    const ValorSql id = ValorSql::entero(id_detalle);
    const ValorSql pi[] = {ValorSql::entero(*quien.id_usuario), razon, py::texto_o_nulo(quien.rol), id};
    // The SELECT yields the line only while it is neither cancelled nor paid, so check and insert
    // are a single statement. The values in pi follow the placeholders, with the line's id last.
    // The result is taken without PROBAR because a failure still has to be interpreted below.
    auto hecho = nucleo::ejecutar_sentencia(
        *c,
        "INSERT INTO solicitudes_cancelacion (id_detalle, id_usuario, motivo, rol) SELECT id, ?, ?, ? FROM "
        "detalle_pedido WHERE id = ? AND estado_linea != 'cancelado' AND estado_pago = 'pendiente'",
        pi);
    const ValorSql pid[] = {id};
    if (!hecho) {
      // A constraint can fail for other reasons than a waiting proposal, so the pending row is
      // looked up before blaming it; if there is none, the SQL error is translated instead.
      if (nucleo::es_restriccion(hecho.error()) &&
          PROBAR(py::consultar_escalar(
                     *c, "SELECT 1 FROM solicitudes_cancelacion WHERE id_detalle = ? AND estado = 'pendiente'", pid))
              .si_entero())
        return puro::falla(ErrorNegocio::Valor("Ya hay una propuesta de cancelación pendiente para esta línea"));
      return puro::falla(py::error_sql_a_negocio(std::move(hecho).error()));
    }
    // No error and no row inserted means the WHERE turned the line down. The tests go from missing
    // to cancelled to paid, so a line that is both cancelled and paid is reported as cancelled.
    if (hecho->cambiadas == 0) {
      const auto linea = PROBAR(
          py::consultar_una_fila(*c, "SELECT estado_linea, estado_pago FROM detalle_pedido WHERE id = ?", pid));
      if (!linea)
        return puro::falla(ErrorNegocio::Valor("Línea de pedido " + std::to_string(id_detalle) + " no existe"));
      if (linea->celda("estado_linea") == ValorSql::texto("cancelado"))
        return puro::falla(ErrorNegocio::Valor("La línea ya está cancelada"));
      return puro::falla(ErrorNegocio::Valor("No se puede proponer cancelar una línea ya pagada"));
    }
    return ValorRespuesta::dict({{"id_solicitud", ValorRespuesta::entero(hecho->ultimo_id)},
                                 {"id_detalle", ValorRespuesta::entero(id_detalle)},
                                 {"estado", ValorRespuesta::texto("pendiente")}});
  });
}

Res<ValorRespuesta> resolver_solicitud_cancelacion(const std::filesystem::path& ruta_bd, int64_t id_solicitud,
                                                   bool aprobar, const Quien& quien) {
  return configuracion::en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) -> Res<ValorRespuesta> {
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    const char* estado = aprobar ? "aprobada" : "rechazada";
    const ValorSql id = ValorSql::entero(id_solicitud);
    const ValorSql pu[] = {ValorSql::texto(estado), py::entero_o_nulo(quien.id_usuario), py::texto_o_nulo(quien.rol),
                           id};
    // The condition on 'pendiente' lets only the first answer through: a second one changes no row
    // and leaves the recorded resolver and date as they were.
    const auto cambio = PROBAR(py::ejecutar_escritura(
        *c,
        "UPDATE solicitudes_cancelacion SET estado = ?, id_usuario_resuelve = ?, rol_resuelve = ?, fecha_resolucion "
        "= CURRENT_TIMESTAMP WHERE id = ? AND estado = 'pendiente'",
        pu));
    const ValorSql pid[] = {id};
    // A missing row and a settled one both change 0 rows, and this read tells them apart. For a
    // settled one, estado still holds the earlier answer, for example 'rechazada' when somebody
    // now tries to approve.
    const auto fila = PROBAR(
        py::consultar_una_fila(*c, "SELECT id_detalle, motivo, estado FROM solicitudes_cancelacion WHERE id = ?", pid));
    if (!fila) return puro::falla(ErrorNegocio::Valor("Solicitud " + std::to_string(id_solicitud) + " no existe"));
    if (cambio.cambiadas == 0)
      return puro::falla(
          ErrorNegocio::Valor("La solicitud ya fue resuelta (" + py::celda_a_str(fila->celda("estado")) + ")"));

    ValorRespuesta::Dict d{{"id_solicitud", ValorRespuesta::entero(id_solicitud)},
                           {"estado", ValorRespuesta::texto(estado)}};
    // A rejection ends here and leaves the order line untouched.
    if (!aprobar) return ValorRespuesta::dict(std::move(d));

    const int64_t* id_detalle = fila->celda("id_detalle").si_entero();
    const int64_t linea = id_detalle ? *id_detalle : 0;
    const ValorSql& motivo = fila->celda("motivo");
    const std::string razon = nucleo::celda_verdadera(motivo) ? py::celda_a_str(motivo) : std::string();
    // Runs on the session that already carries the update above, so a failure returned from here
    // takes that update back too.
    auto anulada = anular_linea(s, linea, razon, Quien{}, quien);
    if (!anulada) {
      using C = ErrorNegocio::Clase;
      const C clase = anulada.error().clase;
      const bool de_negocio = clase == C::Valor || clase == C::CajaCerrada || clase == C::CuentaCambio ||
                              clase == C::ReintegroRebota;
      const ValorSql pl[] = {ValorSql::entero(linea)};
      // Only the four business classes get a second look at the line; for other errors the query
      // is not even run. If the line turns out to be cancelled already, the approval has what it
      // wanted and anulada is replaced by a success, which the code below handles like a normal
      // one.
      if (!de_negocio ||
          PROBAR(py::consultar_escalar(*c, "SELECT estado_linea FROM detalle_pedido WHERE id = ?", pl)) !=
              ValorSql::texto("cancelado"))
        return puro::falla(std::move(anulada).error());
      anulada = ValorRespuesta::dict({{"id_detalle", ValorRespuesta::entero(linea)},
                                      {"estado", ValorRespuesta::texto("cancelado")},
                                      {"ya_estaba", ValorRespuesta::booleano(true)}});
    }
    d.push_back({"cancelacion", std::move(anulada).valor()});
    return ValorRespuesta::dict(std::move(d));
  });
}

}  // namespace caja::mesas
