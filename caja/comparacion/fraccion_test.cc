/*
 * Checks the exact fraction by its stored fields, its arithmetic and order, and the rounding that
 * takes it to integers, margins and odd roots. The helper f builds a fraction through
 * crear_fraccion, the checked way in, and t prints numerator and denominator as stored. Comparing
 * those texts catches a result that has the right value but is not reduced or has its sign in the
 * denominator.
 */
#include "caja/comparacion/fraccion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace caja::comparacion {
namespace {

using puro::Entero;

Fraccion f(int64_t n, int64_t d) {
  auto r = crear_fraccion(Entero(n), Entero(d));
  EXPECT_TRUE(r) << n << "/" << d;
  // After a failure the test goes on with 0/1 instead of reading a result that holds no value.
  return r ? *r : Fraccion();
}

std::string t(const Fraccion& x) { return x.numerador().str() + "/" + x.denominador().str(); }

TEST(Fraccion, SeCreaReducidaConDenominadorPositivo) {
  EXPECT_EQ(t(f(6, -4)), "-3/2");
  // Zero loses both the sign and the size of its denominator.
  EXPECT_EQ(t(f(0, -7)), "0/1");
  EXPECT_EQ(t(f(-10, -15)), "2/3");
  EXPECT_EQ(f(2, 4), f(1, 2));
  // A numerator of 0 fails like any other, and the message keeps the letter n in both cases.
  for (int64_t n : {5, 0}) {
    auto r = crear_fraccion(Entero(n), Entero(0));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().clase, nucleo::ErrorNegocio::Clase::Interno);
    EXPECT_EQ(r.error().mensaje, "ZeroDivisionError: Fraction(n, 0)");
  }
  // The lowest int64_t has no positive counterpart in that type, so this edge shows the value is
  // held exactly.
  EXPECT_EQ(t(fraccion_desde_entero(std::numeric_limits<int64_t>::min())), "-9223372036854775808/1");
  EXPECT_EQ(t(fraccion_desde_par(puro::fraccion::FraccionPy{Entero(-7), Entero(4)})), "-7/4");
}

TEST(Fraccion, OperaYCompara) {
  EXPECT_EQ(t(f(1, 3) + f(1, 6)), "1/2");
  EXPECT_EQ(t(f(1, 2) - f(1, 2)), "0/1");
  EXPECT_EQ(t(f(-2, 3) * f(3, 4)), "-1/2");
  EXPECT_EQ(t(suma_de_fracciones({})), "0/1");
  // Three thirds must reduce to exactly 1/1, not stay at 3/3.
  EXPECT_EQ(t(suma_de_fracciones({f(1, 3), f(1, 3), f(1, 3)})), "1/1");
  EXPECT_LT(f(-1, 2), Fraccion());
  EXPECT_LT(f(1, 3), f(1, 2));
  EXPECT_GT(f(7, 3), fraccion_desde_entero(2));
  // The negative divisor leaves 6/-12 before reduction, so this also tests the sign rule inside a
  // division.
  auto q = dividir(f(3, 4), f(-3, 2));
  ASSERT_TRUE(q);
  EXPECT_EQ(t(*q), "-1/2");
  EXPECT_FALSE(dividir(f(3, 4), Fraccion()));
}

TEST(Fraccion, EnteroMasCercanoRedondeaLasMitadesLejosDelCero) {
  const struct {
    // The halves come in both signs, and 7/3 and -1/3 show that other values go to the nearest
    // integer.
    int64_t n, d;
    int64_t esperado;
  } casos[] = {{5, 2, 3}, {-5, 2, -3}, {1, 2, 1}, {-1, 2, -1}, {3, 2, 2}, {7, 3, 2}, {-1, 3, 0}, {0, 1, 0}};
  for (const auto& c : casos) {
    EXPECT_EQ(entero_mas_cercano(f(c.n, c.d)), Entero(c.esperado)) << c.n << "/" << c.d;
    auto r = redondear_a_i128(f(c.n, c.d));
    ASSERT_TRUE(r);
    EXPECT_EQ(*r->como_int(), c.esperado);
  }
  // 2^130 / 3 is still above 2^128, so it rounds well as a big integer but does not fit the
  // 128-bit result.
  auto enorme = crear_fraccion(Entero(1) << 130, Entero(3));
  ASSERT_TRUE(enorme);
  auto r = redondear_a_i128(*enorme);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().clase, nucleo::ErrorNegocio::Clase::FueraDeRango);
}

TEST(Fraccion, CocienteRedondeadoYMargen) {
  // An absent row gives none even though the divisor is 0; the same divisor with the row present
  // is an error.
  auto ausente = cociente_redondeado(false, f(1, 1), Fraccion());
  ASSERT_TRUE(ausente);
  EXPECT_FALSE(*ausente);
  EXPECT_FALSE(cociente_redondeado(true, f(1, 1), Fraccion()));
  auto q = cociente_redondeado(true, fraccion_desde_entero(2501), fraccion_desde_entero(2));
  ASSERT_TRUE(q && *q);
  EXPECT_EQ(*(*q)->como_int(), 1251);  // halves away from zero, not to even

  const struct {
    // An income of 0 has no margin, 2/3 shows the two decimals, and a cost above the income gives
    // a negative margin.
    int64_t ingreso, costo;
    std::optional<double> esperado;
  } margenes[] = {{0, 5, std::nullopt}, {100, 40, 60.0}, {3, 1, 66.67}, {100, 150, -50.0}};
  for (const auto& c : margenes) {
    auto m = margen_pct(fraccion_desde_entero(c.ingreso), fraccion_desde_entero(c.costo));
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, c.esperado) << c.ingreso << " " << c.costo;
  }
}

TEST(Fraccion, RaizRedondeadaAImpar) {
  const struct {
    // 16 is an exact square and keeps its even root; 17 has floor 4 and becomes 5; 26 has floor 5,
    // already odd. 99/11 is exactly 9, while 100/11 only truncates to 9, and both give 3.
    int64_t a, b, esperado;
  } casos[] = {{16, 1, 4}, {17, 1, 5}, {26, 1, 5}, {1, 4, 1}, {0, 5, 0}, {0, 1, 0}, {99, 11, 3}, {100, 11, 3}};
  for (const auto& c : casos) EXPECT_EQ(raiz_a_impar(Entero(c.a), Entero(c.b)), Entero(c.esperado)) << c.a << "/" << c.b;
  const Entero grande = Entero(1) << 200;
  EXPECT_EQ(raiz_a_impar(grande, Entero(1)), Entero(1) << 100);
  // One unit in 2^200 is enough to make the root inexact and set its lowest bit.
  EXPECT_EQ(raiz_a_impar(grande + 1, Entero(1)), (Entero(1) << 100) | 1);
}

}  // namespace
}  // namespace caja::comparacion
