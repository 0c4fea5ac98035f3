// The exact fraction of the period comparisons. Amounts, quantities, unit
// prices and unit costs stay exact through every sum and product, so that a
// split of a change adds up to the last guaraní; only the answer rounds.
// Kept apart from FraccionPy, whose errors speak Python's Fraction and
// whose callers sum report rows.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <vector>

#include "caja/py.h"
#include "nucleo/error_negocio.h"
#include "puro/entero.h"
#include "puro/fraccion.h"
#include "puro/resultado.h"

namespace caja::comparacion {

template <class T>
using Res = puro::Resultado<T, nucleo::ErrorNegocio>;

// Always in lowest terms with a positive denominator; zero is 0/1, so two
// equal values have equal fields.
class Fraccion {
 public:
  Fraccion() = default;  // 0/1
  const puro::Entero& numerador() const { return n_; }
  const puro::Entero& denominador() const { return d_; }

  friend Fraccion operator+(const Fraccion& a, const Fraccion& b);
  friend Fraccion operator-(const Fraccion& a, const Fraccion& b);
  friend Fraccion operator*(const Fraccion& a, const Fraccion& b);
  friend Fraccion operator-(const Fraccion& a);
  friend std::strong_ordering operator<=>(const Fraccion& a, const Fraccion& b);
  friend bool operator==(const Fraccion&, const Fraccion&) = default;

 private:
  friend Res<Fraccion> crear_fraccion(puro::Entero n, puro::Entero d);
  friend Fraccion fraccion_desde_entero(int64_t n);
  Fraccion(puro::Entero n, puro::Entero d) : n_(std::move(n)), d_(std::move(d)) {}
  static Fraccion reducida(puro::Entero n, puro::Entero d);  // REQUIRES: d > 0

  puro::Entero n_ = 0;
  puro::Entero d_ = 1;
};

// n/d reduced; d == 0 is Interno "ZeroDivisionError: Fraction(n, 0)" (the
// letter n, whatever the numerator).
Res<Fraccion> crear_fraccion(puro::Entero n, puro::Entero d);
// n/1, exact for every int64_t.
Fraccion fraccion_desde_entero(int64_t n);
// The same value as another exact fraction.
Fraccion fraccion_desde_par(const puro::fraccion::FraccionPy& f);

// x / y; y == 0 fails as crear_fraccion does.
Res<Fraccion> dividir(const Fraccion& x, const Fraccion& y);

// From 0/1, first to last.
Fraccion suma_de_fracciones(const std::vector<Fraccion>& lista);

// The nearest integer, halves away from zero (5/2 -> 3, -5/2 -> -3): not
// Python's round(), which takes halves to even.
puro::Entero entero_mas_cercano(const Fraccion& a);

// The integer as an Int; FueraDeRango beyond 128 bits.
Res<py::NumeroExacto> entero_grande_a_i128(const puro::Entero& n);

// entero_mas_cercano as an Int; FueraDeRango beyond 128 bits.
Res<py::NumeroExacto> redondear_a_i128(const Fraccion& a);

// The nearest float; FueraDeRango beyond the float range.
Res<double> fraccion_a_float(const Fraccion& a);

// None when the row is absent (whatever b is); else a / b rounded by
// redondear_a_i128.
Res<std::optional<py::NumeroExacto>> cociente_redondeado(bool presente, const Fraccion& a, const Fraccion& b);

// (ingreso - costo) / ingreso * 100 as a float, to 2 decimals (Python's
// round); none when ingreso is 0.
Res<std::optional<double>> margen_pct(const Fraccion& ingreso, const Fraccion& costo);

// The integer square root of a/b rounded to odd: floor(sqrt(trunc(a/b))),
// with its lowest bit set when the root is not exact, so that a caller's
// later division of a scaled root still rounds correctly.
// REQUIRES: b != 0 and a/b >= 0.
puro::Entero raiz_a_impar(const puro::Entero& a, const puro::Entero& b);

}  // namespace caja::comparacion
