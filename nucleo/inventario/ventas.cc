/*
 * Records a paid sale with its payments, lines, stock use and account balances. registrar_venta
 * first works out amounts, payments and dates without writing, then starts the write on the same
 * session and inserts the sale row, whose id ties the rest together. Some checks can only run
 * during the writes, and the function neither commits nor rolls back: whoever holds the session
 * must undo it when an error comes back. The other functions prepare a line, copy its tax data
 * from the product and add up rounded amounts.
 */
#include "nucleo/inventario/ventas.h"

#include <cmath>
#include <map>

#include "nucleo/api.h"
#include "nucleo/binario.h"
#include "nucleo/cantidades.h"
#include "nucleo/cantidades_plata.h"
#include "nucleo/cubo/derivados.h"
#include "nucleo/entrada/campos.h"
#include "nucleo/filas.h"
#include "nucleo/inventario/consumo.h"
#include "nucleo/inventario/costeo.h"
#include "nucleo/inventario/cuentas.h"
#include "nucleo/inventario/lineas_venta.h"
#include "nucleo/inventario/movimientos.h"
#include "nucleo/reloj.h"
#include "puro/numeros.h"
#include "puro/pyrepr.h"

namespace nucleo::inventario {
namespace {

template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

constexpr std::string_view kSeSale = " se sale de lo que el sistema puede representar: ";

// An absent value is bound as NULL, which keeps it apart from 0 or an empty text.
ValorSql opcional(const std::optional<int64_t>& n) { return n ? ValorSql::entero(*n) : ValorSql::nulo(); }
ValorSql opcional(const std::optional<std::string>& s) { return s ? ValorSql::texto(*s) : ValorSql::nulo(); }


// Only NULL takes the default. A real or a text in the column is an internal error rather than a
// silent conversion.
Res<int64_t> entero_fiscal(const ValorSql& c, int64_t si_nulo) {
  if (c.tipo() == ValorSql::Tipo::Null) return si_nulo;
  if (const int64_t* n = c.si_entero()) return *n;
  return puro::falla(ErrorNegocio::Interno("int() de " + celda_en_depuracion(c)));
}

Res<double> finito(double x, std::string_view campo, std::string_view detalle) {
  return a_flotante_representable(puro::numeros::NumeroPy(x), campo, detalle);
}

// The session's channel; 1 when the session is gone.
Res<int64_t> canal_de_sesion(Conexion& c, int64_t id_sesion) {
  auto filas = PROBAR(leer_cacheada(c, "SELECT id_canal FROM sesiones_mesa WHERE id = ?", {ValorSql::entero(id_sesion)}, 1));
  if (filas.empty()) return int64_t{1};
  const ValorSql& v = filas.front().celda("id_canal");
  // A NULL or non-integer cell also falls back to channel 1.
  return v.si_entero() ? *v.si_entero() : int64_t{1};
}

}  // namespace

// The conversion runs first, so an unknown unit fails before any line exists. The line keeps both
// the integer base quantity and its value in the unit.
Res<LineaVentaNueva> nueva_linea_venta(int64_t id_producto, int64_t cantidad_base, std::string_view vendido_por,
                                       int64_t precio_cobrado, std::optional<int64_t> precio_lista,
                                       std::optional<std::string> texto_original,
                                       std::optional<int64_t> id_detalle_pedido) {
  const double cantidad = PROBAR(cantidad_base_a_valor(cantidad_base, vendido_por));
  return LineaVentaNueva{id_producto,     cantidad_base, std::string(vendido_por), precio_cobrado, precio_lista,
                         std::move(texto_original), id_detalle_pedido, cantidad};
}

// Reads the product's tax data so that the caller can copy it into the sale line; later changes to
// the product then leave lines already sold as they were.
Res<DatosFiscalesLinea> datos_fiscales_de_linea(Conexion& c, int64_t id_producto, std::string_view vendido_por) {
  auto filas = PROBAR(leer_cacheada(
      c, "SELECT nombre_plato, gravado, iva_porcentaje, codigo_interno, unidad_medida_set FROM productos WHERE id = ?",
      {ValorSql::entero(id_producto)}, 1));
  if (filas.empty()) return puro::falla(ErrorNegocio::Valor("Producto " + std::to_string(id_producto) + " no existe"));
  const FilaPy& f = filas.front();
  DatosFiscalesLinea d;
  d.gravado = PROBAR(entero_fiscal(f.celda("gravado"), 1));
  d.iva_porcentaje = PROBAR(entero_fiscal(f.celda("iva_porcentaje"), 10));
  const ValorSql& codigo = f.celda("codigo_interno");
  // A product with id 42 and no code, or an empty one, gets "42".
  d.codigo_interno = codigo.si_texto() && !codigo.si_texto()->empty() ? *codigo.si_texto() : std::to_string(id_producto);
  d.descripcion_legal = str_de_celda(f.celda("nombre_plato"));
  const ValorSql& set = f.celda("unidad_medida_set");
  // NULL, 0 and non-integer cells count as not set, and the unit then follows from how the product
  // is sold: 83 for "kg", 77 for anything else.
  if (set.tipo() != ValorSql::Tipo::Null && !(set == ValorSql::entero(0)) && set.si_entero())
    d.unidad_medida_set = *set.si_entero();
  else
    d.unidad_medida_set = vendido_por == "kg" ? 83 : 77;
  return d;
}

double sumar_y_redondear(const std::vector<double>& valores) {
  if (valores.empty()) return redondear_float(0.0, 2);
  // Starting from 0.0 turns a first value of -0.0 into 0.0. The compensated sum keeps the small
  // errors that plain addition would drop, and rounding happens once, at the end.
  puro::numeros::SumaCompensada suma(0.0 + valores.front());
  for (std::size_t i = 1; i < valores.size(); ++i) suma.sumar(valores[i]);
  return redondear_float(suma.total(), 2);
}

// Takes pedido by value because its lines are moved into the result at the end.
Res<VentaRegistrada> registrar_venta(ConexionBd& sesion, PedidoVenta pedido) {
  Conexion& c = sesion.conexion;

  // Phase 1: every check; nothing is written.
  puro::Entero suma = 0;
  for (const auto& l : pedido.lineas) {
    auto importe = importe_de_linea(puro::Entero(l.cantidad_base), l.vendido_por,
                                    puro::numeros::NumeroPy(puro::Entero(l.precio_cobrado)));
    if (!importe) return puro::falla(cantidades_plata::error_cantidad_a_negocio(std::move(importe).error()));
    // Summed in Entero and checked once after the loop, so the running sum cannot wrap around
    // however many lines there are.
    suma += *importe;
  }
  auto total_r = entrada::a_i64_representable(suma, "El total de la venta",
                                              "la cantidad por el precio de alguna línea da un número demasiado grande");
  if (!total_r) return puro::falla(ErrorNegocio::Valor(std::move(total_r).error()));
  const int64_t total = *total_r;

  int64_t propina = 0;
  // A tip held as text is refused with that text in the message. This must come before the
  // std::get below, which throws when the variant holds a string.
  if (const std::string* t = std::get_if<std::string>(&pedido.propina))
    return puro::falla(ErrorNegocio::Valor("La propina tiene que ser guaraníes enteros >= 0 (recibido " + *t + ")"));
  propina = std::get<int64_t>(pedido.propina);
  if (propina < 0)
    return puro::falla(ErrorNegocio::Valor("La propina tiene que ser guaraníes enteros >= 0 (recibido " +
                                           std::to_string(propina) + ")"));
  // The payments must cover the tip too, while the sale row keeps total and propina apart: 100000
  // with a tip of 10000 needs payments of 110000.
  const auto con_propina = puro::a_i64(puro::Entero(total) + propina);
  if (!con_propina) return puro::falla(ErrorNegocio::FueraDeRango());

  std::vector<PagoPreparado> pagos;
  // The first payment that fails ends the sale here, before anything is written.
  for (const auto& par : PROBAR(elegir_pagos(pedido.destino, *con_propina)))
    pagos.push_back(PROBAR(preparar_pago(c, par, pedido.id_turno_caja)));

  std::vector<double> comisiones, netos;
  for (const auto& p : pagos) {
    comisiones.push_back(p.comision);
    netos.push_back(p.monto_neto);
  }
  // Adds up the commissions already rounded per payment, so the sale's figure agrees with its
  // payment rows.
  const double comision = PROBAR(finito(sumar_y_redondear(comisiones), "La comisión de la venta",
                                        "la suma de comisiones es demasiado grande"));
  const double neto = PROBAR(finito(sumar_y_redondear(netos), "El monto neto de la venta",
                                    "la suma de netos es demasiado grande"));
  // Set only when one payment covers the sale. With several, the sale row gets NULL for account,
  // method and settlement date, and those are found in the payment rows. It points into pagos,
  // which must not grow from here on.
  const PagoPreparado* unico = pagos.size() == 1 ? &pagos.front() : nullptr;

  // Taken once, so that fecha_venta and the local date derived from it describe the same instant.
  const std::string fecha_venta = fecha_hora_texto(ahora_utc());
  const int64_t canal = pedido.id_sesion ? PROBAR(canal_de_sesion(c, *pedido.id_sesion)) : int64_t{1};
  // Converted before the write starts: a value that does not fit then leaves nothing to undo.
  const int64_t comision_cent = PROBAR(cantidades_plata::a_centesimos(comision, "La comisión de la venta"));
  const int64_t neto_cent = PROBAR(cantidades_plata::a_centesimos(neto, "El monto neto de la venta"));
  const auto fecha_local = PROBAR(cubo::fecha_local_de_venta(std::string_view(fecha_venta)));

  // Phase 2: the writes.
  Conexion* w = PROBAR(iniciar_escritura(sesion));
  const Ejecutada venta = PROBAR(ejecutar_cacheada(
      *w,
      "INSERT INTO ventas (total, id_cuenta_destino, comision_aplicada, monto_neto, fecha_liquidacion_estimada, "
      "metodo_pago, mesa, id_usuario, estado, id_turno_caja, id_sesion, id_cliente, id_usuario_cobra, rol_cobra, "
      "propina, fecha_venta, fecha_local, id_canal) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'pagada', ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {ValorSql::entero(total), unico ? ValorSql::entero(unico->id_cuenta_destino) : ValorSql::nulo(),
       ValorSql::entero(comision_cent), ValorSql::entero(neto_cent),
       unico ? opcional(unico->fecha_liquidacion_estimada) : ValorSql::nulo(),
       unico ? ValorSql::texto(unico->metodo_pago) : ValorSql::nulo(), opcional(pedido.mesa), opcional(pedido.id_usuario),
       opcional(pedido.id_turno_caja), opcional(pedido.id_sesion), opcional(pedido.id_cliente),
       opcional(pedido.id_usuario_cobra), opcional(pedido.rol_cobra), ValorSql::entero(propina),
       ValorSql::texto(fecha_venta), opcional(fecha_local), ValorSql::entero(canal)}));
  // Kept from this insert's own result, because the inserts that follow produce ids of their own.
  const int64_t id_venta = venta.ultimo_id;
  for (const auto& p : pagos) PROBAR(escribir_pago(*w, id_venta, p));

  // A product's cost per unit is the same for each of its lines, and the
  // sale changes nothing a recipe cost reads: one costing per product, on
  // this connection.
  std::map<int64_t, double> costo_por_producto;
  std::vector<LineaAConsumir> a_consumir;
  double costo_materiales = 0.0;
  for (const auto& l : pedido.lineas) {
    // The 0.0 is a placeholder: nuevo is true only the first time a product appears, and the real
    // cost replaces it at once. If the costing fails the function returns, so the placeholder is
    // never used.
    auto [it, nuevo] = costo_por_producto.try_emplace(l.id_producto, 0.0);
    if (nuevo) it->second = PROBAR(costo_receta_producto(*w, l.id_producto)).costo;
    // Scales the unit cost to the quantity of this line. The double feeds the sale's total cost
    // and the centésimos go into the row.
    const auto [costo, centesimos] =
        PROBAR(costo_de_linea(it->second, l.cantidad_base, l.vendido_por,
                              "El costo de la línea del producto " + std::to_string(l.id_producto)));
    const auto importe = cubo::importe_de_linea_venta(l.cantidad_base, l.vendido_por, l.precio_cobrado);
    const DatosFiscalesLinea f = PROBAR(datos_fiscales_de_linea(*w, l.id_producto, l.vendido_por));
    // Without a list price the charged price is stored in its place, so precio_lista is never
    // NULL.
    const Ejecutada fila = PROBAR(ejecutar_cacheada(
        *w,
        "INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, precio_lista, "
        "costo_total_linea, texto_original, importe, gravado, iva_porcentaje, codigo_interno, descripcion_legal, "
        "unidad_medida_set) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {ValorSql::entero(id_venta), ValorSql::entero(l.id_producto), ValorSql::entero(l.cantidad_base),
         ValorSql::texto(l.vendido_por), ValorSql::entero(l.precio_cobrado),
         ValorSql::entero(l.precio_lista.value_or(l.precio_cobrado)), ValorSql::entero(centesimos),
         opcional(l.texto_original), opcional(importe), ValorSql::entero(f.gravado), ValorSql::entero(f.iva_porcentaje),
         ValorSql::texto(f.codigo_interno), ValorSql::texto(f.descripcion_legal), ValorSql::entero(f.unidad_medida_set)}));
    // The id of the inserted row goes along, so the stock step knows which sale line each use
    // belongs to.
    a_consumir.push_back({l.id_producto, l.cantidad_base, fila.ultimo_id});
    costo_materiales += costo;
  }
  // Only a guard: the value is discarded. Each line can be finite while their sum is not, and by
  // now rows have been inserted, so this error relies on the caller's rollback.
  PROBAR(finito(costo_materiales, "El costo total de materiales de la venta",
                "la suma de los costos de línea da un número demasiado grande"));
  const std::string nota = "Venta #" + std::to_string(id_venta);
  // Runs after the loop because it needs the detail ids gathered there. Without descontar_stock
  // the sale is still recorded and costed, but no stock is deducted.
  if (pedido.descontar_stock) PROBAR(descontar_insumos(sesion, a_consumir, nota, false));
  // Each account receives the net, not the amount charged: 200000 with a commission of 10000
  // raises the balance by 190000.
  for (const auto& p : pagos)
    PROBAR(mover_saldo_cuenta(sesion, p.id_cuenta_destino, puro::numeros::NumeroSimple(p.monto_neto), "venta", id_venta,
                              nota));

  // What the sale itself leaves, without the tip but less the whole commission, including the part
  // charged on the tip. With a total of 100000, a tip of 10000 and a rate of 0.05, the commission
  // is 5500 and this gives 94500, while monto_neto is 104500.
  const double neto_consumo = redondear_float(entero_a_float(total) - comision, 2);
  // A net of zero would divide by zero, so the margin is then reported as 0. Otherwise a cost of
  // 37800 on 94500 gives (1 - 0.4) * 100 = 60.
  ValorRespuesta margen_pct = neto_consumo == 0.0
                                  ? ValorRespuesta::entero(int64_t{0})
                                  : ValorRespuesta::calculado(
                                        redondear_float((1.0 - costo_materiales / neto_consumo) * 100.0, 2));
  // The amounts are rounded only here for display; the margins above and below start from the
  // unrounded material cost. The settlement date is null for a split sale even when its payments
  // have dates.
  ValorRespuesta resumen = ValorRespuesta::dict({
      {"pagos", pagos_a_respuesta(pagos)},
      {"id_venta", ValorRespuesta::entero(id_venta)},
      {"total_bruto", ValorRespuesta::entero(total)},
      {"propina", ValorRespuesta::entero(propina)},
      {"comision", ValorRespuesta::calculado(comision)},
      {"monto_neto", ValorRespuesta::calculado(neto)},
      {"neto_consumo", ValorRespuesta::calculado(neto_consumo)},
      {"costo_materiales", ValorRespuesta::calculado(redondear_float(costo_materiales, 2))},
      {"margen_bruto", ValorRespuesta::calculado(redondear_float(neto_consumo - costo_materiales, 2))},
      {"margen_pct", std::move(margen_pct)},
      {"fecha_liquidacion", unico && unico->fecha_liquidacion_estimada
                                ? ValorRespuesta::texto(*unico->fecha_liquidacion_estimada)
                                : ValorRespuesta::nulo()},
  });
  // The lines are moved out last, once nothing else reads pedido.lineas.
  return VentaRegistrada{pedido.id_usuario, std::move(pedido.lineas), std::move(resumen), id_venta};
}

}  // namespace nucleo::inventario
