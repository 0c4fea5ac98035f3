/*
 * Builds the cash desk's answer about undeliverable paid items from two queries run in one
 * en_sesion call. One finds paid lines whose open notices exceed what has been settled, the other
 * finds refunds with no stock resolution. Both share the same title columns and joins, so a single
 * row builder, fila, can turn either kind of row into a response entry. Nothing is written, and
 * the first query or conversion that fails ends the call with its error instead of a partial list.
 */
#include "caja/db/reintegros.h"

#include "caja/configuracion/sesion.h"
#include "caja/db/tableros.h"
#include "caja/mesas/pendientes.h"
#include "caja/mesas/titulos.h"
#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"

namespace caja::db {

using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

namespace {

// The session and diner of the line `dp`, for the title.
std::string sql_de_la_mesa() {
  return "s.mesa, s.tipo, " + std::string(sql_columna_numero_cuenta()) +
         ", cv.nombre AS canal_del_titulo, c.etiqueta AS comensal, p.nombre_plato AS producto, dp.vendido_por";
}

// Supplies the aliases that sql_de_la_mesa selects from; the query in front must name
// detalle_pedido dp. The LEFT JOINs keep a line that has no product, diner or channel, with nulls
// in those columns.
constexpr std::string_view kUniones =
    " JOIN pedidos pe ON pe.id = dp.id_pedido JOIN sesiones_mesa s ON s.id = pe.id_sesion LEFT JOIN productos p ON "
    "p.id = dp.id_producto LEFT JOIN comensales c ON c.id = dp.id_comensal LEFT JOIN canales_venta cv ON cv.id = "
    "s.id_canal";

// Any other text, as well as null, comes out as null, so an unknown word is never read as a yes or
// a no.
ValorRespuesta sugerencia(const ValorSql& s) {
  if (s == ValorSql::texto("volvio")) return ValorRespuesta::booleano(true);
  if (s == ValorSql::texto("se_gasto")) return ValorRespuesta::booleano(false);
  return ValorRespuesta::nulo();
}

// The base amount is converted with the line's own vendido_por, and a failed conversion is passed
// up. The flag reintegro guards id_reintegro and monto because the avisados query selects neither
// column.
Res<ValorRespuesta> fila(const FilaPy& f, int64_t base, bool reintegro) {
  const std::string unidad = py::celda_a_str(f.celda("vendido_por"));
  ValorRespuesta::Dict d;
  if (reintegro) d.push_back({"id_reintegro", py::celda_a_valor_respuesta(f.celda("id_reintegro"))});
  d.push_back({"id_detalle", py::celda_a_valor_respuesta(f.celda("id_detalle"))});
  d.push_back({"producto", py::celda_a_valor_respuesta(f.celda("producto"))});
  d.push_back({"cantidad", ValorRespuesta::calculado(PROBAR(py::cantidad_base_en_unidad(base, unidad)))});
  d.push_back({"vendido_por", py::celda_a_valor_respuesta(f.celda("vendido_por"))});
  if (reintegro) d.push_back({"monto", py::celda_a_valor_respuesta(f.celda("monto"))});
  d.push_back({"etiqueta", ValorRespuesta::texto(mesas::titulo_de_sesion(f))});
  d.push_back({"comensal", py::celda_a_valor_respuesta(f.celda("comensal"))});
  d.push_back({"sugerencia_devuelto", sugerencia(f.celda("sugerencia"))});
  return ValorRespuesta::dict(std::move(d));
}

}  // namespace

// The inner SELECT names av, cu and nr so that the outer WHERE can compare them. When a line has
// several open notices, the suggestion comes from the one with the highest id, even if that one is
// null.
Res<ValorRespuesta> reintegros_pendientes(const Ruta& ruta_bd) {
  // Only lines with an open notice are looked at, as the shift closing does.
  static const std::string sql_avisados =
      "SELECT * FROM (SELECT dp.id AS id_detalle, " + sql_de_la_mesa() + ", " + mesas::sql_cuentas_de_entrega() +
      ", (SELECT ne.sugerencia_cocina FROM no_entregados_item ne WHERE ne.id_detalle = dp.id AND ne.fecha_deshace IS "
      "NULL ORDER BY ne.id DESC LIMIT 1) AS sugerencia FROM detalle_pedido dp" +
      std::string(kUniones) +
      " WHERE dp.estado_pago = 'pagado' AND dp.id IN (SELECT ne.id_detalle FROM no_entregados_item ne WHERE "
      "ne.fecha_deshace IS NULL)) WHERE av > cu + nr ORDER BY id_detalle";
  // A refund leaves this list once resolucion_stock holds a value.
  static const std::string sql_reintegros =
      "SELECT r.id AS id_reintegro, r.id_detalle, r.cantidad_base, r.monto, r.sugerencia_cocina AS sugerencia, " +
      sql_de_la_mesa() + " FROM reintegros_item r JOIN detalle_pedido dp ON dp.id = r.id_detalle" +
      std::string(kUniones) + " WHERE r.resolucion_stock IS NULL ORDER BY r.id";
  return configuracion::en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) -> Res<ValorRespuesta> {
    ValorRespuesta::Lista avisados, reintegros;
    for (const FilaPy& f : PROBAR(py::consultar_todas_las_filas(s.conexion, sql_avisados, {}))) {
      // The query's filter makes this at least 1: with av 3, cu 1 and nr 1, one base unit is still
      // undecided.
      const int64_t abierto = py::fila_entero(f, "av") - py::fila_entero(f, "cu") - py::fila_entero(f, "nr");
      avisados.push_back(PROBAR(fila(f, abierto, false)));
    }
    for (const FilaPy& f : PROBAR(py::consultar_todas_las_filas(s.conexion, sql_reintegros, {})))
      reintegros.push_back(PROBAR(fila(f, py::fila_entero(f, "cantidad_base"), true)));
    // Both keys are present even when nothing waits; the list is then empty.
    return ValorRespuesta::dict({{"avisados", ValorRespuesta::lista(std::move(avisados))},
                                 {"reintegros_sin_resolver", ValorRespuesta::lista(std::move(reintegros))}});
  });
}

}  // namespace caja::db
