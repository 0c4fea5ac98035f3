// Exact fractions of money and quantities as reports sum them: Python's
// Fraction on puro::fraccion::FraccionPy (lowest terms, denominator > 0).
#pragma once

#include <cstdint>

#include "nucleo/error_negocio.h"
#include "puro/entero.h"
#include "puro/fraccion.h"
#include "puro/resultado.h"

namespace caja {

using puro::fraccion::FraccionPy;

// a + b and a - b, reduced. REQUIRES: both in lowest terms with a positive
// denominator, as every FraccionPy is built; the reduction then cannot fail.
FraccionPy sumar_fracciones(const FraccionPy& a, const FraccionPy& b);
FraccionPy restar_fracciones(const FraccionPy& a, const FraccionPy& b);

// n/d reduced; d == 0 is Interno "ZeroDivisionError: Fraction(n, 0)".
puro::Resultado<FraccionPy, nucleo::ErrorNegocio> nueva_fraccion(const puro::Entero& n, const puro::Entero& d);
puro::Resultado<FraccionPy, nucleo::ErrorNegocio> fraccion_de_enteros(int64_t n, int64_t d);

// n/1.
FraccionPy fraccion_py_desde_entero(int64_t n);

}  // namespace caja
