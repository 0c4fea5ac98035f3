/*
 * Works out how much of an order line the kitchen owes or has reported as undeliverable, stores
 * new notices and counts what is still unsettled. For a single line, leer_cuentas fetches one row
 * with the sums av, re, cu and nr, and suma turns its cells into integers. avisar_no_entregado
 * reads and inserts under the write lock, while the state and the count only read. Arithmetic
 * stays in base units, and quantities are converted to the selling unit just for the response or a
 * message.
 */
#include "caja/mesas/reintegro.h"

#include <algorithm>

#include "caja/configuracion/sesion.h"
#include "caja/mesas/pendientes.h"
#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "nucleo/cantidades.h"

namespace caja::mesas {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

Res<int64_t> cantidad_de_linea_a_base(const puro::ValorPy& cantidad, std::string_view vendido_por,
                                      const std::string& campo) {
  auto base = nucleo::cantidad_a_base_por_nombre(cantidad, vendido_por, nucleo::OpcionesCantidad{campo});
  if (!base) return puro::falla(ErrorNegocio(std::move(base).error()));
  return *base;
}

}  // namespace caja::mesas

namespace caja::mesas::reintegro {

namespace {

// A sum of base units read with the row; anything but an integer counts as 0.
int64_t suma(const FilaPy& f, std::string_view columna) {
  // The sums come from COALESCE(SUM(...), 0), so a line without notices or refunds already gives
  // an integer 0.
  const int64_t* n = f.celda(columna).si_entero();
  return n ? *n : 0;
}

// The line with what its notices, refunds and settlements add up to.
Res<std::optional<FilaPy>> leer_cuentas(const nucleo::Conexion& c, int64_t id_detalle, std::string_view extra) {
  // extra is spliced after the last sum, so it must start with its own comma and name its column.
  // A line that does not exist gives an empty optional, which each caller handles in its own way.
  const ValorSql p[] = {ValorSql::entero(id_detalle)};
  return py::consultar_una_fila(c,
                                "SELECT dp.id AS id_detalle, dp.estado_pago, dp.estado_linea, dp.vendido_por, "
                                "dp.cantidad_base, " +
                                    sql_cuentas_de_entrega() + std::string(extra) +
                                    " FROM detalle_pedido dp WHERE dp.id = ?",
                                p);
}

Res<ValorRespuesta> en_unidad(int64_t base, std::string_view unidad) {
  return ValorRespuesta::calculado(PROBAR(py::cantidad_base_en_unidad(base, unidad)));
}

}  // namespace

Res<std::optional<ValorRespuesta>> avisar_no_entregado(nucleo::ConexionBd& sesion, int64_t id_detalle,
                                                      std::string_view vendido_por, const puro::ValorPy* cantidad,
                                                      const Quien& quien) {
  std::optional<int64_t> pedida;
  // Converted before the write lock is requested, so a quantity that cannot be read is refused
  // without taking it.
  if (cantidad) pedida = PROBAR(cantidad_de_linea_a_base(*cantidad, vendido_por, "La cantidad que no se puede entregar"));

  // Read under the write lock, so what the kitchen owes cannot change
  // before the notice is stored.
  nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(sesion));
  // A missing line becomes an empty row here instead of an error, unlike in estado_de_linea.
  const FilaPy f =
      PROBAR(leer_cuentas(*c, id_detalle, ", " + sql_linea_por_cocinar() + " AS debida")).value_or(FilaPy{});
  const bool pagada = f.celda("estado_pago") == ValorSql::texto("pagado");
  const int64_t q = suma(f, "cantidad_base");
  // cu is added back because a refund that answers a notice appears in both av and re. With q
  // 3000, av 1000, re 1000 and cu 1000, the kitchen still owes 2000, not 1000. nr is not
  // subtracted, since it settles notices that av already counts. The 128-bit type keeps the
  // intermediate sums from overflowing, and the clamp to 0..q makes the later casts to 64 bits
  // exact. std::clamp requires that q is not negative.
  const puro::i128 debe =
      std::clamp<puro::i128>(puro::i128(q) - suma(f, "av") - suma(f, "re") + suma(f, "cu"), 0, q);
  // With no quantity given and nothing owed this is 0, which the next check rejects.
  const int64_t avisar = pedida.value_or(static_cast<int64_t>(debe));

  // debida is tested apart from debe because the arithmetic ignores the line's state: a finished
  // line can still show a positive debe, yet the kitchen no longer owes it.
  if (!pagada || !nucleo::celda_verdadera(f.celda("debida")) || avisar <= 0 || avisar > debe) {
    const ValorSql& estado = f.celda("estado_linea");
    // The message is kept for a request that a smaller number might satisfy: asking for 3000 when
    // debe is 2000 reports the 2000 left. An unpaid or finished line, or a call without a
    // quantity, gets the empty result.
    if (pedida && pagada && (estado == ValorSql::texto("pendiente") || estado == ValorSql::texto("en_preparacion"))) {
      auto queda = nucleo::cantidad_con_unidad_texto(puro::desde_i128(debe), vendido_por);
      if (!queda) return puro::falla(ErrorNegocio(std::move(queda).error()));
      return puro::falla(
          ErrorNegocio::Valor("A cocina le quedan " + *queda + " de esa línea: no se puede avisar más que eso"));
    }
    return std::optional<ValorRespuesta>{};
  }

  const ValorSql pi[] = {ValorSql::entero(id_detalle), ValorSql::entero(avisar), py::entero_o_nulo(quien.id_usuario),
                         py::texto_o_nulo(quien.rol)};
  const auto e = PROBAR(py::ejecutar_escritura(
      *c, "INSERT INTO no_entregados_item (id_detalle, cantidad_base, id_usuario, rol) VALUES (?, ?, ?, ?)", pi));
  // The row is read back by its new id so that the response also carries the columns the insert
  // did not set.
  const ValorSql pa[] = {ValorSql::entero(e.ultimo_id)};
  FilaPy aviso =
      PROBAR(py::consultar_una_fila(*c, "SELECT * FROM no_entregados_item WHERE id = ?", pa)).value_or(FilaPy{});

  ValorRespuesta::Dict d;
  d.push_back({"estado", ValorRespuesta::texto("avisado")});
  d.push_back({"reconciliado", ValorRespuesta::booleano(false)});
  d.push_back({"aviso", py::fila_a_valor_respuesta(std::move(aviso))});
  // This conversion can fail after the notice has been inserted, and nothing here undoes the
  // insert. The caller has to roll its transaction back on an error.
  d.push_back({"cantidad_avisada", PROBAR(en_unidad(avisar, vendido_por))});
  return std::optional<ValorRespuesta>{ValorRespuesta::dict(std::move(d))};
}

Res<ValorRespuesta> estado_de_linea(const nucleo::Conexion& conexion, int64_t id_detalle) {
  const auto leida = PROBAR(leer_cuentas(
      conexion, id_detalle,
      ", (SELECT COALESCE(SUM(r.monto), 0) FROM reintegros_item r WHERE r.id_detalle = dp.id) AS monto_reintegrado"));
  if (!leida) return puro::falla(ErrorNegocio::Valor("Línea " + std::to_string(id_detalle) + " no existe"));
  const FilaPy& f = *leida;
  const std::string unidad = py::celda_a_str(f.celda("vendido_por"));
  const int64_t q = suma(f, "cantidad_base"), re = suma(f, "re"), nr = suma(f, "nr");
  // Both kinds of settlement reduce the notices: av 2000 with cu 1000 and nr 500 leaves 500
  // unsettled. Refunds beyond cu do not count, as they answer no notice. Settling more than was
  // reported gives 0.
  const puro::i128 avisado = std::max<puro::i128>(puro::i128(suma(f, "av")) - suma(f, "cu") - nr, 0);
  // The unsettled notice is tested first, so it hides any refund: with q 2000, re 1000, av 1000
  // and cu 0 the state is 'avisado_pendiente', not 'parcial'.
  const char* estado = avisado > 0 ? "avisado_pendiente" : re >= q ? "total" : re > 0 ? "parcial" : "normal";

  ValorRespuesta::Dict d;
  d.push_back({"id_detalle", py::celda_a_valor_respuesta(f.celda("id_detalle"))});
  d.push_back({"estado_pago", py::celda_a_valor_respuesta(f.celda("estado_pago"))});
  d.push_back({"vendido_por", py::celda_a_valor_respuesta(f.celda("vendido_por"))});
  d.push_back({"cantidad", PROBAR(en_unidad(q, unidad))});
  // At most av, which came from a 64-bit sum.
  d.push_back({"avisado", PROBAR(en_unidad(static_cast<int64_t>(avisado), unidad))});
  d.push_back({"reintegrado", PROBAR(en_unidad(re, unidad))});
  d.push_back({"no_reintegrado", PROBAR(en_unidad(nr, unidad))});
  d.push_back({"monto_reintegrado", py::celda_a_valor_respuesta(f.celda("monto_reintegrado"))});
  d.push_back({"estado", ValorRespuesta::texto(estado)});
  return ValorRespuesta::dict(std::move(d));
}

Res<ValorRespuesta> estado_reintegro(const std::filesystem::path& ruta_bd, int64_t id_detalle) {
  // For callers that have only the path. Those already holding a connection use estado_de_linea,
  // which sees the changes of their own open transaction.
  return configuracion::en_sesion(ruta_bd,
                                  [&](nucleo::ConexionBd& s) { return estado_de_linea(s.conexion, id_detalle); });
}

// The sums sit in an inner SELECT so that the outer WHERE can compare them by alias. av > cu + nr
// is the same test as a positive avisado in estado_de_linea: av 2000 with cu 1000 and nr 1000 is
// settled and not counted. The second figure counts each refund without a stock outcome, whatever
// the state of its line.
Res<PendientesDeReintegro> contar_pendientes_de_reintegro(const nucleo::Conexion& conexion) {
  // Only lines with a notice are looked at: the order lines are the bulk.
  static const std::string sql =
      "SELECT (SELECT COUNT(*) FROM (SELECT " + sql_cuentas_de_entrega() +
      " FROM detalle_pedido dp WHERE dp.id IN (SELECT ne.id_detalle FROM no_entregados_item ne WHERE "
      "ne.fecha_deshace IS NULL) AND dp.estado_pago = 'pagado') WHERE av > cu + nr) AS lineas, (SELECT COUNT(*) FROM "
      "reintegros_item WHERE resolucion_stock IS NULL) AS reintegros";
  const FilaPy f = PROBAR(py::consultar_una_fila(conexion, sql, {})).value_or(FilaPy{});
  return PendientesDeReintegro{suma(f, "lineas"), suma(f, "reintegros")};
}

}  // namespace caja::mesas::reintegro
