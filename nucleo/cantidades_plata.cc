/*
 * Turns typed money amounts into exact 64-bit integers and keeps a unit cost as a pair, a value in
 * hundredths over a number of base units, so that most costs need no rounding to be stored.
 * a_costo_por_base makes such a pair, costo_por_unidad and costo_por_base_float lead back to a
 * price per unit, and costo_promedio_nuevo merges two pairs. Amounts that do not fit exactly are
 * refused with a message that names the field. Range checks are made on big integers, before any
 * narrowing.
 */
#include "nucleo/cantidades_plata.h"

#include <cmath>

#include "nucleo/binario.h"
#include "puro/cantidades.h"
#include "puro/pyrepr.h"

namespace nucleo::cantidades_plata {

using puro::Entero;

namespace {

ErrorNegocio no_finito(std::string_view campo) { return ErrorNegocio::Valor(std::string(campo) + " no es un número finito"); }

ErrorNegocio demasiado_grande(std::string_view campo) {
  return ErrorNegocio::Valor(std::string(campo) + " es demasiado grande para guardarse");
}

// The exact fraction of a number: an Int as n/1, a float through its repr.
Res<FraccionPy> fraccion_de(const NumeroPy& numero, std::string_view campo) {
  if (const double* x = std::get_if<double>(&numero)) {
    // Has to come before the repr is taken, since the text of a NaN or an infinity names no
    // fraction.
    if (!std::isfinite(*x)) return puro::falla(no_finito(campo));
    // The repr gives the number as it was typed: 0.1 becomes 1/10. The exact binary value has a
    // large power of two below the line and would look like an amount with far too many decimals.
    return fraccion_por_repr(*x);
  }
  return puro::fraccion::desde_entero(std::get<Entero>(numero));
}

// The first value beyond int64_t, which is why the callers compare with >=.
const Entero& dos_a_la_63() {
  static const Entero v = Entero(1) << 63;
  return v;
}

}  // namespace

ErrorNegocio error_cantidad_a_negocio(puro::ErrorCantidad e) { return ErrorNegocio(std::move(e)); }

std::string texto_del_valor(const NumeroPy& numero) {
  if (const double* x = std::get_if<double>(&numero)) return puro::pyrepr::repr_abreviado(puro::ValorPy::Float(*x));
  return puro::pyrepr::repr_abreviado(puro::ValorPy::Int(std::get<Entero>(numero)));
}

Res<FraccionPy> fraccion_por_repr(double x) { return PROBAR(puro::fraccion::desde_texto(puro::pyrepr::repr_float(x))); }

Res<int64_t> a_guaranies(const NumeroPy& numero, std::string_view campo) {
  Entero n;
  if (const double* x = std::get_if<double>(&numero)) {
    if (!std::isfinite(*x)) return puro::falla(no_finito(campo));
    // Wholeness is judged on the double's own value: 1500.0 gives 1500, while 1500.5 gives nothing
    // and is refused, not rounded.
    std::optional<Entero> e = entero_exacto_de_float(*x);
    if (!e) {
      return puro::falla(ErrorNegocio::Valor(std::string(campo) + " (" + texto_del_valor(numero) +
                                             ") tiene decimales: los guaraníes se escriben sin decimales"));
    }
    n = std::move(*e);
  } else {
    n = std::get<Entero>(numero);
  }
  std::optional<int64_t> v = puro::a_i64(n);
  if (!v) return puro::falla(demasiado_grande(campo));
  return *v;
}

Res<int64_t> a_centesimos(const NumeroSimple& numero, std::string_view campo) {
  // Widened to NumeroPy so that fraccion_de and texto_del_valor can serve both alternatives.
  NumeroPy amplio = std::holds_alternative<double>(numero) ? NumeroPy(std::get<double>(numero))
                                                           : NumeroPy(Entero(std::get<int64_t>(numero)));
  FraccionPy f = PROBAR(fraccion_de(amplio, campo));
  f = puro::fraccion::por_entero(f, 100);
  // Relies on the fraction being in lowest terms: 12.34 is 617/50 and times 100 gives 1234/1,
  // while 12.345 is 2469/200 and gives 2469/2, which is refused.
  if (f.denominador != 1) {
    return puro::falla(ErrorNegocio::Valor(std::string(campo) + " (" + texto_del_valor(amplio) +
                                           ") tiene más de dos decimales: no se puede guardar exacto en centésimos"));
  }
  std::optional<int64_t> v = puro::a_i64(f.numerador);
  if (!v) return puro::falla(demasiado_grande(campo));
  return *v;
}

Res<CostoPar> a_costo_por_base(const NumeroPy& numero, std::string_view unidad, std::string_view campo) {
  FraccionPy f = PROBAR(fraccion_de(numero, campo));
  const puro::cantidades::UnidadMedida* u = PROBAR(puro::cantidades::buscar_unidad(unidad));
  // From a price per unit to hundredths per base unit: 15000 per kg, with 1000000 base units in a
  // kg, becomes 1500000/1000000, stored as 3 per 2.
  f = PROBAR(puro::fraccion::dividir_por_entero(puro::fraccion::por_entero(f, 100), u->factor));
  if (f.numerador.sign() < 0) return puro::falla(ErrorNegocio::Valor(std::string(campo) + " no puede ser negativo"));
  // Both halves of the pair must fit. A small price with many decimals can fail through its
  // denominator alone.
  if (f.numerador >= dos_a_la_63() || f.denominador >= dos_a_la_63()) {
    return puro::falla(ErrorNegocio::Valor(std::string(campo) + " (" + texto_del_valor(numero) +
                                           ") no se puede guardar exacto: tiene demasiados dígitos"));
  }
  return CostoPar{f.numerador.convert_to<int64_t>(), f.denominador.convert_to<int64_t>()};
}

Res<FraccionPy> costo_por_unidad(int64_t valor, int64_t por_base, std::string_view unidad) {
  const puro::cantidades::UnidadMedida* u = PROBAR(puro::cantidades::buscar_unidad(unidad));
  Entero num = Entero(valor) * u->factor;
  if (por_base == 0) return puro::falla(ErrorNegocio::Interno("ZeroDivisionError: Fraction(" + num.str() + ", 0)"));
  // The 100 undoes the hundredths, and the sign moves to the numerator so the denominator stays
  // positive. The pair is not reduced: 3 per 2 in kg gives 3000000/200, which is 15000.
  Entero den = abs(Entero(por_base)) * 100;
  if (por_base < 0) num = -num;
  return FraccionPy{num, den};
}

Res<std::optional<double>> costo_por_base_float(const std::optional<CostoPar>& costo, std::string_view unidad) {
  // No cost stays an empty result and is not turned into 0.
  if (!costo) return std::optional<double>{};
  FraccionPy f = PROBAR(costo_por_unidad(costo->first, costo->second, unidad));
  std::optional<double> x = puro::numeros::dividir_enteros_a_float(f.numerador, f.denominador);
  if (!x) return puro::falla(ErrorNegocio::FueraDeRango());
  return std::optional<double>{*x};
}

// Adds by cross multiplication: 1/2 and 1/3 give 5/6. If nueva fails, the result is a default
// FraccionPy and not an error, so callers must pass denominators other than zero.
FraccionPy sumar_fracciones(const std::pair<Entero, Entero>& a, const std::pair<Entero, Entero>& b) {
  return puro::fraccion::nueva(a.first * b.second + b.first * a.second, a.second * b.second)
      .valor_o(FraccionPy{});
}

// The new pair is total value over total quantity: 100 base units at 3/2 and 50 at 2/1 are worth
// 150 + 100, so the result is 250 per 150, left unreduced.
Res<CostoPar> costo_promedio_nuevo(int64_t stock, int64_t valor, int64_t por_base, int64_t cantidad,
                                   int64_t nuevo_valor, int64_t nuevo_por_base) {
  // With no stock on hand there is nothing to average, so the new cost is taken over as it is.
  if (stock < 1) return CostoPar{nuevo_valor, nuevo_por_base};
  FraccionPy x1 = PROBAR(puro::fraccion::nueva(Entero(stock) * valor, por_base));
  FraccionPy x2 = PROBAR(puro::fraccion::nueva(Entero(cantidad) * nuevo_valor, nuevo_por_base));
  // Rounds once, on the exact sum; rounding each part first could shift the total.
  Entero v = puro::cantidades::redondear_fraccion(
      sumar_fracciones({x1.numerador, x1.denominador}, {x2.numerador, x2.denominador}));
  // Added as big integers, because the sum of two int64_t values can overflow before the check
  // below sees it.
  Entero q = Entero(stock) + cantidad;
  if (v >= dos_a_la_63() || q >= dos_a_la_63()) {
    return puro::falla(ErrorNegocio::Valor("El costo promedio que quedaría es demasiado grande para guardarse"));
  }
  return CostoPar{v.convert_to<int64_t>(), q.convert_to<int64_t>()};
}

}  // namespace nucleo::cantidades_plata
