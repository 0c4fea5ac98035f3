/*
 * Checks the float helpers against two kinds of data: a table of cases whose inputs are the raw
 * bits of a double in hexadecimal, and edge values picked by hand in the later tests. Rounded
 * results are compared as repr text or together with their sign bit, since == takes -0.0 and 0.0
 * as equal.
 */
#include "nucleo/binario.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "pruebas/apoyo.h"
#include "puro/pyrepr.h"

namespace nucleo {
namespace {

using puro::Entero;

// Going through the bits instead of a decimal parse lets a case name any double exactly, -0.0 and
// NaN included: "3ff0000000000000" is 1.0.
double desde_bits(const std::string& hex) { return std::bit_cast<double>(std::stoull(hex, nullptr, 16)); }

TEST(Binario, CasosDePython) {
  for (const auto& c : pruebas::leer_casos("puro/casos/flotantes.tsv")) {
    double x = desde_bits(c[0]);
    SCOPED_TRACE(c[0] + " " + c[1]);
    EXPECT_EQ(binario::float_a_texto_g(x, 12), c[2]);
    EXPECT_EQ(puro::pyrepr::repr_float(redondear_float(x, 2)), c[3]);
    EXPECT_EQ(puro::pyrepr::repr_float(redondear_float(x, 4)), c[4]);
    // float_a_fraccion requires a finite x, so a row that has no fraction carries "-" and skips
    // the call.
    if (c[5] != "-") {
      auto [n, d] = float_a_fraccion(x);
      EXPECT_EQ(n.str() + "/" + d.str(), c[5]);
    }
  }
}

TEST(Binario, EnteroExacto) {
  EXPECT_EQ(entero_exacto_de_float(3.0), Entero(3));
  EXPECT_EQ(entero_exacto_de_float(-0.0), Entero(0));
  EXPECT_EQ(entero_exacto_de_float(0x1p63), Entero("9223372036854775808"));
  EXPECT_EQ(entero_exacto_de_float(-1e20), Entero("-100000000000000000000"));
  EXPECT_EQ(entero_exacto_de_float(1e300)->str().size(), 301u);
  for (double x : {2.5, double(NAN), double(INFINITY), -double(INFINITY), 5e-324}) EXPECT_FALSE(entero_exacto_de_float(x)) << x;
}

TEST(Binario, Redondeo) {
  struct Caso {
    double x;
    uint32_t n;
    double esperado;
  } casos[] = {{2.675, 2, 2.67}, {1.005, 2, 1.0},     {0.125, 2, 0.12},  {0.375, 2, 0.38},
               {-0.001, 2, -0.0}, {5e-324, 2, 0.0},   {2.5, 0, 2.0},     {3.5, 0, 4.0},
               {-0.5, 0, -0.0},  {1.7976931348623157e308, 2, 1.7976931348623157e308},
               {0.1, 400, 0.1},  {5e-324, 323, 0.0}, {5e-324, 324, 5e-324}};
  // 2.675 is stored slightly below its decimal text and so goes to 2.67, while 0.125 and 0.375 are
  // exact ties and go to the even digit, 0.12 and 0.38.
  for (const auto& c : casos) {
    double r = redondear_float(c.x, c.n);
    EXPECT_EQ(r, c.esperado) << c.x << " " << c.n;
    EXPECT_EQ(std::signbit(r), std::signbit(c.esperado)) << c.x << " " << c.n;
  }
  EXPECT_TRUE(std::isnan(redondear_float(NAN, 2)));
  EXPECT_TRUE(std::signbit(redondear_float(-0.0, 2)));
  // 2^53 + 1 lies halfway between two doubles, and the tie goes to the even one, 2^53.
  EXPECT_EQ(entero_a_float(9007199254740993), 9007199254740992.0);
  EXPECT_EQ(entero_a_float(INT64_MIN), -0x1p63);
}

TEST(Binario, TextoG) {
  struct Caso {
    double x;
    uint32_t p;
    const char* texto;
  } casos[] = {{-1234.5, 12, "-1234.5"}, {0.1, 12, "0.1"}, {1.0 / 3, 12, "0.333333333333"},
               {100.0, 12, "100"}, {1e-05, 12, "1e-05"}, {0.0001, 12, "0.0001"},
               {1e16, 12, "1e+16"}, {123456789012345.0, 12, "1.23456789012e+14"},
               {999999999999.5, 12, "1e+12"}, {-0.0, 12, "-0"}, {0.0, 3, "0"},
               {NAN, 12, "nan"}, {-INFINITY, 12, "-inf"}, {2.5, 1, "2"}, {0.125, 2, "0.12"},
               {5e-324, 1, "5e-324"}, {0.1, 30, "0.100000000000000005551115123126"}};
  // 999999999999.5 rounds up to 10^12 at 12 digits; its exponent then equals p, which switches the
  // text to "1e+12".
  for (const auto& c : casos) EXPECT_EQ(binario::float_a_texto_g(c.x, c.p), c.texto) << c.x << " " << c.p;
  // Every digit of the exact binary value, then nothing more.
  EXPECT_EQ(binario::float_a_texto_g(0.1, 65536).size(), 57u);
}

}  // namespace
}  // namespace nucleo
