/*
 * Serves the kitchen stations and the waiters who collect from them: it lists the lines to cook,
 * the plates ready to carry and the dishes sold out, and it records a line's progress, a rush
 * request and a delivery. The two long queries share the joins in kDeLaLinea and the quantity
 * expression, so both depend on the aliases dp, pe, s, p, c, u and cv. The rush and the delivery
 * put their precondition inside the write itself and look for the reason just when no row changed.
 * That keeps repeated or competing requests from acting twice.
 */
#include "caja/db/cocina.h"

#include "caja/configuracion/sesion.h"
#include "caja/db/tableros.h"
#include "caja/mesas/cocina.h"
#include "caja/mesas/pendientes.h"
#include "caja/mesas/ultima_accion.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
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

// The joins from a line `dp` to what the stations and the waiters show of
// it: order, session, product, diner, responsible waiter, channel.
constexpr std::string_view kDeLaLinea =
    " JOIN pedidos pe ON pe.id = dp.id_pedido JOIN sesiones_mesa s ON s.id = pe.id_sesion JOIN productos p ON p.id = "
    "dp.id_producto LEFT JOIN comensales c ON c.id = dp.id_comensal LEFT JOIN usuarios u ON u.id = s.id_usuario "
    "LEFT JOIN canales_venta cv ON cv.id = s.id_canal";

// The expression names the columns through the alias dp, so a query that uses it must call
// detalle_pedido by that alias.
std::string cantidad_en_unidad() {
  return puro::cantidades::sql_cantidad_en_unidad("dp.cantidad_base", "dp.vendido_por");
}

}  // namespace

// Two kinds of line come out: those still to cook, and those cancelled from 'pendiente' or
// 'en_preparacion' that the kitchen has not yet seen and that have no sold-out notice. A new state
// needs adding to the leading IN list as well, or its lines are dropped. In the ordering, s.tipo =
// 'mesa' is 0 or 1, so other kinds of session precede tables. The minutes are cut, not rounded:
// 12.9 becomes 12. The string is built once and the reference stays valid afterwards.
const std::string& sql_lineas_para_cocina() {
  // The redundant first term of the WHERE lets SQLite reach the lines by the
  // index on estado_linea: finished lines, the bulk of the table, are never read.
  static const std::string sql =
      "SELECT dp.id AS id_detalle, s.id AS id_sesion, s.mesa, s.tipo, " + std::string(sql_columna_numero_cuenta()) +
      ", cv.nombre AS canal_del_titulo, s.id_usuario, u.nombre AS responsable, CASE WHEN s.id_canal = 1 THEN NULL "
      "ELSE cv.nombre END AS canal, c.etiqueta AS comensal, p.nombre_plato AS producto, " +
      cantidad_en_unidad() +
      " AS cantidad, dp.notas, dp.estado_linea, dp.estado_previo_cancelacion, dp.sugerencia_cocina_gasto, "
      "dp.fecha_cancela, dp.modo_preparacion, dp.cantidad_base, dp.vendido_por, dp.estado_pago, " +
      mesas::sql_cuentas_de_entrega() +
      ", pe.fecha_pedido, CAST((julianday('now') - julianday(pe.fecha_pedido)) * 24 * 60 AS INTEGER) AS "
      "minutos_transcurridos, EXISTS (SELECT 1 FROM apuros a WHERE a.id_detalle = dp.id AND a.estado = 'vigente') AS "
      "apurado, p.id_estacion FROM detalle_pedido dp" +
      std::string(kDeLaLinea) + " WHERE dp.estado_linea IN ('pendiente','en_preparacion','cancelado') AND (" +
      mesas::sql_linea_por_cocinar() +
      " OR (dp.estado_linea = 'cancelado' AND dp.estado_previo_cancelacion IN ('pendiente','en_preparacion') AND "
      "dp.cancelacion_vista_en IS NULL AND NOT EXISTS (SELECT 1 FROM avisos_agotado aa WHERE aa.id_detalle = "
      "dp.id))) ORDER BY s.tipo = 'mesa', s.mesa, s.id, pe.fecha_pedido, dp.id";
  return sql;
}

// Takes an open connection, so a caller already inside a session can read the board there and see
// its own uncommitted writes. lineas_para_cocina is the same read with a session of its own.
Res<std::vector<FilaPy>> filas_para_cocina(const nucleo::Conexion& conexion) {
  return py::consultar_todas_las_filas(conexion, sql_lineas_para_cocina(), {});
}

Res<std::vector<FilaPy>> lineas_para_cocina(const Ruta& ruta_bd) {
  return en_sesion(ruta_bd, [](ConexionBd& s) { return filas_para_cocina(s.conexion); });
}

// One row per pending plate, oldest first, and not per order line: cantidad and notas belong to
// the line. Plates are not filtered by the state of their session, which is why estado_sesion is
// among the columns.
const std::string& sql_platos_listos_pendientes() {
  static const std::string sql =
      "SELECT pl.id AS id_plato, pl.id_detalle, pl.fecha_creacion, CAST((julianday('now') - "
      "julianday(pl.fecha_creacion)) * 24 * 60 AS INTEGER) AS minutos, s.id AS id_sesion, s.mesa, s.tipo, " +
      std::string(sql_columna_numero_cuenta()) +
      ", cv.nombre AS canal_del_titulo, s.estado AS estado_sesion, s.id_usuario, u.nombre AS responsable, "
      "p.nombre_plato AS producto, " +
      cantidad_en_unidad() +
      " AS cantidad, dp.notas, dp.modo_preparacion, c.etiqueta AS comensal FROM platos_listos pl JOIN detalle_pedido "
      "dp ON dp.id = pl.id_detalle" +
      std::string(kDeLaLinea) + " WHERE pl.estado = 'pendiente' ORDER BY pl.fecha_creacion, pl.id";
  return sql;
}

Res<std::vector<FilaPy>> platos_listos_pendientes(const Ruta& ruta_bd) {
  return en_sesion(ruta_bd, [](ConexionBd& s) {
    return py::consultar_todas_las_filas(s.conexion, sql_platos_listos_pendientes(), {});
  });
}

Res<ValorRespuesta> avisos_agotado_vigentes(const Ruta& ruta_bd, std::string_view modificador) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    // The modifier is a SQLite date offset such as '-12 hours', which would list the notices of
    // the last twelve hours. One that SQLite cannot parse makes datetime() NULL, and the
    // comparison then matches nothing: the result is an empty list, not an error. A notice also
    // drops out as soon as its product is active again.
    const ValorSql p[] = {ValorSql::texto(std::string(modificador))};
    auto filas = PROBAR(py::consultar_todas_las_filas(
        s.conexion,
        "SELECT a.id, a.id_producto, a.nombre_plato, a.fecha FROM avisos_agotado a JOIN productos p ON p.id = "
        "a.id_producto WHERE p.activo = 0 AND a.fecha > datetime('now', ?) ORDER BY a.fecha DESC",
        p));
    ValorRespuesta::Lista lista;
    lista.reserve(filas.size());
    for (FilaPy& f : filas) lista.push_back(py::fila_a_valor_respuesta(std::move(f)));
    return ValorRespuesta::lista(std::move(lista));
  });
}

// The rules for moving between states are in aplicar_estado_linea. This opens the session and asks
// for the step to be recorded as the user's last action.
Res<ValorRespuesta> poner_estado_linea(const Ruta& ruta_bd, int64_t id_detalle, std::string_view estado,
                                       std::optional<int64_t> id_usuario, const std::optional<std::string>& rol) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) {
    return mesas::cocina::aplicar_estado_linea(s, id_detalle, estado, id_usuario, rol,
                                               /*registrar_ultima_accion=*/true);
  });
}

// Asking twice is harmless: the second request gets the same answer and adds no row.
Res<ValorRespuesta> apurar_linea(const Ruta& ruta_bd, int64_t id_detalle, std::optional<int64_t> id_usuario,
                                 const std::optional<std::string>& rol) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    // Built ahead because two paths return it, the new rush and the one that was already there.
    const ValorRespuesta apurado = ValorRespuesta::dict(
        {{"id_detalle", ValorRespuesta::entero(id_detalle)}, {"apurado", ValorRespuesta::booleano(true)}});
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    const ValorSql p[] = {ValorSql::entero(id_detalle), entero_o_nulo(id_usuario), texto_o_nulo(rol),
                          ValorSql::entero(id_detalle), ValorSql::entero(id_detalle)};
    // Both conditions are tested by the INSERT itself: no current rush for the line, and a line
    // that exists and has not left the kitchen. The line's id is therefore bound three times, once
    // to store it and twice to test it.
    const auto e = PROBAR(py::ejecutar_escritura(
        *c,
        "INSERT INTO apuros (id_detalle, id_usuario, rol) SELECT ?, ?, ? WHERE NOT EXISTS (SELECT 1 FROM apuros WHERE "
        "id_detalle = ? AND estado = 'vigente') AND EXISTS (SELECT 1 FROM detalle_pedido WHERE id = ? AND "
        "estado_linea NOT IN ('terminado','cancelado'))",
        p));
    if (e.cambiadas == 1) return apurado;
    const ValorSql q[] = {ValorSql::entero(id_detalle)};
    // No row was inserted, for one of several reasons. Reading the state in the same transaction
    // tells them apart: no row means an unknown line, 'terminado' or 'cancelado' one that is past
    // rushing.
    const auto fila = PROBAR(py::consultar_una_fila(*c, "SELECT estado_linea FROM detalle_pedido WHERE id = ?", q));
    if (!fila) return puro::falla(ErrorNegocio::Valor("Línea " + std::to_string(id_detalle) + " no existe"));
    const ValorSql& estado = fila->celda("estado_linea");
    if (estado == ValorSql::texto("terminado") || estado == ValorSql::texto("cancelado"))
      return puro::falla(ErrorNegocio::Valor("Esa línea ya salió de cocina: no hay nada que apurar"));
    // What remains is a line still in the kitchen with a rush already in force. For example, a
    // second request on a 'pendiente' line inserts nothing, passes both checks and ends here as a
    // success.
    return apurado;
  });
}

Res<ValorRespuesta> entregar_plato_listo(const Ruta& ruta_bd, int64_t id_plato, std::optional<int64_t> id_usuario,
                                         const std::optional<std::string>& rol) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    const ValorSql p[] = {entero_o_nulo(id_usuario), texto_o_nulo(rol), ValorSql::entero(id_plato)};
    // The condition on estado lets a plate be delivered once. When two waiters confirm the same
    // plate, the second changes no row, and the first one's name and time stay as recorded.
    const auto e = PROBAR(py::ejecutar_escritura(*c,
                                                 "UPDATE platos_listos SET estado = 'entregado', fecha_resolucion = "
                                                 "CURRENT_TIMESTAMP, id_usuario_resuelve = ?, rol_resuelve = ? WHERE "
                                                 "id = ? AND estado = 'pendiente'",
                                                 p));
    // motivo_plato_no_entregable supplies the text of the refusal. If that lookup itself fails,
    // its error is returned instead.
    if (e.cambiadas == 0)
      return puro::falla(ErrorNegocio::Valor(PROBAR(mesas::cocina::motivo_plato_no_entregable(*c, id_plato))));
    PROBAR(mesas::recordar_ultima_accion(s, id_usuario, "entregado", id_plato));
    const ValorSql q[] = {ValorSql::entero(id_plato)};
    // Read back because the database set the time and the waiter's name is in another table. The
    // LEFT JOIN keeps the row when no user was given, and entregado_por is then null.
    const FilaPy fila =
        PROBAR(py::consultar_una_fila(*c,
                                      "SELECT pl.id_detalle, pl.fecha_resolucion, u.nombre AS "
                                      "entregado_por FROM platos_listos pl LEFT JOIN usuarios u ON u.id "
                                      "= pl.id_usuario_resuelve WHERE pl.id = ?",
                                      q))
            .value_or(FilaPy{});
    const int64_t id_detalle = py::fila_entero(fila, "id_detalle");
    // Comes after the UPDATE so that the check on the session sees this plate as delivered. An
    // error here fails the whole call, delivery included.
    PROBAR(mesas::cerrar_sesion_si_completa(s, PROBAR(mesas::sesion_de_linea(*c, id_detalle))));
    return ValorRespuesta::dict({{"id_plato", ValorRespuesta::entero(id_plato)},
                                 {"id_detalle", ValorRespuesta::entero(id_detalle)},
                                 {"estado", ValorRespuesta::texto("entregado")},
                                 {"id_usuario", py::celda_a_valor_respuesta(entero_o_nulo(id_usuario))},
                                 {"entregado_por", py::celda_a_valor_respuesta(fila.celda("entregado_por"))},
                                 {"fecha_resolucion", py::celda_a_valor_respuesta(fila.celda("fecha_resolucion"))}});
  });
}

}  // namespace caja::db
