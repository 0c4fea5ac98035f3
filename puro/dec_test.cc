/*
 * Checks the decimal arithmetic in two ways: against a table of cases read from a file, and
 * against small hand-written cases for the edges. Operands are mostly built with desde_texto, so a
 * fault there would show up in many tests at once. Mantissa and exponent are compared separately
 * where the written form matters, since 1.50 and 1.5 are equal in value but not in form.
 */
#include "puro/dec.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>

#include "pruebas/apoyo.h"

namespace puro::dec {
namespace {

// The two infinities are matched by name; the rest goes to from_chars, which does not depend on
// the locale.
double leer_double(const std::string& s) {
  if (s == "inf") return HUGE_VAL;
  if (s == "-inf") return -HUGE_VAL;
  double x = 0;
  std::from_chars(s.data(), s.data() + s.size(), x);
  return x;
}

TEST(Decimal, CasosDePython) {
  int vistos = 0;
  // The first column picks the operation. A mult row holds two factors, then the mantissa and
  // exponent of the product; a fijo row holds a text, the places and the result; any other row
  // holds a mantissa, an exponent and the expected double.
  for (const auto& c : pruebas::leer_casos("puro/casos/decimales.tsv")) {
    SCOPED_TRACE(c[0] + " " + c[1] + " " + c[2]);
    if (c[0] == "mult") {
      DecimalPy p = multiplicar(desde_texto(c[1]), desde_texto(c[2]));
      EXPECT_EQ(p.mantisa.str(), c[3]);
      EXPECT_EQ(std::to_string(p.exponente), c[4]);
    } else if (c[0] == "fijo") {
      EXPECT_EQ(a_texto_fijo(desde_texto(c[1]), std::stoul(c[2])), c[3]);
    } else {
      double x = a_float(DecimalPy{Entero(c[1]), std::stoll(c[2])});
      double esperado = leer_double(c[3]);
      // -0.0 == 0.0 is true, so the sign needs its own check.
      EXPECT_EQ(std::signbit(x), std::signbit(esperado));
      EXPECT_EQ(x, esperado);
    }
    ++vistos;
  }
  // Without this, an empty or shortened case file would pass with little or nothing compared.
  EXPECT_GT(vistos, 900);
}

TEST(Decimal, DesdeTextoGuardaLaForma) {
  DecimalPy d = desde_texto("000123.4500");
  EXPECT_EQ(d.mantisa, 1234500);
  EXPECT_EQ(d.exponente, -4);
  // Not whole because 1234500 is no multiple of 10^4; the remainder 4500 is the fraction .4500.
  EXPECT_FALSE(es_entero(d));
  EXPECT_EQ(a_entero_truncado(d), 123);
  DecimalPy neg = desde_texto("-12.50");
  EXPECT_EQ(neg.mantisa, -1250);
  EXPECT_EQ(neg.exponente, -2);
  DecimalPy cero = desde_texto("-0.00");
  EXPECT_TRUE(es_cero(cero));
  EXPECT_FALSE(es_negativo(cero));
  EXPECT_EQ(a_texto_fijo(cero, 2), "0.00");
  EXPECT_EQ(a_entero_truncado(desde_texto("-1.9")), -1);
  // Longer than any machine integer: still exact.
  EXPECT_EQ(desde_texto("123456789012345678901234567890.5").mantisa.str(),
            "1234567890123456789012345678905");
}

TEST(Decimal, DesdeBase) {
  struct Caso {
    int64_t n;
    uint32_t lugares;
    int64_t mantisa, exponente;
  } casos[] = {{1500, 3, 15, -1}, {2000, 3, 2, 0}, {20, 0, 20, 0}, {0, 6, 0, 0},
               {-350000, 6, -35, -2}, {1, 6, 1, -6}};
  for (const auto& c : casos) {
    DecimalPy d = desde_base(c.n, c.lugares);
    EXPECT_EQ(d.mantisa, c.mantisa) << c.n;
    EXPECT_EQ(d.exponente, c.exponente) << c.n;
  }
  // 30 significant digits become 28, ties to even.
  DecimalPy d = desde_base(Entero("123456789012345678901234567850"), 2);
  // The final zero is stripped first, leaving 29 digits that end in 85. Dropping the 5 is an exact
  // tie, and the 8 before it is even, so it stays.
  EXPECT_EQ(d.mantisa.str(), "1234567890123456789012345678");
  EXPECT_EQ(d.exponente, 0);
}

TEST(Decimal, PruebasDeValor) {
  for (const char* t : {"1", "1.0", "1.000", "-1", "-1.00"}) EXPECT_TRUE(es_uno(desde_texto(t))) << t;
  for (const char* t : {"0", "0.999", "10", "1.001", "0.1"}) EXPECT_FALSE(es_uno(desde_texto(t))) << t;
  // A mantissa of 1 is not enough: with exponent 1 the value is 10.
  EXPECT_FALSE(es_uno(DecimalPy{1, 1}));
  EXPECT_TRUE(es_entero(desde_texto("12.000")));
  EXPECT_TRUE(es_entero(DecimalPy{7, 3}));
  // Ten to that power could not be built in memory; the digit count has to give the answer first,
  // here and in the a_texto_fijo case below.
  EXPECT_FALSE(es_entero(DecimalPy{5, -1000000000000}));
  EXPECT_EQ(valor_absoluto(desde_texto("-2.50")).mantisa, 250);
  EXPECT_EQ(a_texto_fijo(DecimalPy{1, 2}, 0), "100");
  EXPECT_EQ(a_texto_fijo(DecimalPy{5, -1000000000000}, 2), "0.00");
  EXPECT_EQ(a_texto_fijo(por_potencia_de_diez(desde_texto("1.25"), 2), 0), "125");
  EXPECT_EQ(a_texto_fijo(por_entero(desde_texto("0.07"), 100), 0), "7");
}

TEST(Decimal, PotenciaDeDiezYDigitos) {
  EXPECT_EQ(potencia_de_diez(0), 1);
  EXPECT_EQ(potencia_de_diez(20).str(), "100000000000000000000");
  // Lies past the stored table, so this goes through the repeated squaring.
  EXPECT_EQ(potencia_de_diez(1000).str(), "1" + std::string(1000, '0'));
  EXPECT_EQ(cantidad_de_digitos(Entero(0)), 1u);
  EXPECT_EQ(cantidad_de_digitos(Entero(-999)), 3u);
  // 10^1234 and the number just below it have the same bit length, hence the same first estimate,
  // yet differ by one digit; only the correcting comparisons tell them apart.
  EXPECT_EQ(cantidad_de_digitos(potencia_de_diez(1234)), 1235u);
  EXPECT_EQ(cantidad_de_digitos(potencia_de_diez(1234) - 1), 1234u);
}

TEST(Decimal, DivisionRedondeada) {
  struct Caso {
    // Halves go to the even neighbour on both sides of zero: 5 / 2 gives 2, 7 / 2 gives 4, and
    // both 1 / 2 and -1 / 2 give 0.
    int m, q, r;
  } casos[] = {{5, 2, 2}, {7, 2, 4}, {-5, 2, -2}, {-7, 2, -4}, {1, 2, 0}, {-1, 2, 0},
               {2, 3, 1}, {-2, 3, -1}, {1, 3, 0}, {0, 5, 0}};
  for (const auto& c : casos) EXPECT_EQ(dividir_redondeando(c.m, c.q), c.r) << c.m << "/" << c.q;
}

TEST(Decimal, FloatFueraDeRango) {
  EXPECT_EQ(a_float(DecimalPy{1, 400}), HUGE_VAL);
  double z = a_float(DecimalPy{-1, -400});
  EXPECT_EQ(z, 0.0);
  EXPECT_TRUE(std::signbit(z));
  // The extreme exponents check that the conversion survives the ends of the int64_t range.
  EXPECT_EQ(a_float(DecimalPy{-1, INT64_MAX}), -HUGE_VAL);
  EXPECT_EQ(a_float(DecimalPy{1, INT64_MIN}), 0.0);
  // 10^500 alone is beyond a double, so digits and exponent must be combined before the range is
  // judged.
  EXPECT_EQ(a_float(DecimalPy{potencia_de_diez(500), -500}), 1.0);
}

}  // namespace
}  // namespace puro::dec
