// Exact decimals: a finite value of Python's Decimal under the default
// context (28 significant digits, ties to even). Values keep the form they
// were written in (1.50 stays mantisa 150, exponente -2); there is no
// negative zero. No operation fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "puro/entero.h"

namespace puro::dec {

struct DecimalPy {
  Entero mantisa;         // the digits, with the sign of the number
  int64_t exponente = 0;  // value = mantisa * 10^exponente
};

// 10^n, exact. Powers up to a few hundred are kept ready.
Entero potencia_de_diez(uint64_t n);

// Digits of |n| in decimal; zero counts as one digit.
uint64_t cantidad_de_digitos(const Entero& n);

// m / q rounded to nearest, ties to even. REQUIRES: q > 0.
Entero dividir_redondeando(const Entero& m, const Entero& q);

// The decimal written by a text of the decimal-field grammar: an optional
// "-", ASCII digits, optionally "." and ASCII digits. Never rounded.
// REQUIRES: the caller matched the grammar (other characters are ignored).
DecimalPy desde_texto(std::string_view texto);

// n * 10^-lugares, trailing zeros removed while the exponent is negative,
// then adjusted to 28 digits.
DecimalPy desde_base(const Entero& n, uint32_t lugares);

// Rounds the mantissa to at most 28 significant digits, ties to even.
DecimalPy ajustar_precision(DecimalPy d);

DecimalPy multiplicar(const DecimalPy& a, const DecimalPy& b);
DecimalPy por_entero(const DecimalPy& d, const Entero& k);
DecimalPy por_potencia_de_diez(const DecimalPy& d, uint64_t n);

// Integer part, truncated toward zero (-1.9 gives -1).
Entero a_entero_truncado(const DecimalPy& d);
bool es_entero(const DecimalPy& d);
// |d| == 1 exactly (1, 1.000, -1.00).
bool es_uno(const DecimalPy& d);
bool es_cero(const DecimalPy& d);
bool es_negativo(const DecimalPy& d);
DecimalPy valor_absoluto(const DecimalPy& d);

// Rounded to exactly `lugares` places, ties to even, "." as separator; a
// value that rounds to zero has no sign (-0.004 with 2 places is 0.00).
std::string a_texto_fijo(const DecimalPy& d, uint32_t lugares);

// The nearest double, ties to even; beyond the range an infinity, below the
// smallest subnormal a zero, of the value's sign.
double a_float(const DecimalPy& d);

}  // namespace puro::dec
