/*
 * Tests how Resultado carries values and errors: PROBAR passing an error up through a function
 * with another error type, value and error of one type, and success without a value.
 */
#include "puro/resultado.h"

#include <gtest/gtest.h>

#include <string>

namespace puro {
namespace {

struct ErrorA {
  std::string texto;
};
struct ErrorB {
  std::string texto;
  explicit ErrorB(ErrorA a) : texto("B:" + a.texto) {}
};

Resultado<int, ErrorA> mitad(int n) {
  if (n % 2 != 0) return falla(ErrorA{"impar"});
  return n / 2;
}

// 12 gives 6 and then 3. 6 gives 3, whose half fails, and PROBAR builds the ErrorB from that
// ErrorA through its explicit constructor.
Resultado<int, ErrorB> cuarto(int n) {
  int m = PROBAR(mitad(n));
  return PROBAR(mitad(m));
}

TEST(Resultado, PropagaYConvierteElError) {
  auto bien = cuarto(12);
  ASSERT_TRUE(bien.ok());
  EXPECT_EQ(*bien, 3);
  auto mal = cuarto(6);
  ASSERT_FALSE(mal.ok());
  EXPECT_EQ(mal.error().texto, "B:impar");
}

TEST(Resultado, MismoTipoDeValorYDeError) {
  Resultado<std::string, std::string> v = std::string("valor");
  Resultado<std::string, std::string> e = falla(std::string("error"));
  EXPECT_TRUE(v.ok());
  EXPECT_EQ(v.valor(), "valor");
  EXPECT_FALSE(e.ok());
  EXPECT_EQ(e.error(), "error");
  EXPECT_EQ(e.valor_o("otro"), "otro");
}

TEST(Resultado, Nada) {
  ResultadoNada<ErrorA> r;
  EXPECT_TRUE(r.ok());
  ResultadoNada<ErrorA> f = falla(ErrorA{"x"});
  EXPECT_FALSE(f.ok());
}

}  // namespace
}  // namespace puro
