/*
 * Checks how route arguments are read as text and as 64-bit integers, on requests built by one
 * helper. The integer cases are a table that pairs each text with its value or with a refusal.
 */
#include "nucleo/peticion.h"

#include <gtest/gtest.h>

namespace nucleo {
namespace {

// The second id_sesion, "99", is a decoy: a reader that took the last match would fail both tests.
PeticionHttp con_argumento(std::string valor) {
  PeticionHttp p;
  p.parametros = {{"id_sesion", std::move(valor)}, {"id_sesion", "99"}, {"otro", "x"}};
  return p;
}

TEST(Peticion, ArgumentoTexto) {
  PeticionHttp p = con_argumento("12");
  EXPECT_EQ(arg_texto(p, "id_sesion"), "12");  // the first of two
  EXPECT_EQ(arg_texto(p, "otro"), "x");
  // Names are compared byte for byte, so a capital makes another name.
  EXPECT_EQ(arg_texto(p, "Otro"), std::nullopt);
}

TEST(Peticion, ArgumentoEntero) {
  struct Caso {
    const char* texto;
    std::optional<int64_t> valor;  // nothing: FueraDeRango
  } casos[] = {
      {"12", 12},
      {"+5", 5},
      {"007", 7},
      {"-0", 0},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"12345678901234567890", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"5a", std::nullopt},
      {"+-5", std::nullopt},
      {"\xd9\xa3", std::nullopt},  // ARABIC-INDIC DIGIT THREE
  };
  for (const auto& c : casos) {
    auto r = arg_entero(con_argumento(c.texto), "id_sesion");
    if (c.valor) {
      ASSERT_TRUE(r.ok()) << c.texto;
      EXPECT_EQ(*r, *c.valor);
    } else {
      ASSERT_FALSE(r.ok()) << c.texto;
      EXPECT_EQ(r.error(), ErrorNegocio::FueraDeRango()) << c.texto;
    }
  }
  // An argument the route does not have is Interno, unlike one whose text is no number.
  auto falta = arg_entero(con_argumento("1"), "id_mesa");
  ASSERT_FALSE(falta.ok());
  EXPECT_EQ(falta.error(), ErrorNegocio::Interno("sin el argumento id_mesa"));
}

}  // namespace
}  // namespace nucleo
