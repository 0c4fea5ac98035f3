#include "nucleo/claves.h"

#include <gtest/gtest.h>

namespace nucleo {
namespace {

using V = ValorRespuesta;

TEST(Claves, LaUltimaEntradaEsElValorYLoQueFaltaEsNull) {
  const V d = V::dict({{"a", V::entero(1)}, {"b", V::texto("x")}, {"a", V::entero(2)}});
  EXPECT_EQ(valor_en(*d.si_dict(), "a"), &d.si_dict()->back().valor);
  EXPECT_EQ(valor_en(*d.si_dict(), "c"), nullptr);
  EXPECT_EQ(valor_de_clave(d, "a"), V::entero(2));
  EXPECT_EQ(valor_de_clave(&d, "b"), V::texto("x"));
  for (const V& sin : {V::nulo(), V::lista({V::dict({{"a", V::entero(1)}})}), V::texto("a")})
    EXPECT_EQ(valor_de_clave(sin, "a"), V::nulo());
  EXPECT_EQ(valor_de_clave(d, "c"), V::nulo());
  EXPECT_EQ(valor_de_clave(static_cast<const V*>(nullptr), "a"), V::nulo());
}

}  // namespace
}  // namespace nucleo
