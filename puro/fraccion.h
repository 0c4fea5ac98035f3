// Exact fractions as Python's Fraction: always in lowest terms with a
// positive denominator (zero is 0/1), with Python's error texts.
#pragma once

#include <string_view>

#include "puro/entero.h"
#include "puro/error_cantidad.h"
#include "puro/resultado.h"

namespace puro::fraccion {

struct FraccionPy {
  Entero numerador;       // carries the sign
  Entero denominador = 1;  // > 0
  friend bool operator==(const FraccionPy&, const FraccionPy&) = default;
};

using ResFraccion = Resultado<FraccionPy, ErrorCantidad>;

// n/d in lowest terms; d == 0 fails with DivisionPorCero "Fraction(n, 0)".
ResFraccion nueva(const Entero& n, const Entero& d);
FraccionPy desde_entero(const Entero& n);
FraccionPy por_entero(const FraccionPy& f, const Entero& k);
FraccionPy multiplicar(const FraccionPy& a, const FraccionPy& b);
// k == 0 fails with DivisionPorCero "Fraction(<numerator of f>, 0)".
ResFraccion dividir_por_entero(const FraccionPy& f, const Entero& k);

// Python's Fraction of a decimal text: surrounding Unicode White_Space
// removed, an optional sign, ASCII digits with an optional point (at least
// one digit), an optional exponent that fits 64 bits. Anything else fails
// with Valor "Invalid literal for Fraction: " + the repr of the text.
// Exponents beyond +-1000000 are refused the same way: no text the system
// writes comes near them, and 10^exponent must stay affordable.
ResFraccion desde_texto(std::string_view texto);

}  // namespace puro::fraccion
