/*
 * Converts quantities typed in a unit into whole counts of base units, and such counts back into
 * numbers and text. The arithmetic runs on exact decimals, big integers and fractions; a double
 * appears only as the result of base_a_float_en_unidad. The two cantidad_a_base functions differ
 * in how they find the unit and share a_base, which holds the admission checks.
 * cantidad_receta_a_base goes its own way because it returns a ratio of two integers, which can
 * also express a fraction of a base unit.
 */
#include "nucleo/cantidades.h"

#include "puro/cantidades.h"
#include "puro/dec.h"

namespace nucleo {

using puro::Entero;
using puro::ErrorCantidad;
using puro::ValorPy;
namespace cant = puro::cantidades;
namespace dec = puro::dec;

namespace {

ErrorCantidad invalida(std::string m) { return ErrorCantidad::CantidadInvalida(std::move(m)); }

std::string recibido(const ValorPy& v) { return " (recibido " + cant::describir_recibido(v) + ")"; }

// The order of the checks decides the message when several rules are broken: decimals first, then
// range, sign and zero.
ResCantidad<int64_t> a_base(const ValorPy& valor, const cant::UnidadMedida& u, const OpcionesCantidad& o) {
  const uint32_t d = o.decimales_de_escala ? cant::decimales_de_unidad(u) : u.decimales;
  dec::DecimalPy x = PROBAR(cant::leer_decimal_json(o.campo, valor));
  const std::string nombre(u.nombre);
  // x times 10^d is whole exactly when x needs no more than d decimals: with d = 3, 1.2345 becomes
  // 1234.5 and is refused, while 1.2500 becomes 1250 and passes, as trailing zeros do not count.
  if (!dec::es_entero(dec::por_potencia_de_diez(x, d))) {
    if (d == 0) return puro::falla(invalida(o.campo + " en " + nombre + " va entera" + recibido(valor)));
    return puro::falla(
        invalida(o.campo + ": " + nombre + " admite hasta " + std::to_string(d) + " decimales" + recibido(valor)));
  }
  Entero n = dec::a_entero_truncado(dec::por_entero(x, u.factor));
  // Tested on the big integer, so the narrowing at the end sees only values within TOPE_BASE. A
  // hugely negative quantity is reported as out of range, not as negative.
  if (abs(n) > cant::TOPE_BASE) return puro::falla(invalida(o.campo + " está fuera de rango" + recibido(valor)));
  if (n.sign() < 0 && !o.admite_negativo) {
    return puro::falla(invalida(o.campo + " no puede ser negativa" + recibido(valor)));
  }
  if (n.is_zero() && !o.admite_cero) return puro::falla(invalida(o.campo + " tiene que ser mayor que cero"));
  return cant::a_i64_acotado(n);
}

}  // namespace

ResCantidad<int64_t> cantidad_a_base(const ValorPy& valor, const ValorPy& unidad, const OpcionesCantidad& opciones) {
  const cant::UnidadMedida* u = PROBAR(cant::unidad_de_valor(unidad));
  return a_base(valor, *u, opciones);
}

ResCantidad<int64_t> cantidad_a_base_por_nombre(const ValorPy& valor, std::string_view unidad,
                                                const OpcionesCantidad& opciones) {
  const cant::UnidadMedida* u = PROBAR(cant::buscar_unidad(unidad));
  return a_base(valor, *u, opciones);
}

ResCantidad<double> base_a_float_en_unidad(const Entero& n, std::string_view unidad) {
  const cant::UnidadMedida* u = PROBAR(cant::buscar_unidad(unidad));
  return dec::a_float(dec::desde_base(n, cant::decimales_de_unidad(*u)));
}

ResCantidad<std::string> cantidad_con_unidad_texto(const Entero& n, std::string_view unidad) {
  const cant::UnidadMedida* u = PROBAR(cant::buscar_unidad(unidad));
  const uint32_t d = cant::decimales_de_unidad(*u);
  const dec::DecimalPy q = dec::desde_base(n, d);
  // The digits are made from the absolute value and the sign is put back later, so grouping never
  // meets a minus. For 1234500000 base units in kg the text splits into "1234" and "500000", and
  // ends as "1.234,5 kg".
  const std::string fijo = dec::a_texto_fijo(dec::valor_absoluto(q), d);
  const size_t punto = fijo.find('.');
  // Without a point, punto is npos and substr takes the whole text as the integer part.
  std::string entero = fijo.substr(0, punto);
  std::string fraccion = punto == std::string::npos ? "" : fijo.substr(punto + 1);
  while (!fraccion.empty() && fraccion.back() == '0') fraccion.pop_back();
  // Drops leading zeros but keeps a single "0" when there is no other digit, as in "0,5".
  const size_t primero = entero.find_first_not_of('0');
  entero = primero == std::string::npos ? "0" : entero.substr(primero);
  std::string r = dec::es_negativo(q) ? "-" : "";
  r += cant::agrupar_miles(entero);
  if (!fraccion.empty()) r += "," + fraccion;
  std::string nombre(u->nombre);
  // Only exactly one takes the singular: -1 is "-1 unidades".
  if (!dec::es_uno(q) || dec::es_negativo(q)) {
    if (nombre == "unidad") nombre = "unidades";
    if (nombre == "litro") nombre = "litros";
  }
  return r + " " + nombre;
}

ResCantidad<Entero> importe_de_linea(const Entero& cantidad_base, std::string_view unidad,
                                     const puro::numeros::NumeroPy& precio) {
  return cant::monto_linea_exacto(cantidad_base, ValorPy::Str(std::string(unidad)), precio);
}

ResCantidad<int64_t> merma_desde_bruto_neto(const ValorPy& bruto, const ValorPy& neto, const ValorPy& unidad,
                                            std::string_view campo) {
  const std::string c(campo);
  const int64_t b = PROBAR(cantidad_a_base(bruto, unidad, OpcionesCantidad{c + ": lo comprado"}));
  const int64_t n = PROBAR(cantidad_a_base(neto, unidad, OpcionesCantidad{c + ": lo que queda"}));
  if (n > b) return puro::falla(invalida(c + ": lo que queda no puede ser más que lo comprado"));
  // n is above zero here, because the default options refuse zero and negative quantities, so the
  // division is defined. Bought 1.25 kg and left 1 kg gives 10000 * 250000 / 1000000 = 2500. The
  // base is what remains, so the result can pass 10000: 3 kg down to 1 kg gives 20000.
  puro::fraccion::FraccionPy f = PROBAR(puro::fraccion::nueva(Entero(10000) * (Entero(b) - n), n));
  return cant::a_i64_acotado(cant::redondear_fraccion(f));
}

ResCantidad<std::pair<int64_t, int64_t>> cantidad_receta_a_base(const ValorPy& valor, const ValorPy& unidad,
                                                                std::string_view unidad_destino,
                                                                std::optional<std::string_view> nombre) {
  const std::string etiqueta =
      nombre && !nombre->empty() ? "\"" + std::string(*nombre) + "\"" : std::string("La cantidad");
  const cant::UnidadMedida* u = PROBAR(cant::unidad_de_valor(unidad));
  const cant::UnidadMedida* destino = PROBAR(cant::buscar_unidad(unidad_destino));
  const dec::DecimalPy x = PROBAR(cant::leer_decimal_json(etiqueta, valor));
  // With zero and negatives out of the way, the loop below needs to check only the upper bound.
  if (dec::es_cero(x) || dec::es_negativo(x)) return puro::falla(invalida(etiqueta + " tiene que ser mayor que cero"));
  const dec::DecimalPy en_base = dec::por_entero(x, u->factor);
  // Starting at 0 makes the first whole result the one with the smallest power. A quantity worth
  // 1.5 base units fails at i = 0 and gives 15 at i = 1, paired with ten times the target unit's
  // factor, so the ratio is unchanged.
  for (uint64_t i = 0; i <= 6; ++i) {
    const dec::DecimalPy escalado = dec::por_potencia_de_diez(en_base, i);
    if (!dec::es_entero(escalado)) continue;
    const Entero cantidad = dec::a_entero_truncado(escalado);
    // Further powers only make the number larger, so the search stops and ends in the error below.
    if (cantidad > cant::TOPE_BASE) break;
    return std::pair<int64_t, int64_t>{cant::a_i64_acotado(cantidad),
                                       cant::a_i64_acotado(Entero(destino->factor) * dec::potencia_de_diez(i))};
  }
  return puro::falla(invalida(etiqueta + " en " + std::string(u->nombre) +
                              " tiene demasiados decimales o está fuera de rango" + recibido(valor)));
}

}  // namespace nucleo
