/*
 * Exact addition, subtraction and checked construction of fractions, passed on to the nucleo and
 * puro arithmetic with construction errors converted to ErrorNegocio.
 */
#include "caja/fracciones.h"

#include "caja/errores.h"
#include "nucleo/cantidades_plata.h"

namespace caja {

FraccionPy sumar_fracciones(const FraccionPy& a, const FraccionPy& b) {
  return nucleo::cantidades_plata::sumar_fracciones({a.numerador, a.denominador}, {b.numerador, b.denominador});
}

FraccionPy restar_fracciones(const FraccionPy& a, const FraccionPy& b) {
  // Only the numerator is negated, which keeps the denominator positive as the sum requires: 1/6 -
  // 1/3 becomes 1/6 + (-1/3) = -1/6.
  return nucleo::cantidades_plata::sumar_fracciones({a.numerador, a.denominador}, {-b.numerador, b.denominador});
}

puro::Resultado<FraccionPy, nucleo::ErrorNegocio> nueva_fraccion(const puro::Entero& n, const puro::Entero& d) {
  auto f = puro::fraccion::nueva(n, d);
  if (!f) return puro::falla(convertir_error_cantidad(std::move(f).error()));
  return std::move(f).valor();
}

puro::Resultado<FraccionPy, nucleo::ErrorNegocio> fraccion_de_enteros(int64_t n, int64_t d) {
  return nueva_fraccion(puro::Entero(n), puro::Entero(d));
}

FraccionPy fraccion_py_desde_entero(int64_t n) { return puro::fraccion::desde_entero(puro::Entero(n)); }

}  // namespace caja
