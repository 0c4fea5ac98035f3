/*
 * Checks the exact text for integers and floats, and the refusal of integers that no float can
 * hold. The first test walks a table covering grouping, signs, ties and non-finite values; the
 * second takes integers at and beyond the upper limit.
 */
#include "nucleo/inventario/guaranies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace nucleo::inventario {
namespace {

using puro::Entero;
using puro::numeros::NumeroPy;

TEST(FormatoGuaranies, Textos) {
  const double inf = std::numeric_limits<double>::infinity();
  // The longest row, 2^1024 - 2^970 - 1, is one below the point where rounding leaves the floats,
  // so it still gives the largest float. 2^53 + 1 is a tie and goes to the even 2^53.
  const struct {
    NumeroPy monto;
    const char* texto;
  } casos[] = {
      {Entero(0), "Gs. 0"},
      {Entero(999), "Gs. 999"},
      {Entero(1000), "Gs. 1.000"},
      {Entero(1234567), "Gs. 1.234.567"},
      {Entero(-5000), "Gs. -5.000"},
      {Entero(-999999), "Gs. -999.999"},
      {(Entero(1) << 53) + 1, "Gs. 9.007.199.254.740.992"},  // its nearest float
      {boost::multiprecision::pow(Entero(10), 22) + 1, "Gs. 10.000.000.000.000.000.000.000"},
      {(Entero(1) << 1024) - (Entero(1) << 970) - 1, "Gs. 179.769.313.486.231.570.814.527.423.731.704.356.798.070.567.525.844.996.598.917.476.803.157.260.780.028.538.760.589.558.632.766.878.171.540.458.953.514.382.464.234.321.326.889.464.182.768.467.546.703.537.516.986.049.910.576.551.282.076.245.490.090.389.328.944.075.868.508.455.133.942.304.583.236.903.222.948.165.808.559.332.123.348.274.797.826.204.144.723.168.738.177.180.919.299.881.250.404.026.184.124.858.368"},
      {1234.5, "Gs. 1.234"},  // a tie goes to the even neighbour
      {1235.5, "Gs. 1.236"},
      {2.5, "Gs. 2"},
      {0.5000000000000001, "Gs. 1"},
      {-0.4, "Gs. -0"},
      {-0.0, "Gs. -0"},
      {1e20, "Gs. 100.000.000.000.000.000.000"},
      {0.1, "Gs. 0"},
      {std::nan(""), "Gs. nan"},
      {inf, "Gs. inf"},
      {-inf, "Gs. -inf"},
  };
  for (const auto& c : casos) {
    auto r = formato_guaranies(c.monto);
    ASSERT_TRUE(r) << c.texto;
    EXPECT_EQ(*r, c.texto);
  }
}

TEST(FormatoGuaranies, EnteroMasAllaDeLosFloats) {
  // 2^1024 - 2^970 lies halfway between the largest float and 2^1024.
  for (const Entero& n : {boost::multiprecision::pow(Entero(10), 400), -(Entero(1) << 1024),
                          (Entero(1) << 1024) - (Entero(1) << 970)}) {
    auto r = formato_guaranies(n);
    // The halfway integer is refused as well: its tie goes to the even neighbour, 2^1024, which is
    // not a float.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), ErrorNegocio::FueraDeRango());
  }
}

}  // namespace
}  // namespace nucleo::inventario
