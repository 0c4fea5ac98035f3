/*
 * Checks that fractions come out reduced with a positive denominator, and that a zero denominator
 * is reported with its numerator.
 */
#include "caja/fracciones.h"

#include <gtest/gtest.h>

#include "nucleo/error_negocio.h"

namespace caja {
namespace {

using nucleo::ErrorNegocio;

// Dereferences the result unchecked, so d must not be 0.
FraccionPy fr(int64_t n, int64_t d = 1) { return *fraccion_de_enteros(n, d); }

TEST(Fracciones, SumaRestaYReduccion) {
  EXPECT_EQ(sumar_fracciones(fr(1, 2), fr(1, 3)), fr(5, 6));
  // Zero has a single form, 0/1, whatever the denominators were.
  EXPECT_EQ(sumar_fracciones(fr(3, 4), fr(-3, 4)), (FraccionPy{0, 1}));
  EXPECT_EQ(restar_fracciones(fr(1, 6), fr(1, 3)), fr(-1, 6));
  EXPECT_EQ(restar_fracciones(fr(1, 2), fr(1, 2)), (FraccionPy{0, 1}));
  EXPECT_EQ(restar_fracciones(fr(-1, 2), fr(-1, 2)), (FraccionPy{0, 1}));

  EXPECT_EQ(fr(6, -4), (FraccionPy{-3, 2}));
  EXPECT_EQ(fr(-6, -4), (FraccionPy{3, 2}));
  EXPECT_EQ(fraccion_py_desde_entero(-7), (FraccionPy{-7, 1}));
  const puro::Entero grande = puro::Entero(1) << 100;
  // Both terms exceed int64_t; cancelling their common factor 2^101 leaves 3/2.
  EXPECT_EQ(*nueva_fraccion(grande * 6, grande * 4), (FraccionPy{3, 2}));
}

TEST(Fracciones, DenominadorCeroLlevaElNumerador) {
  EXPECT_EQ(fraccion_de_enteros(6, 0).error(), ErrorNegocio::Interno("ZeroDivisionError: Fraction(6, 0)"));
  EXPECT_EQ(fraccion_de_enteros(-3, 0).error(), ErrorNegocio::Interno("ZeroDivisionError: Fraction(-3, 0)"));
  // 0/0 fails like any other zero denominator.
  EXPECT_EQ(nueva_fraccion(0, 0).error(), ErrorNegocio::Interno("ZeroDivisionError: Fraction(0, 0)"));
}

}  // namespace
}  // namespace caja
