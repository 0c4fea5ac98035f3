/*
 * Does exact arithmetic on big integers and rounds only when a result leaves as an integer or a
 * float. Equality compares fields, so every operation must return lowest terms: most go through
 * reducida, and the few that build a Fraccion directly start from one already reduced. Numerators
 * and denominators from outside enter by crear_fraccion, which refuses a zero denominator and
 * fixes the sign. Failures come from a zero divisor or from a result too large for its target
 * type.
 */
#include "caja/comparacion/fraccion.h"

#include <utility>

namespace caja::comparacion {

using nucleo::ErrorNegocio;
using puro::Entero;

Fraccion Fraccion::reducida(Entero n, Entero d) {
  // Zero has a single form, 0/1, whatever denominator came in.
  if (n == 0) return Fraccion();
  const Entero g = boost::multiprecision::gcd(n, d);
  if (g != 1) {
    n /= g;
    d /= g;
  }
  return Fraccion(std::move(n), std::move(d));
}

Res<Fraccion> crear_fraccion(Entero n, Entero d) {
  if (d == 0) return puro::falla(ErrorNegocio::Interno("ZeroDivisionError: Fraction(n, 0)"));
  // The sign moves to the numerator before reducing, as reducida needs d > 0: 6/-4 becomes -6/4
  // and then -3/2.
  if (d < 0) {
    n = -n;
    d = -d;
  }
  return Fraccion::reducida(std::move(n), std::move(d));
}

Fraccion fraccion_desde_entero(int64_t n) { return Fraccion(Entero(n), Entero(1)); }

Fraccion fraccion_desde_par(const puro::fraccion::FraccionPy& f) {
  // A FraccionPy holds a positive denominator, so this cannot fail.
  return crear_fraccion(f.numerador, f.denominador).valor_o(Fraccion());
}

Fraccion operator+(const Fraccion& a, const Fraccion& b) {
  // Equal denominators need no cross products, but the sum may still reduce: 1/6 + 1/6 is 2/6,
  // then 1/3.
  if (a.d_ == b.d_) return Fraccion::reducida(a.n_ + b.n_, a.d_);
  return Fraccion::reducida(a.n_ * b.d_ + b.n_ * a.d_, a.d_ * b.d_);
}

// Changing the sign keeps the terms lowest, so reducida is not needed.
Fraccion operator-(const Fraccion& a) { return Fraccion(-a.n_, a.d_); }

Fraccion operator-(const Fraccion& a, const Fraccion& b) { return a + (-b); }

Fraccion operator*(const Fraccion& a, const Fraccion& b) {
  return Fraccion::reducida(a.n_ * b.n_, a.d_ * b.d_);
}

std::strong_ordering operator<=>(const Fraccion& a, const Fraccion& b) {
  // Cross products keep the order only because both denominators are positive: 1/3 < 1/2 since 1 *
  // 2 < 1 * 3.
  const Entero izq = a.n_ * b.d_, der = b.n_ * a.d_;
  if (izq < der) return std::strong_ordering::less;
  if (der < izq) return std::strong_ordering::greater;
  return std::strong_ordering::equal;
}

Res<Fraccion> dividir(const Fraccion& x, const Fraccion& y) {
  // A negative y makes the new denominator negative and a zero y makes it 0; crear_fraccion deals
  // with both, so reducida could not replace it.
  return crear_fraccion(x.numerador() * y.denominador(), x.denominador() * y.numerador());
}

Fraccion suma_de_fracciones(const std::vector<Fraccion>& lista) {
  Fraccion s;
  for (const Fraccion& f : lista) s = s + f;
  return s;
}

Entero entero_mas_cercano(const Fraccion& a) {
  const Entero& n = a.numerador();
  const Entero& d = a.denominador();
  // Adds one half to the absolute value and truncates: 5/2 gives (10 + 2) / 4 = 3, and 7/3 gives
  // (14 + 3) / 6 = 2. The sign goes back on afterwards, which sends negative halves away from zero
  // too.
  const Entero m = (2 * abs(n) + d) / (2 * d);
  return n < 0 ? Entero(-m) : m;
}

Res<py::NumeroExacto> entero_grande_a_i128(const Entero& n) {
  const auto r = puro::a_i128(n);
  if (!r) return puro::falla(ErrorNegocio::FueraDeRango());
  return py::NumeroExacto::Int(*r);
}

Res<py::NumeroExacto> redondear_a_i128(const Fraccion& a) { return entero_grande_a_i128(entero_mas_cercano(a)); }

Res<double> fraccion_a_float(const Fraccion& a) { return py::dividir_enteros_grandes(a.numerador(), a.denominador()); }

Res<std::optional<py::NumeroExacto>> cociente_redondeado(bool presente, const Fraccion& a, const Fraccion& b) {
  // Checked before dividing, so an absent row may come with b = 0.
  if (!presente) return std::optional<py::NumeroExacto>();
  const Fraccion q = PROBAR(dividir(a, b));
  return std::optional(PROBAR(redondear_a_i128(q)));
}

Res<std::optional<double>> margen_pct(const Fraccion& ingreso, const Fraccion& costo) {
  // Must come before the division, which would fail on an income of 0.
  if (ingreso == Fraccion()) return std::optional<double>();
  const Fraccion m = PROBAR(dividir(ingreso - costo, ingreso)) * fraccion_desde_entero(100);
  return std::optional(py::redondear_decimales(PROBAR(fraccion_a_float(m)), 2));
}

Entero raiz_a_impar(const Entero& a, const Entero& b) {
  const Entero q = a / b;  // truncated toward zero
  Entero r = 0;
  if (q > 0) {
    // Newton's iteration from a power of two above the root only descends.
    Entero x = Entero(1) << ((puro::bits(q) + 1) / 2);
    // For q = 17, x goes 8, 5, 4; the next y is 4 again, so the loop stops with the floor of the
    // root.
    while (true) {
      Entero y = (x + q / x) >> 1;
      if (y >= x) break;
      x = std::move(y);
    }
    r = std::move(x);
  }
  // Compared with a and not q, so a remainder dropped by a / b also counts as inexact. 1/4 has q =
  // 0 and r = 0, yet 0 is not 1, so the result is 1.
  if (r * r * b == a) return r;
  return r | 1;
}

}  // namespace caja::comparacion
