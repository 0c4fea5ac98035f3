/*
 * Pins the fraction rules with small numbers: lowest terms, the sign on the numerator, zero as
 * 0/1, and the exact error texts for zero divisors and unreadable literals.
 */
#include "puro/fraccion.h"

#include <gtest/gtest.h>

#include "puro/pyrepr.h"

namespace puro::fraccion {
namespace {

// Does not normalise, so the arguments must already be in lowest terms with a positive
// denominator.
FraccionPy F(long long n, long long d) { return FraccionPy{n, d}; }

TEST(Fraccion, Nueva) {
  EXPECT_EQ(nueva(6, -4).valor(), F(-3, 2));
  EXPECT_EQ(nueva(0, -5).valor(), F(0, 1));
  EXPECT_EQ(nueva(-10, -4).valor(), F(5, 2));
  EXPECT_EQ(nueva(-2, 0).error(), ErrorCantidad::DivisionPorCero("Fraction(-2, 0)"));
  EXPECT_EQ(nueva(0, 0).error(), ErrorCantidad::DivisionPorCero("Fraction(0, 0)"));
  EXPECT_EQ(dividir_por_entero(F(3, 4), -3).valor(), F(-1, 4));
  EXPECT_EQ(dividir_por_entero(F(3, 4), 0).error(), ErrorCantidad::DivisionPorCero("Fraction(3, 0)"));
  EXPECT_EQ(por_entero(F(3, 4), 2), F(3, 2));
  EXPECT_EQ(por_entero(F(3, 4), 0), F(0, 1));
  EXPECT_EQ(multiplicar(F(3, 4), F(-2, 9)), F(-1, 6));
  EXPECT_EQ(multiplicar(F(3, 4), F(0, 1)), F(0, 1));
  EXPECT_EQ(desde_entero(-7), F(-7, 1));
}

TEST(Fraccion, DesdeTexto) {
  struct Caso {
    std::string texto;
    long long n, d;
  } validos[] = {
      {"1.5", 3, 2}, {" -0.250 ", -1, 4}, {"1.", 1, 1}, {".5", 1, 2}, {"2.5e-3", 1, 400},
      {"1E3", 1000, 1}, {"-0", 0, 1}, {"\u30001.5", 3, 2}, {"1e+05", 100000, 1}, {"+7\u2029", 7, 1},
      {"0.1", 1, 10}, {"1.5e-5", 3, 200000}, {"\u00a0\u0085 3 \t\r\n", 3, 1},
  };
  for (const auto& c : validos) EXPECT_EQ(desde_texto(c.texto).valor(), F(c.n, c.d)) << c.texto;
  // U+001C and U+200B are not White_Space, so they stay in the text and are refused; U+0661 is a
  // digit, but not an ASCII one.
  for (const std::string t : {"\u001c1", "1/2", "1_000", "\u0661", ".", "+", "e5", "", "1e", "1e+",
                              "1 2", "1..2", "1,5", "--1", "1e99999999999999999999", "0x10",
                              "1e1000001", "1.5\u200b"}) {
    auto r = desde_texto(t);
    ASSERT_FALSE(r.ok()) << t;
    EXPECT_EQ(r.error(), ErrorCantidad::Valor("Invalid literal for Fraction: " + pyrepr::repr_texto(t))) << t;
  }
  EXPECT_EQ(desde_texto("1/2").error().mensaje, "Invalid literal for Fraction: '1/2'");
  // The exponent 9223372036854775808 still fits the negative 64-bit limit; the cap of 1000000 is
  // what refuses it.
  EXPECT_EQ(desde_texto("9223372036854775807e-9223372036854775808").error().clase,
            ErrorCantidad::Clase::Valor);
}

}  // namespace
}  // namespace puro::fraccion
