// Exact operations between doubles and integers as Python computes them:
// the integer of an integral float, float.as_integer_ratio(), round(x, n)
// on the float's exact value, float(int) and '%.{p}g' % x.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "puro/entero.h"

namespace nucleo {

// The equal integer; nothing for NaN, infinities and non-integral values.
std::optional<puro::Entero> entero_exacto_de_float(double x);

// (numerator, denominator) in lowest terms, denominator a positive power of
// two. REQUIRES: x finite.
std::pair<puro::Entero, puro::Entero> float_a_fraccion(double x);

// Python 3's round(x, n): the exact value rounded to n decimals, ties to
// even; zeros, infinities and NaN unchanged; a negative x that rounds to
// zero gives -0.0.
double redondear_float(double x, uint32_t n);

// Python's float(int) for a 64-bit integer: nearest, ties to even.
double entero_a_float(int64_t v);

namespace binario {

// Python's '%.{p}g' % x. REQUIRES: 1 <= p <= 65536.
std::string float_a_texto_g(double x, uint32_t p);

}  // namespace binario
}  // namespace nucleo
