/*
 * Records what the cash desk decides about paid lines: refund them, settle the kitchen's notice
 * without refund, and later say whether refunded goods went back to stock. The first two check the
 * key and the reason before opening a session, then take the write lock, answer a repeated key
 * from the stored row, and otherwise work from the totals that leer_linea computes. They share one
 * measure of what is still open, so either of them uses up the kitchen's notice. A refund starts
 * with no stock outcome, and resolver_reintegro fills it in once.
 */
#include "caja/mesas/reintegros.h"

#include <algorithm>

#include "caja/configuracion/sesion.h"
#include "caja/contabilidad/movimientos.h"
#include "caja/mesas/pendientes.h"
#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "nucleo/a_negocio.h"
#include "nucleo/api.h"
#include "nucleo/cantidades.h"
#include "puro/pytexto.h"

namespace caja::mesas::reintegro {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using puro::ValorPy;

namespace {

// Both limits are counted in characters, not bytes. The reason's limit is also the length the cash
// movement's text is cut to, and its error message spells out 200, so the two have to change
// together.
constexpr size_t kMaxClave = 100;
constexpr size_t kMaxMotivo = 200;
// What a refund answering a kitchen notice says when the cashier wrote no reason.
constexpr std::string_view kMotivoDelAviso = "Cocina avisó que no se puede entregar";

using nucleo::valor;

// A key that is not text, is blank or is too long gets the same refusal. Length is measured before
// trimming, so 100 characters plus a space is refused. The trimmed key is what gets stored and
// looked up, which makes " a1 " and "a1" the same operation.
Res<std::string> clave_de_operacion(const ValorPy& clave) {
  const std::string* k = clave.como_str();
  if (!k || puro::pytexto::contar_caracteres(*k) > kMaxClave || puro::pytexto::strip(*k).empty())
    return puro::falla(valor("Falta la clave de la operación (idempotency_key)"));
  return std::string(puro::pytexto::strip(*k));
}

// The trimmed reason; none for a missing, null or blank one.
Res<std::optional<std::string>> motivo_de(const ValorPy* motivo) {
  if (!motivo || motivo->es(ValorPy::Tipo::None)) return std::optional<std::string>();
  const std::string* t = motivo->como_str();
  if (!t) return puro::falla(valor("El motivo tiene que ser texto"));
  // Here the limit applies after trimming, unlike the key's: 200 characters with spaces around
  // them pass. A blank reason counts as none, so callers that need one refuse it instead of
  // storing an empty text.
  const std::string_view recortado = puro::pytexto::strip(*t);
  if (puro::pytexto::contar_caracteres(recortado) > kMaxMotivo)
    return puro::falla(valor("El motivo es demasiado largo (máximo 200 caracteres)"));
  if (recortado.empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::string(recortado));
}

// A cell that is not an integer, such as a null total, counts as 0, so the sums and differences
// below need no null checks.
int64_t suma(const FilaPy& f, std::string_view columna) {
  const int64_t* n = f.celda(columna).si_entero();
  return n ? *n : 0;
}

// The line with its product's name and what its notices, refunds and
// settlements add up to (av, re, cu, nr).
Res<std::optional<FilaPy>> leer_linea(const nucleo::Conexion& c, int64_t id_detalle) {
  // The text is built once, on the first call, and reused. The LEFT JOIN keeps a line whose
  // product row is gone; its nombre_plato is then null.
  static const std::string sql =
      "SELECT dp.id, dp.id_pedido, dp.id_producto, dp.estado_pago, dp.estado_linea, dp.vendido_por, dp.cantidad_base, "
      "dp.precio_cobrado, p.nombre_plato, " +
      sql_cuentas_de_entrega() + " FROM detalle_pedido dp LEFT JOIN productos p ON p.id = dp.id_producto WHERE dp.id = ?";
  const ValorSql p[] = {ValorSql::entero(id_detalle)};
  return py::consultar_una_fila(c, sql, p);
}

// What the kitchen reported and the cash desk has not decided yet.
int64_t avisado_sin_resolver(const FilaPy& linea) {
  // Subtracts what refunds cover (cu), not what they refund (re): a refund of 1500 that covers
  // 1000 settles only 1000. With 2000 reported, 1000 covered and 1000 settled nothing is open.
  // More settled than reported would go negative, so it stops at 0.
  return std::max<int64_t>(suma(linea, "av") - suma(linea, "cu") - suma(linea, "nr"), 0);
}

// Only shifts on a cash account count, because refunds are paid from the drawer. If several are
// open the lowest id is used, so the choice is the same on each call; none open gives an empty
// optional.
Res<std::optional<int64_t>> turno_abierto(const nucleo::Conexion& c) {
  const ValorSql id = PROBAR(py::consultar_escalar(
      c,
      "SELECT t.id FROM turnos_caja t JOIN cuentas_financieras c ON c.id = t.id_cuenta WHERE t.estado = 'abierto' AND "
      "c.tipo = 'efectivo' ORDER BY t.id LIMIT 1",
      {}));
  if (const int64_t* n = id.si_entero()) return std::optional<int64_t>(*n);
  return std::optional<int64_t>();
}

// Turns a stored integer into the line's own unit for the answer: 1500 of a line sold by the unit
// becomes 1.5, and 500000 of one sold by kg becomes 0.5.
Res<ValorRespuesta> en_unidad(int64_t base, std::string_view unidad) {
  return ValorRespuesta::calculado(PROBAR(py::cantidad_base_en_unidad(base, unidad)));
}

// The quantity with its unit, as text for the refusals shown to the cashier. The conversion has
// its own error type, so it is wrapped to fit Res.
Res<std::string> con_unidad(int64_t base, std::string_view unidad) {
  auto t = nucleo::cantidad_con_unidad_texto(puro::Entero(base), unidad);
  if (!t) return puro::falla(ErrorNegocio(std::move(t).error()));
  return std::move(*t);
}

// A refund or settlement row as its answer: the stored quantities in the
// line's unit and the line's refund state after it.
Res<ValorRespuesta> respuesta(nucleo::ConexionBd& s, const FilaPy& fila, std::string_view clave_id, bool reintegro,
                              bool reenviado) {
  // The flag reintegro has to match the table the row came from: cubre_aviso_base, monto and
  // id_movimiento_caja are read only for refunds, id_turno_caja only for settlements. The unit is
  // not in either row, so it is fetched from the line.
  const int64_t id_detalle = py::fila_entero(fila, "id_detalle");
  const ValorSql pl[] = {ValorSql::entero(id_detalle)};
  const std::string unidad =
      py::celda_a_str(PROBAR(py::consultar_escalar(s.conexion, "SELECT vendido_por FROM detalle_pedido WHERE id = ?", pl)));
  ValorRespuesta::Dict d;
  d.push_back({std::string(clave_id), py::celda_a_valor_respuesta(fila.celda("id"))});
  d.push_back({"id_detalle", ValorRespuesta::entero(id_detalle)});
  d.push_back({"cantidad", PROBAR(en_unidad(py::fila_entero(fila, "cantidad_base"), unidad))});
  if (reintegro) {
    d.push_back({"cubre_aviso", PROBAR(en_unidad(py::fila_entero(fila, "cubre_aviso_base"), unidad))});
    d.push_back({"monto", py::celda_a_valor_respuesta(fila.celda("monto"))});
    d.push_back({"id_movimiento_caja", py::celda_a_valor_respuesta(fila.celda("id_movimiento_caja"))});
  }
  d.push_back({"motivo", py::celda_a_valor_respuesta(fila.celda("motivo"))});
  if (!reintegro) d.push_back({"id_turno_caja", py::celda_a_valor_respuesta(fila.celda("id_turno_caja"))});
  d.push_back({"reenviado", ValorRespuesta::booleano(reenviado)});
  // Read on the same connection, so it already includes the row just written. For a resent
  // operation it gives the line's state now, which may differ from the one in the first answer.
  d.push_back({"linea", PROBAR(estado_de_linea(s.conexion, id_detalle))});
  return ValorRespuesta::dict(std::move(d));
}

// Keys are looked up within one table, so a refund and a settlement may carry the same key without
// being taken for each other. A table name cannot be a bound parameter, so it is joined into the
// SQL; callers here pass literals.
Res<std::optional<FilaPy>> ya_escrito(const nucleo::Conexion& c, std::string_view tabla, const std::string& clave) {
  const ValorSql p[] = {ValorSql::texto(clave)};
  return py::consultar_una_fila(c, "SELECT * FROM " + std::string(tabla) + " WHERE idempotency_key = ?", p);
}

// Reading the row back lets a new operation and a resent one build their answer from the same
// stored columns. Not finding it right after the insert is an internal error, not something the
// cashier can correct.
Res<FilaPy> fila_por_id(const nucleo::Conexion& c, std::string_view tabla, int64_t id) {
  const ValorSql p[] = {ValorSql::entero(id)};
  auto f = PROBAR(py::consultar_una_fila(c, "SELECT * FROM " + std::string(tabla) + " WHERE id = ?", p));
  if (!f) return puro::falla(ErrorNegocio::Interno("la fila recién escrita no se encontró"));
  return std::move(*f);
}

}  // namespace

// Pays back part or all of a paid line. The cashier may refund without a notice if a reason is
// given, and may refund more than was reported, up to what the line has left. The business
// refusals below all come before the cash movement is booked.
Res<ValorRespuesta> reintegrar_item(const std::filesystem::path& ruta_bd, int64_t id_detalle, const ValorPy& cantidad,
                                    const ValorPy* motivo, const ValorPy& idempotency_key, const Quien& quien) {
  const std::string clave = PROBAR(clave_de_operacion(idempotency_key));
  const std::optional<std::string> razon = PROBAR(motivo_de(motivo));

  return configuracion::en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) -> Res<ValorRespuesta> {
    // Everything is read under the write lock: two refunds of one line
    // cannot both take what is left of it.
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    // Looked up before the line is checked. After a full refund, a resend of the same key would
    // otherwise be told that the line was already refunded, instead of getting the refund it made.
    if (auto antes = PROBAR(ya_escrito(*c, "reintegros_item", clave)))
      return respuesta(s, *antes, "id_reintegro", true, true);

    const auto leida = PROBAR(leer_linea(*c, id_detalle));
    if (!leida) return puro::falla(valor("La línea no existe"));
    const FilaPy& linea = *leida;
    if (linea.celda("estado_pago") != ValorSql::texto("pagado"))
      return puro::falla(valor("Sólo se reintegra un ítem ya cobrado. Si todavía no se cobró, se cancela la línea."));
    const std::string unidad = py::celda_a_str(linea.celda("vendido_por"));
    const int64_t pedida = PROBAR(cantidad_de_linea_a_base(cantidad, unidad, "La cantidad a reintegrar"));
    const int64_t avisado = avisado_sin_resolver(linea);
    if (avisado == 0 && !razon)
      return puro::falla(valor("Cocina no avisó nada sobre esa línea: para reintegrar sin aviso, escribí el motivo."));
    const int64_t ya = suma(linea, "re");
    // What is left depends on earlier refunds, not on notices: 1500000 charged less 1000000
    // refunded leaves 500000, half a kilo. Nothing left gets its own message, ahead of the one
    // that names the remaining quantity.
    const int64_t queda = std::max<int64_t>(suma(linea, "cantidad_base") - ya, 0);
    if (queda == 0) return puro::falla(valor("Esa línea ya se reintegró entera"));
    if (pedida > queda)
      return puro::falla(
          valor("De esa línea queda " + PROBAR(con_unidad(queda, unidad)) + " por reintegrar: no se reintegra más que eso"));
    const auto turno = PROBAR(turno_abierto(*c));
    if (!turno)
      return puro::falla(ErrorNegocio::CajaCerrada("No hay caja abierta: abrí la caja para reintegrar. No se reintegró nada."));

    // The amount is asked for a stretch of the line, from what was refunded before to what will be
    // refunded after. For a second unit out of three the stretch is 1000 to 2000, not 0 to 1000.
    const ValorSql pm[] = {ValorSql::entero(ya), ValorSql::entero(ya + pedida), linea.celda("vendido_por"),
                           linea.celda("precio_cobrado")};
    const ValorSql monto = PROBAR(py::consultar_escalar(*c, "SELECT monto_tramo_reintegro(?, ?, ?, ?)", pm));
    const int64_t* m = monto.si_entero();
    // A very small quantity can be worth no money at all. Stopping here keeps a zero movement out
    // of the drawer and a zero refund out of the line's history.
    if (!m || *m <= 0) return puro::falla(valor("Esa cantidad no llega a un guaraní: no hay nada que reintegrar"));

    // Only the part that answers the notice settles it. Refunding 1500 with 1000 reported covers
    // 1000; refunding 1000 with 2000 reported covers 1000 and leaves 1000 open; with no notice it
    // covers 0.
    const int64_t cubre = std::min(pedida, avisado);
    // The default text is reached only when a notice is open, since a refund with neither notice
    // nor reason was refused above.
    const std::string texto = razon.value_or(std::string(kMotivoDelAviso));
    // The drawer's reason names the dish; it is cut to what a movement holds.
    const std::string prefijo = "Reintegro por ítem no entregado: ";
    // The dish goes before the reason, so when the text is too long the end of the reason is lost
    // first. The refund's own row keeps the reason uncut.
    const std::string detalle = py::celda_a_str(linea.celda("nombre_plato")) + " (" + texto + ")";
    const std::string motivo_caja(
        puro::pytexto::prefijo_caracteres(prefijo + detalle, kMaxMotivo));
    contabilidad::PedidoMovimiento pedido{ValorPy::Int(*m), ValorPy::Str(motivo_caja), quien.id_usuario, quien.rol,
                                          *turno, std::nullopt, std::nullopt, ValorPy::None()};
    // Booked before the refund is inserted because the refund's row stores the movement's id,
    // which links the money to the line.
    const auto movimiento = PROBAR(contabilidad::registrar_movimiento_caja(s, "reintegro", pedido));

    // The kitchen's word on the goods of the notice this refund answers.
    ValorSql sugerencia = ValorSql::nulo();
    if (cubre > 0) {
      const ValorSql pa[] = {ValorSql::entero(id_detalle)};
      // If several notices stand, the newest that was not withdrawn gives its suggestion. A refund
      // that covers no notice keeps a null one, as the kitchen said nothing about those goods.
      sugerencia = PROBAR(py::consultar_escalar(*c,
                                                "SELECT sugerencia_cocina FROM no_entregados_item WHERE id_detalle = ? "
                                                "AND fecha_deshace IS NULL ORDER BY id DESC LIMIT 1",
                                                pa));
    }
    // The values are bound by position, so their order must follow the column list of the INSERT
    // below.
    const ValorSql pi[] = {ValorSql::entero(id_detalle),
                           ValorSql::entero(pedida),
                           ValorSql::entero(cubre),
                           ValorSql::entero(*m),
                           ValorSql::texto(texto),
                           ValorSql::texto(clave),
                           movimiento.fila.celda("id"),
                           sugerencia,
                           py::entero_o_nulo(quien.id_usuario),
                           py::texto_o_nulo(quien.rol)};
    const auto hecho = PROBAR(py::ejecutar_escritura(
        *c,
        "INSERT INTO reintegros_item (id_detalle, cantidad_base, cubre_aviso_base, monto, motivo, idempotency_key, "
        "id_movimiento_caja, sugerencia_cocina, id_usuario, rol) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        pi));
    FilaPy fila = PROBAR(fila_por_id(*c, "reintegros_item", hecho.ultimo_id));
    ValorRespuesta r = PROBAR(respuesta(s, fila, "id_reintegro", true, false));
    // Added only to a new refund, from the shift found above: the INSERT does not store it in the
    // refund's row, so a resent answer comes without this entry.
    r.si_dict()->push_back({"id_turno_caja", ValorRespuesta::entero(*turno)});
    return r;
  });
}

// Closes all or part of a notice without returning money, so no cash movement is booked. Unlike a
// refund it has no default reason: the cashier must write one even though the kitchen gave notice.
Res<ValorRespuesta> no_reintegrar_item(const std::filesystem::path& ruta_bd, int64_t id_detalle,
                                       const ValorPy* cantidad, const ValorPy* motivo, const ValorPy& idempotency_key,
                                       const Quien& quien) {
  const std::string clave = PROBAR(clave_de_operacion(idempotency_key));
  const std::optional<std::string> razon = PROBAR(motivo_de(motivo));
  if (!razon) return puro::falla(valor("Falta el motivo: «No se reintegra» siempre dice por qué"));

  return configuracion::en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) -> Res<ValorRespuesta> {
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    if (auto antes = PROBAR(ya_escrito(*c, "no_reintegrados_item", clave)))
      return respuesta(s, *antes, "id_no_reintegro", false, true);

    const FilaPy linea = PROBAR(leer_linea(*c, id_detalle)).value_or(FilaPy{});
    const std::string unidad = py::celda_a_str(linea.celda("vendido_por"));
    std::optional<int64_t> pedida;
    // An absent quantity is kept apart from a given one: it means everything still open, which is
    // known only from the line's totals.
    if (cantidad && !cantidad->es(ValorPy::Tipo::None))
      pedida = PROBAR(cantidad_de_linea_a_base(*cantidad, unidad, "La cantidad que no se reintegra"));
    const int64_t avisado = avisado_sin_resolver(linea);
    if (avisado == 0) return puro::falla(valor("Cocina no tiene nada avisado sin resolver en esa línea."));
    if (pedida && *pedida > avisado)
      return puro::falla(valor("Cocina avisó " + PROBAR(con_unidad(avisado, unidad)) +
                               " sin resolver en esa línea: no se decide más que eso"));
    // No cash moves, but the row records the shift in which the decision was taken, so one must be
    // open.
    const auto turno = PROBAR(turno_abierto(*c));
    if (!turno) return puro::falla(ErrorNegocio::CajaCerrada("No hay caja abierta: abrí la caja para resolverlo."));

    // With 2000 open and no quantity, 2000 is stored and the notice is closed. With 1000 asked,
    // 1000 stays open for a later refund or decision.
    const ValorSql pi[] = {ValorSql::entero(id_detalle), ValorSql::entero(pedida.value_or(avisado)),
                           ValorSql::texto(*razon),      ValorSql::texto(clave),
                           ValorSql::entero(*turno),     py::entero_o_nulo(quien.id_usuario),
                           py::texto_o_nulo(quien.rol)};
    const auto hecho = PROBAR(py::ejecutar_escritura(
        *c,
        "INSERT INTO no_reintegrados_item (id_detalle, cantidad_base, motivo, idempotency_key, id_turno_caja, "
        "id_usuario, rol) VALUES (?, ?, ?, ?, ?, ?, ?)",
        pi));
    return respuesta(s, PROBAR(fila_por_id(*c, "no_reintegrados_item", hecho.ultimo_id)), "id_no_reintegro", false,
                     false);
  });
}

Res<ValorRespuesta> resolver_reintegro(const std::filesystem::path& ruta_bd, int64_t id_reintegro, bool devuelto,
                                       const Quien& quien) {
  return configuracion::en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) -> Res<ValorRespuesta> {
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    const char* resolucion = devuelto ? "devuelto" : "merma";
    const ValorSql id = ValorSql::entero(id_reintegro);
    const ValorSql pu[] = {ValorSql::texto(resolucion), py::entero_o_nulo(quien.id_usuario),
                           py::texto_o_nulo(quien.rol), id};
    // The condition on a null outcome makes the decision final: a second call changes no row, so
    // it cannot swap "merma" for "devuelto" or return the ingredients twice.
    const auto cambio = PROBAR(py::ejecutar_escritura(
        *c,
        "UPDATE reintegros_item SET resolucion_stock = ?, id_usuario_resuelve_stock = ?, rol_resuelve_stock = ?, "
        "fecha_resolucion_stock = CURRENT_TIMESTAMP WHERE id = ? AND resolucion_stock IS NULL",
        pu));
    const ValorSql pid[] = {id};
    // Runs after the UPDATE so that the total marked as returned includes this refund. If one of
    // 1000 was returned before and this one is 500, devuelto is 1500.
    const auto fila = PROBAR(py::consultar_una_fila(
        *c,
        "SELECT r.id_detalle, dp.id_pedido, dp.id_producto, dp.cantidad_base, (SELECT COALESCE(SUM(x.cantidad_base), "
        "0) FROM reintegros_item x WHERE x.id_detalle = r.id_detalle AND x.resolucion_stock = 'devuelto') AS devuelto "
        "FROM reintegros_item r LEFT JOIN detalle_pedido dp ON dp.id = r.id_detalle WHERE r.id = ?",
        pid));
    // An UPDATE that changed nothing may mean an unknown id or a refund already decided. The
    // SELECT tells them apart, so its result is checked first.
    if (!fila) return puro::falla(valor("Reintegro " + std::to_string(id_reintegro) + " no existe"));
    if (cambio.cambiadas == 0) return puro::falla(valor("Ese reintegro ya se resolvió"));
    const int64_t id_detalle = py::fila_entero(*fila, "id_detalle");
    // Goods lost as "merma" move no ingredients here; only their outcome is recorded. For returned
    // goods the call gets the line's full quantity and the running total returned, not just this
    // refund's share.
    if (devuelto) {
      const nucleo::inventario::LineaPedido linea{id_detalle, py::fila_entero(*fila, "id_pedido"),
                                                  py::fila_entero(*fila, "id_producto"),
                                                  py::fila_entero(*fila, "cantidad_base")};
      PROBAR(nucleo::api::devolver_insumos(s, linea, "Devolucion reintegro #" + std::to_string(id_reintegro),
                                           py::fila_entero(*fila, "devuelto")));
    }
    return ValorRespuesta::dict({{"id_reintegro", ValorRespuesta::entero(id_reintegro)},
                                 {"id_detalle", ValorRespuesta::entero(id_detalle)},
                                 {"resolucion_stock", ValorRespuesta::texto(resolucion)}});
  });
}

}  // namespace caja::mesas::reintegro
