/*
 * Lowers the price of one order line or puts it back to its list price, and logs the change. Each
 * public function runs in one en_sesion session: it reads the line, works out the amount below
 * list price, then calls poner_precio and registrar on that same connection. The read comes before
 * the write lock, so the price read travels along as leido and the update checks it again.
 * Arithmetic goes through the py helpers to keep Python's int and float results. Any failure
 * leaves early through PROBAR, so a price never changes without its log row.
 */
#include "caja/db/descuentos.h"

#include "caja/configuracion/sesion.h"
#include "caja/mesas/descuentos.h"
#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "caja/valores.h"

namespace caja::db {

using configuracion::en_sesion;
using nucleo::ConexionBd;
using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using py::NumeroExacto;

namespace {

// A price to subtract from: a cell that is not a number fails as Python's
// subtraction does.
Res<NumeroExacto> numero_a_restar(const ValorSql& celda) {
  if (auto n = numero_de_celda(celda)) return *n;
  return puro::falla(ErrorNegocio::Interno("TypeError: unsupported operand type(s) for -"));
}

// The list price minus a price, a float difference kept to 2 decimals.
Res<NumeroExacto> monto_bajo_lista(const NumeroExacto& lista, const NumeroExacto& precio) {
  // Two ints give an int that needs no rounding: 1500 - 1200 is 300. Only a float difference is
  // rounded, to drop binary noise: 1500.1 - 1200 becomes 300.1.
  NumeroExacto monto = PROBAR(py::restar_numeros(lista, precio));
  if (const double* x = monto.como_float()) monto = NumeroExacto::Float(py::redondear_decimales(*x, 2));
  return monto;
}

// Turns a computed number into a database cell, a float as real and an int as integer. The int is
// held in 128 bits while the cell takes 64, so the range check must come before the cast, which
// would otherwise change the value silently.
Res<ValorSql> numero_a_celda(const NumeroExacto& n) {
  if (const double* x = n.como_float()) return ValorSql::real(*x);
  const puro::i128 i = *n.como_int();
  if (i < INT64_MIN || i > INT64_MAX) return puro::falla(ErrorNegocio::FueraDeRango());
  return ValorSql::entero(static_cast<int64_t>(i));
}

// The price per unit times the quantity in its unit, as Python multiplies
// an int by a float, against the cost in hundredths as a true division.
Res<bool> bajo_costo(const FilaPy& linea, int64_t precio) {
  // The price is per selling unit, so the stored base quantity is first converted to the unit in
  // vendido_por. With a quantity of 1.5, a price of 1000 totals 1500.0; a costo_total_linea of
  // 160000 is 1600.0, so the line is below cost.
  const double cantidad = PROBAR(py::cantidad_base_en_unidad(py::fila_entero(linea, "cantidad_base"),
                                                            py::celda_a_str(linea.celda("vendido_por"))));
  const NumeroExacto total = PROBAR(py::multiplicar_numeros(NumeroExacto::Int(precio), NumeroExacto::Float(cantidad)));
  const double costo = PROBAR(py::dividir_enteros_grandes(puro::Entero(py::fila_entero(linea, "costo_total_linea")),
                                                          puro::Entero(100)));
  // Strictly less: a line sold exactly at cost is not below it.
  return py::numero_a_float(total) < costo;
}

// The price becomes `nuevo` only while the line is unpaid, live and still at
// the price read; a change that got there first is explained, not undone.
// A line without precio_lista keeps the price it had as its list price, or
// the first discount would become its list price and could never be
// removed.
Res<puro::Nada> poner_precio(ConexionBd& s, int64_t id_detalle, const ValorSql& nuevo, const ValorSql& leido) {
  // The lock is taken before the UPDATE and kept for the log row that follows. In SQL both
  // assignments see the old row, so COALESCE stores the price from before this change: 1500 with
  // no list price, lowered to 1200, leaves 1200 and 1500; a later change to 1000 still keeps 1500.
  nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
  const ValorSql p[] = {nuevo, ValorSql::entero(id_detalle), leido};
  const auto e = PROBAR(py::ejecutar_escritura(*c,
                                               "UPDATE detalle_pedido SET precio_cobrado = ?, precio_lista = "
                                               "COALESCE(precio_lista, precio_cobrado) WHERE id = ? AND estado_pago = "
                                               "'pendiente' AND estado_linea != 'cancelado' AND precio_cobrado = ?",
                                               p));
  // No row changed means that one of the guards in the WHERE failed. The explanation is read under
  // the lock already held, so it describes the state that stopped the update.
  if (e.cambiadas == 0) return puro::falla(mesas::verificar_precio_sin_cambios(*c, id_detalle));
  return puro::Nada{};
}

// Adds the log row. It takes no lock itself, so it has to run after poner_precio on the same
// connection.
Res<puro::Nada> registrar(const nucleo::Conexion& c, int64_t id_detalle, std::string_view operacion,
                          const ValorSql& monto, int64_t id_usuario, const ValorSql& motivo, bool bajo) {
  const ValorSql p[] = {ValorSql::entero(id_detalle), ValorSql::texto(std::string(operacion)),
                        monto,
                        ValorSql::entero(id_usuario),
                        motivo,
                        ValorSql::entero(bajo ? 1 : 0)};
  PROBAR(py::ejecutar_escritura(c,
                                "INSERT INTO descuentos_linea (id_detalle_pedido, operacion, monto, id_usuario, "
                                "motivo, bajo_costo) VALUES (?, ?, ?, ?, ?, ?)",
                                p));
  return puro::Nada{};
}

}  // namespace

// Checks run from cheapest to final: price against list, price against cost, then the two writes.
// Nothing is written until both checks have passed.
Res<Descuento> descontar_linea(const Ruta& ruta_bd, int64_t id_detalle, int64_t precio_final,
                               const configuracion::ConfiguracionLocal& configuracion, bool confirmar_bajo_costo,
                               int64_t id_usuario, const ValorSql& motivo) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<Descuento> {
    const FilaPy linea = PROBAR(mesas::linea_para_descuento(s.conexion, id_detalle));
    const NumeroExacto lista = PROBAR(numero_a_restar(mesas::precio_lista_de_linea(linea)));
    const NumeroExacto precio = NumeroExacto::Int(precio_final);
    // A price equal to the list price is accepted; it gives a discount of 0 and is still logged.
    if (py::comparar_numeros(precio, lista) == py::Orden::Mayor)
      return puro::falla(
          ErrorNegocio::Valor("precio_final no puede superar precio_lista (un descuento no puede subir el precio)"));
    const bool bajo = PROBAR(bajo_costo(linea, precio_final));
    // Returned as a success carrying the flag, not as an error, and before any write, so the
    // caller can simply repeat the call with confirmar_bajo_costo. With the warning off or already
    // confirmed the sale goes on, and bajo is still logged.
    if (bajo && nucleo::celda_verdadera(configuracion.celda("aviso_bajo_costo")) && !confirmar_bajo_costo)
      return Descuento{ValorRespuesta::dict({{"requiere_confirmacion", ValorRespuesta::texto("bajo_costo")}}), true};

    const ValorSql& leido = linea.celda("precio_cobrado");
    const NumeroExacto actual = PROBAR(numero_a_restar(leido));
    // Decided from the price before this change. With a list price of 1500, a line at 1500 gives
    // "aplicar" and one already at 1200 gives "modificar".
    const char* operacion = py::comparar_numeros(actual, lista) == py::Orden::Igual ? "aplicar" : "modificar";
    // Measured from the list price, not from the previous price: list 1500, current 1200 and final
    // 1000 give 500, not 300.
    const NumeroExacto monto = PROBAR(monto_bajo_lista(lista, precio));
    PROBAR(poner_precio(s, id_detalle, ValorSql::entero(precio_final), leido));
    PROBAR(registrar(s.conexion, id_detalle, operacion, PROBAR(numero_a_celda(monto)), id_usuario, motivo, bajo));
    return Descuento{ValorRespuesta::dict({{"id_detalle", ValorRespuesta::entero(id_detalle)},
                                           {"operacion", ValorRespuesta::texto(operacion)},
                                           {"precio_cobrado", ValorRespuesta::entero(precio_final)},
                                           {"monto_descuento", py::numero_a_valor_respuesta(monto)},
                                           {"bajo_costo", ValorRespuesta::booleano(bajo)}}),
                     false};
  });
}

// Writes the list price cell back as it was read and logs how much discount that removes. A line
// with no discount goes the same way, with an amount of 0.
Res<ValorRespuesta> quitar_descuento_de_linea(const Ruta& ruta_bd, int64_t id_detalle, int64_t id_usuario,
                                              const ValorSql& motivo) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    const FilaPy linea = PROBAR(mesas::linea_para_descuento(s.conexion, id_detalle));
    const ValorSql lista = mesas::precio_lista_de_linea(linea);
    const ValorSql& leido = linea.celda("precio_cobrado");
    // Both cells must be numbers, or the call fails here before anything is written.
    const NumeroExacto monto = PROBAR(monto_bajo_lista(PROBAR(numero_a_restar(lista)), PROBAR(numero_a_restar(leido))));
    PROBAR(poner_precio(s, id_detalle, lista, leido));
    // The below-cost mark is fixed at false: no cost is compared when a discount is removed.
    PROBAR(registrar(s.conexion, id_detalle, "eliminar", PROBAR(numero_a_celda(monto)), id_usuario, motivo, false));
    return ValorRespuesta::dict({{"id_detalle", ValorRespuesta::entero(id_detalle)},
                                 {"operacion", ValorRespuesta::texto("eliminar")},
                                 {"precio_cobrado", py::celda_a_valor_respuesta(lista)},
                                 {"monto_descuento", py::numero_a_valor_respuesta(monto)}});
  });
}

}  // namespace caja::db
