/*
 * Each reading builds its SQL once, in a function-level static, runs it through en_sesion and
 * turns the rows into response values. Cancelled lines go through mesas::fila_cancelacion, while
 * pending proposals are converted here and get the session title added. A database failure leaves
 * through PROBAR, so the caller gets the whole list or an error, and an empty list when nothing
 * matches.
 */
#include "caja/db/solicitudes.h"

#include "caja/configuracion/sesion.h"
#include "caja/db/tableros.h"
#include "caja/mesas/cancelaciones.h"
#include "caja/mesas/titulos.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "puro/cantidades.h"

namespace caja::db {

using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

Res<ValorRespuesta::Lista> cancelaciones_de_sesion(const Ruta& ruta_bd, int64_t id_sesion) {
  // A product whose se_prepara is NULL counts as going to the kitchen, since COALESCE makes it 1.
  static const std::string sql =
      "SELECT dp.id AS id_detalle, p.nombre_plato, " +
      puro::cantidades::sql_cantidad_en_unidad("dp.cantidad_base", "dp.vendido_por") +
      " AS cantidad, dp.notas, dp.estado_previo_cancelacion, dp.sugerencia_cocina_gasto, COALESCE(p.se_prepara, 1) = "
      "1 AS va_a_cocina FROM detalle_pedido dp JOIN pedidos pe ON pe.id = dp.id_pedido JOIN productos p ON p.id = "
      "dp.id_producto WHERE pe.id_sesion = ? AND dp.estado_linea = 'cancelado' AND dp.reconciliado = 0 ORDER BY dp.id";
  return configuracion::en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) -> Res<ValorRespuesta::Lista> {
    const ValorSql p[] = {ValorSql::entero(id_sesion)};
    ValorRespuesta::Lista r;
    for (FilaPy& f : PROBAR(py::consultar_todas_las_filas(s.conexion, sql, p)))
      r.push_back(mesas::fila_cancelacion(std::move(f)));
    return r;
  });
}

Res<ValorRespuesta::Lista> solicitudes_cancelacion_pendientes(const Ruta& ruta_bd) {
  // Only the waiter and the channel are left joins: a proposal without either is still listed,
  // with mozo or canal_del_titulo NULL. The numero_cuenta fragment refers to the session by the
  // alias s, so that alias must stay.
  static const std::string sql =
      "SELECT sc.id AS id_solicitud, sc.id_detalle, sc.motivo, sc.fecha_creacion, u.nombre AS mozo, s.mesa, s.tipo, " +
      std::string(sql_columna_numero_cuenta()) + ", cv.nombre AS canal_del_titulo, p.nombre_plato, " +
      puro::cantidades::sql_cantidad_en_unidad("dp.cantidad_base", "dp.vendido_por") +
      " AS cantidad FROM solicitudes_cancelacion sc JOIN detalle_pedido dp ON dp.id = sc.id_detalle JOIN pedidos pe "
      "ON pe.id = dp.id_pedido JOIN sesiones_mesa s ON s.id = pe.id_sesion JOIN productos p ON p.id = dp.id_producto "
      "LEFT JOIN usuarios u ON u.id = sc.id_usuario LEFT JOIN canales_venta cv ON cv.id = s.id_canal WHERE sc.estado "
      "= 'pendiente' ORDER BY sc.fecha_creacion, sc.id";
  return configuracion::en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) -> Res<ValorRespuesta::Lista> {
    ValorRespuesta::Lista r;
    for (FilaPy& f : PROBAR(py::consultar_todas_las_filas(s.conexion, sql, {}))) {
      // The title is worked out first because the next line moves the row away.
      std::string titulo = mesas::titulo_de_sesion(f);
      ValorRespuesta v = py::fila_a_valor_respuesta(mesas::quitar_canal_del_titulo(std::move(f)));
      v.si_dict()->push_back({"etiqueta", ValorRespuesta::texto(std::move(titulo))});
      r.push_back(std::move(v));
    }
    return r;
  });
}

}  // namespace caja::db
