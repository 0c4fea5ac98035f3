/*
 * Checks the number conversion at the edge of the double range, two forwarding entries, and the
 * money text for values that have no ordinary amount. The first and last tests run tables of
 * cases, so a new edge is one more row.
 */
#include "nucleo/api.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nucleo {
namespace {

TEST(FlotanteRepresentable, Casos) {
  // The largest power of two a double holds; one more shift, 2**1024, is the first that must be
  // refused.
  const puro::Entero dos_1023 = puro::Entero(1) << 1023;
  const char* rechazo = "El saldo se sale de lo que el sistema puede representar: 2**1024";
  struct Caso {
    puro::numeros::NumeroPy numero;
    std::optional<double> resultado;
  } casos[] = {
      {puro::Entero(5), 5.0},
      {dos_1023, std::ldexp(1.0, 1023)},
      {-dos_1023, -std::ldexp(1.0, 1023)},
      {2.5, 2.5},
      {puro::Entero(1) << 1024, std::nullopt},
      {std::nan(""), std::nullopt},
      {-INFINITY, std::nullopt},
  };
  for (const auto& c : casos) {
    auto r = a_flotante_representable(c.numero, "El saldo", "2**1024");
    if (c.resultado) {
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(*r, *c.resultado);
    } else {
      ASSERT_FALSE(r.ok());
      // The message quotes the text passed in, not the number, so the NaN and infinity rows expect
      // 2**1024 as well.
      EXPECT_EQ(r.error(), ErrorNegocio::Valor(rechazo));
    }
  }
}

// The entries that only forward are the core operations themselves; these
// check that the cash desk reaches them under their own names.
TEST(Api, EntradasQueReenvian) {
  // Covers case, accent, outer spaces and the doubled inner space in one go.
  EXPECT_EQ(api::normalizar_texto("  \u00c1REA  VIP "), "area vip");
  auto impresora = api::validar_impresora({{"tipo", puro::ValorPy::Str("red")}});
  ASSERT_TRUE(impresora);
  EXPECT_EQ(*impresora, (puro::DictPy{{"tipo", puro::ValorPy::Str("red")}}));
}

TEST(Api, FormatearGuaraniesNuncaFalla) {
  const struct {
    puro::numeros::NumeroPy monto;
    const char* texto;
  } casos[] = {
      {boost::multiprecision::pow(puro::Entero(10), 400), "Gs. inf"},
      {-(puro::Entero(1) << 1024), "Gs. inf"},  // the sign is lost with the number
      {puro::Entero(-1234567), "Gs. -1.234.567"},
      {1234.5, "Gs. 1.234"},
      {-INFINITY, "Gs. -inf"},
      {std::nan(""), "Gs. nan"},
  };
  for (const auto& c : casos) EXPECT_EQ(api::formatear_guaranies(c.monto), c.texto);
}

}  // namespace
}  // namespace nucleo
