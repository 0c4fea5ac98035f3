#include "nucleo/api.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nucleo {
namespace {

TEST(FlotanteRepresentable, Casos) {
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
      EXPECT_EQ(r.error(), ErrorNegocio::Valor(rechazo));
    }
  }
}

}  // namespace
}  // namespace nucleo
