/*
 * Checks the conversions where rounding is most delicate: ties, the edge of the subnormal range,
 * the edge of overflow and the sign of zero. Results are compared for exact equality, and tables
 * check the sign bit separately because 0.0 and -0.0 compare equal.
 */
#include "puro/numeros.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "puro/dec.h"

namespace puro::numeros {
namespace {

// Nonzero rows whose operands both fit in 53 bits take the direct division; the other nonzero rows
// take the scaled integer path. 2^53 itself has 54 bits and belongs to the second group.
TEST(Numeros, DivisionCorrectamenteRedondeada) {
  const Entero dos53 = Entero(1) << 53;
  const Entero dos1074 = Entero(1) << 1074;
  const Entero diez400 = dec::potencia_de_diez(400);
  struct Caso {
    Entero a, b;
    double esperado;
  } casos[] = {
      {1, 3, 1.0 / 3},
      {2, 3, 2.0 / 3},
      {dos53 + 1, 1, 9007199254740992.0},  // tie: to even
      {dos53 + 3, 1, 9007199254740996.0},  // tie: to even, upwards
      {-7, 2, -3.5},
      {dos53 - 1, 3, 3002399751580330.5},  // both below 2^53: one IEEE division
      {1 - dos53, 3, -3002399751580330.5},
      {dos53, 3, 3002399751580330.5},
      {dos53, dos53 - 1, 1.0000000000000002},
      {0, 5, 0.0},
      {1, diez400, 0.0},
      {1, dos1074, 5e-324},
      {1, dos1074 * 2, 0.0},      // exactly half the smallest subnormal: to even
      {3, dos1074 * 2, 1e-323},   // 1.5 units: to even (2)
      {dec::potencia_de_diez(308) * 17, 10, 1.7e308},
      {Entero(1) << 1023, 1, std::ldexp(1.0, 1023)},
      {dec::potencia_de_diez(30) + 1, dec::potencia_de_diez(29), 10.0},
  };
  for (const auto& c : casos) {
    auto r = dividir_enteros_a_float(c.a, c.b);
    ASSERT_TRUE(r.has_value()) << c.a << "/" << c.b;
    EXPECT_EQ(*r, c.esperado) << c.a << "/" << c.b;
    EXPECT_EQ(std::signbit(*r), std::signbit(c.esperado)) << c.a << "/" << c.b;
  }
  // The quotient is far below the smallest subnormal, so only the sign of the dividend is left.
  auto menos_cero = dividir_enteros_a_float(-1, diez400);
  ASSERT_TRUE(menos_cero.has_value());
  EXPECT_TRUE(*menos_cero == 0 && std::signbit(*menos_cero));
}

TEST(Numeros, DemasiadoGrandeParaUnFloat) {
  EXPECT_FALSE(dividir_enteros_a_float(dec::potencia_de_diez(400), 1).has_value());
  EXPECT_FALSE(entero_a_float(Entero(1) << 1024).has_value());
  EXPECT_FALSE(entero_a_float(-(Entero(1) << 1024)).has_value());
  // Just below 2^1024 but rounding up to it.
  EXPECT_FALSE(entero_a_float((Entero(1) << 1024) - 1).has_value());
  // The largest finite double. Its last place is worth 2^971, so the 2^969 added below is a
  // quarter of a unit and rounds away.
  Entero maximo = ((Entero(1) << 53) - 1) << 971;
  EXPECT_EQ(entero_a_float(maximo).value(), 1.7976931348623157e308);
  EXPECT_EQ(entero_a_float(maximo + (Entero(1) << 969)).value(), 1.7976931348623157e308);
}

TEST(Numeros, Descomponer) {
  // 1.5 is 3 * 2^-1, which with a 53-bit significand is (3 * 2^51) * 2^-52.
  FloatExacto f = descomponer(-1.5);
  EXPECT_TRUE(f.negativo);
  EXPECT_EQ(f.mantisa, uint64_t{3} << 51);
  EXPECT_EQ(f.exponente, -52);
  // The smallest subnormal has no implicit bit, so its significand is 1 and its stored exponent 0.
  FloatExacto s = descomponer(5e-324);
  EXPECT_EQ(s.mantisa, 1u);
  EXPECT_EQ(s.exponente, -1074);
  EXPECT_EQ(s.sesgado, 0);
}

// The row "1" with exponent 401 has magnitude 402 and is settled without parsing. The row "1" with
// exponent -401 has magnitude -400, just inside the bound, so from_chars has to report it as out
// of range.
TEST(Numeros, FloatDeDigitos) {
  // Placed before the digits these zeros must be skipped; placed after them they are cancelled by
  // the exponent.
  const std::string ceros(5000, '0');
  struct Caso {
    std::string digitos;
    int64_t exponente;
    bool negativo;
    double valor;
  } casos[] = {
      {"", 0, false, 0.0},
      {"000", 7, true, -0.0},
      {"15", -1, false, 1.5},
      {ceros + "15", -1, true, -1.5},
      {"17976931348623157", 292, false, 1.7976931348623157e308},
      {"17976931348623159", 292, false, HUGE_VAL},  // rounds up to 2^1024
      {"1", 309, true, -HUGE_VAL},
      {"1", 401, false, HUGE_VAL},
      {"5", -324, false, 5e-324},
      {"247032822920623272", -341, false, 0.0},  // just below half the smallest subnormal
      {"247032822920623273", -341, true, -5e-324},
      {"1", -401, true, -0.0},
      // A long run: the digit that breaks the tie between 2^53 and 2^53 + 2
      // lies five thousand places on.
      {"9007199254740993" + ceros, -5000, false, 9007199254740992.0},
      {"9007199254740993" + ceros + "1", -5001, false, 9007199254740994.0},
      // Exponents whose sum with the digit count would overflow.
      {"12", INT64_MAX, false, HUGE_VAL},
      {"12", INT64_MIN, true, -0.0},
  };
  for (const auto& c : casos) {
    const double x = float_de_digitos(c.digitos, c.exponente, c.negativo);
    // The failure message shows only the first 20 digits, as some rows have thousands.
    EXPECT_EQ(x, c.valor) << c.digitos.substr(0, 20) << "e" << c.exponente;
    EXPECT_EQ(std::signbit(x), std::signbit(c.valor)) << c.digitos.substr(0, 20) << "e" << c.exponente;
  }
}

}  // namespace
}  // namespace puro::numeros
