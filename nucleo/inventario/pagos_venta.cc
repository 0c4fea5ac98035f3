/*
 * Turns the cash desk's choice into checked payments and stores them. elegir_pagos yields pairs of
 * account and amount, preparar_pago completes each pair from its account's row, and escribir_pago
 * inserts the result once the sale has an id. The first two only read, so a caller can run them
 * for the whole sale before it writes anything. Amounts stay whole guaraníes throughout;
 * commission and net are doubles rounded to two decimals and become centésimos only at the insert.
 */
#include "nucleo/inventario/pagos_venta.h"

#include <cmath>
#include <set>

#include "nucleo/binario.h"
#include "nucleo/cantidades_plata.h"
#include "nucleo/entrada.h"
#include "nucleo/entrada/campos.h"
#include "nucleo/filas.h"
#include "nucleo/inventario/guaranies.h"
#include "nucleo/reloj.h"
#include "puro/pyrepr.h"

namespace nucleo::inventario {
namespace {

template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

// Returns a pointer into d, valid only as long as d lives and is not changed, or nullptr when the
// key is absent. A key that is present with a null value still gives a pointer.
const puro::ValorPy* clave(const puro::DictPy& d, std::string_view k) {
  for (const auto& e : d)
    if (e.clave == k) return &e.valor;
  return nullptr;
}

// Used for error messages only: when the value has no printable form the message carries an empty
// text instead of failing in turn.
std::string repr(const puro::ValorPy& v) {
  auto r = puro::pyrepr::repr_valor(v);
  return r ? std::move(r).valor() : std::string();
}


}  // namespace

// Stops at the first line that breaks a rule and returns that error alone, so no partial list ever
// comes out. Within a line the order of the checks decides which message the user sees: shape,
// account, amount, then repeated account.
Res<std::vector<LineaDePago>> leer_lineas_de_pago(const puro::ValorPy& pagos) {
  const puro::ListaPy* lista = pagos.como_lista();
  if (!lista || lista->empty())
    return puro::falla(ErrorNegocio::Valor("Los pagos tienen que ser una lista con al menos una línea"));
  std::vector<LineaDePago> lineas;
  std::set<int64_t> vistas;
  int n = 0;
  for (const puro::ValorPy& e : *lista) {
    // Lines are numbered from 1 in the messages.
    const std::string num = std::to_string(++n);
    const puro::DictPy* d = e.como_dict();
    if (!d)
      return puro::falla(ErrorNegocio::Valor("La línea de pago " + num + " no es válida (recibido " + repr(e) + ")"));
    const puro::ValorPy* cuenta = clave(*d, "id_cuenta_destino");
    const puro::ValorPy* monto = clave(*d, "monto");
    if (!cuenta || !monto)
      return puro::falla(
          ErrorNegocio::Valor("La línea de pago " + num + " tiene que traer id_cuenta_destino y monto"));
    auto id = a_entero(*cuenta, "La cuenta de la línea de pago " + num);
    if (!id) return puro::falla(ErrorNegocio::Valor(std::move(id).error()));
    auto x = entrada::a_numero_finito(*monto, "El monto de la línea de pago " + num);
    if (!x) return puro::falla(ErrorNegocio::Valor(std::move(x).error()));
    if (*x <= 0.0)
      return puro::falla(ErrorNegocio::Valor("El monto de la línea de pago " + num + " tiene que ser mayor que cero"));
    // A float is accepted when it has no fraction: 1500.0 passes, 1500.5 is refused.
    if (std::floor(*x) != *x)
      return puro::falla(ErrorNegocio::Valor("El monto de la línea de pago " + num +
                                             " tiene que ser en guaraníes enteros (recibido " + repr(*monto) + ")"));
    // insert reports false when the account is already in the set, that is, when an earlier line
    // used it.
    if (!vistas.insert(*id).second)
      return puro::falla(ErrorNegocio::Valor("La cuenta " + std::to_string(*id) +
                                             " aparece en dos líneas de pago: juntá los montos en una sola"));
    // A whole double can still be far beyond int64_t: 1e300 passes the checks above and ends here
    // as FueraDeRango. Going through an exact integer avoids a direct cast, which is undefined for
    // such values.
    const auto entero = entero_exacto_de_float(*x);
    const auto i64 = entero ? puro::a_i64(*entero) : std::nullopt;
    if (!i64) return puro::falla(ErrorNegocio::FueraDeRango());
    lineas.emplace_back(*id, *i64);
  }
  return lineas;
}

// Adds in Entero because a few large int64_t amounts could overflow a 64-bit sum.
puro::Entero sumar_importes_exactos(const std::vector<LineaDePago>& lineas) {
  puro::Entero s = 0;
  for (const auto& l : lineas) s += l.second;
  return s;
}

// Exactly one way of paying must be present; both or none is an error. The amounts of the lines
// are compared with total exactly, with no tolerance.
Res<std::vector<LineaDePago>> elegir_pagos(const DestinoCobro& destino, int64_t total) {
  if (destino.pagos && destino.id_cuenta_destino)
    return puro::falla(ErrorNegocio::Valor("Mandá id_cuenta_destino o pagos, no los dos"));
  if (!destino.pagos) {
    if (!destino.id_cuenta_destino)
      return puro::falla(ErrorNegocio::Valor("Falta la cuenta destino o las líneas de pago"));
    // The single account takes total as it stands, even 0; the rule of an amount above zero
    // applies only to payment lines.
    return std::vector<LineaDePago>{{*destino.id_cuenta_destino, total}};
  }
  auto lineas = PROBAR(leer_lineas_de_pago(*destino.pagos));
  const puro::Entero s = sumar_importes_exactos(lineas);
  const puro::Entero t = total;
  if (s != t) {
    // Kept positive, since the words "falta" or "sobra" carry the sign. Lines of 30000 and 15000
    // against a total of 50000 report "falta" with a difference of 5000.
    const puro::Entero d = t > s ? puro::Entero(t - s) : puro::Entero(s - t);
    const std::string ts = PROBAR(formato_guaranies(puro::numeros::NumeroPy(s)));
    const std::string tt = PROBAR(formato_guaranies(puro::numeros::NumeroPy(t)));
    const std::string td = PROBAR(formato_guaranies(puro::numeros::NumeroPy(d)));
    return puro::falla(ErrorNegocio::Valor("Los pagos suman " + ts + " y la cuenta es " + tt + ": " +
                                           (t > s ? "falta " : "sobra ") + td + ". No se cobró nada."));
  }
  return lineas;
}

// Works in seconds: 2 days add 172800. The product is taken in Entero, so it cannot overflow even
// though the limit on n is tested after it. The fraction of a second in t is carried over
// unchanged.
Res<puro::tiempo::FechaHora> sumar_dias(const puro::tiempo::FechaHora& t, int64_t n) {
  const puro::Entero segundos = puro::Entero(n) * 86400;
  // A time span holds at most 999,999,999 days.
  if (n > 999999999 || n < -999999999) return puro::falla(ErrorNegocio::FueraDeRango());
  const auto s = puro::a_i64(puro::Entero(puro::tiempo::segundos_desde_epoca(t)) + segundos);
  if (!s) return puro::falla(ErrorNegocio::FueraDeRango());
  auto r = puro::tiempo::fecha_hora_de_segundos(*s, t.nanos);
  if (!r) return puro::falla(ErrorNegocio::FueraDeRango());
  return std::move(r).valor();
}

std::string fecha_hora_texto(const puro::tiempo::FechaHora& t) { return puro::tiempo::texto_almacenado(t); }

// Only reads, so it can run before the sale's write begins. The checks go from the account's
// existence to its state and then to the cash rule; the amounts are worked out only for an account
// that may receive the money.
Res<PagoPreparado> preparar_pago(Conexion& c, const LineaDePago& linea, std::optional<int64_t> id_turno_caja) {
  const auto [id_cuenta, monto] = linea;
  auto filas = PROBAR(leer_cacheada(
      c, "SELECT metodo_pago, comision_porcentaje, dias_liquidacion, activo, tipo FROM cuentas_financieras WHERE id = ?",
      {ValorSql::entero(id_cuenta)}, 1));
  if (filas.empty())
    return puro::falla(ErrorNegocio::Valor("Cuenta destino " + std::to_string(id_cuenta) + " no existe"));
  const FilaPy& f = filas.front();
  if (!celda_verdadera(f.celda("activo")))
    return puro::falla(ErrorNegocio::Valor("La cuenta destino " + std::to_string(id_cuenta) +
                                           " está dada de baja: no recibe cobros"));
  // With an open shift, cash may enter only the account of that shift. Accounts of another type
  // skip the rule, and so does a sale without a shift.
  if (f.celda("tipo") == ValorSql::texto("efectivo") && id_turno_caja) {
    auto turno = PROBAR(leer_cacheada(
        c, "SELECT c.id, c.nombre FROM turnos_caja t JOIN cuentas_financieras c ON c.id = t.id_cuenta WHERE t.id = ?",
        {ValorSql::entero(*id_turno_caja)}, 1));
    if (!turno.empty() && !(turno.front().celda("id") == ValorSql::entero(id_cuenta)))
      return puro::falla(ErrorNegocio::Valor("En efectivo se cobra en la cuenta de la caja abierta: " +
                                             str_de_celda(turno.front().celda("nombre")) + "."));
  }
  PagoPreparado p;
  p.id_cuenta_destino = id_cuenta;
  p.monto = monto;
  const ValorSql& pct = f.celda("comision_porcentaje");
  const double monto_f = entero_a_float(monto);
  // The cell is a fraction, not a number out of 100: 0.05 on 200000 gives a commission of 10000.
  // NULL leaves the commission at 0.0; an integer or any other type is an internal error, so a
  // value such as 5 is never taken for a rate.
  if (const double* x = pct.si_real()) {
    p.comision = redondear_float(monto_f * *x, 2);
  } else if (const int64_t* n = pct.si_entero()) {
    return puro::falla(ErrorNegocio::Interno("comision_porcentaje entero: " + std::to_string(*n)));
  } else if (pct.tipo() != ValorSql::Tipo::Null) {
    return puro::falla(ErrorNegocio::Interno("comision_porcentaje: " + celda_en_depuracion(pct)));
  }
  // An enormous rate can push the product to infinity, which must not reach the net or the
  // conversion to centésimos.
  if (!std::isfinite(p.comision))
    return puro::falla(ErrorNegocio::Valor("La comisión de la venta se sale de lo que el sistema puede representar: el "
                                           "total por el porcentaje de comisión da un número demasiado grande"));
  // Continuing the example, 200000 - 10000 = 190000.
  p.monto_neto = redondear_float(monto_f - p.comision, 2);
  if (!std::isfinite(p.monto_neto))
    return puro::falla(ErrorNegocio::Valor("El monto neto de la venta se sale de lo que el sistema puede representar: "
                                           "la resta entre el total y la comisión da un número demasiado grande"));
  const ValorSql& metodo = f.celda("metodo_pago");
  // A null, empty or non-text method counts as cash.
  p.metodo_pago = metodo.si_texto() && !metodo.si_texto()->empty() ? *metodo.si_texto() : metodo_pago_efectivo();
  const ValorSql& dias = f.celda("dias_liquidacion");
  // The column is an INTEGER by declaration; a real there still counts by its value.
  const bool con_dias = (dias.si_entero() && *dias.si_entero() > 0) || (dias.si_real() && *dias.si_real() > 0.0);
  // Zero, negative or null days leave the estimated date unset, and it is stored as NULL.
  if (con_dias) {
    // A real is cut to whole days: 2.5 counts as 2.
    const int64_t n = dias.si_entero() ? *dias.si_entero() : static_cast<int64_t>(*dias.si_real());
    p.fecha_liquidacion_estimada = fecha_hora_texto(PROBAR(sumar_dias(ahora_utc(), n)));
  }
  return p;
}

// Both conversions come before the insert, so an amount that cannot be converted adds no row.
// monto goes in as whole guaraníes while commission and net go in as centésimos; code that reads
// the row must not mix the two scales.
Res<puro::Nada> escribir_pago(Conexion& c, int64_t id_venta, const PagoPreparado& pago) {
  const int64_t comision = PROBAR(cantidades_plata::a_centesimos(pago.comision, "La comisión del pago"));
  const int64_t neto = PROBAR(cantidades_plata::a_centesimos(pago.monto_neto, "El monto neto del pago"));
  PROBAR(ejecutar_cacheada(c,
                           "INSERT INTO pagos_venta (id_venta, id_cuenta_destino, metodo_pago, monto, comision_aplicada, "
                           "monto_neto, fecha_liquidacion_estimada) VALUES (?, ?, ?, ?, ?, ?, ?)",
                           {ValorSql::entero(id_venta), ValorSql::entero(pago.id_cuenta_destino),
                            ValorSql::texto(pago.metodo_pago), ValorSql::entero(pago.monto),
                            ValorSql::entero(comision), ValorSql::entero(neto),
                            pago.fecha_liquidacion_estimada ? ValorSql::texto(*pago.fecha_liquidacion_estimada)
                                                            : ValorSql::nulo()}));
  return puro::Nada{};
}

// Reports commission and net as the rounded doubles, not the stored centésimos, and keeps the
// order of the payments.
ValorRespuesta pagos_a_respuesta(const std::vector<PagoPreparado>& pagos) {
  ValorRespuesta::Lista l;
  for (const auto& p : pagos)
    l.push_back(ValorRespuesta::dict({{"id_cuenta_destino", ValorRespuesta::entero(p.id_cuenta_destino)},
                                      {"metodo_pago", ValorRespuesta::texto(p.metodo_pago)},
                                      {"monto", ValorRespuesta::entero(p.monto)},
                                      {"comision_aplicada", ValorRespuesta::calculado(p.comision)},
                                      {"monto_neto", ValorRespuesta::calculado(p.monto_neto)}}));
  return ValorRespuesta::lista(std::move(l));
}

}  // namespace nucleo::inventario
