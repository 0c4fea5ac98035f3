/*
 * Checks the phone and encoding functions against a table of expected results, then the phone
 * cells that hold no text.
 */
#include "nucleo/py/enlace.h"

#include <gtest/gtest.h>

#include "pruebas/apoyo.h"

namespace nucleo::py {
namespace {

TEST(Enlace, ComoCPython) {
  const auto casos = pruebas::leer_casos("nucleo/casos/enlaces.tsv");
  // Without this a missing or cut table would pass, since the loop would have little or nothing to
  // check.
  ASSERT_GT(casos.size(), 30u);
  for (const auto& c : casos) {
    ASSERT_EQ(c.size(), 3u);
    if (c[0] == "normalizar_telefono")
      EXPECT_EQ(normalizar_telefono(ValorSql::texto(c[1])).valor_o("<error>"), c[2]) << c[1];
    else
      EXPECT_EQ(codificar_porciento(c[1]), c[2]) << c[1];
  }
}

// The integer 0 reads as empty but the real 0.0 is an error, so the zero shortcut must stay
// limited to integers.
TEST(Enlace, TelefonoQueNoEsTexto) {
  EXPECT_EQ(normalizar_telefono(ValorSql::nulo()).valor_o("<error>"), "");
  EXPECT_EQ(normalizar_telefono(ValorSql::entero(0)).valor_o("<error>"), "");
  const char kTipo[] = "TypeError: expected string or bytes-like object, got ";
  EXPECT_EQ(normalizar_telefono(ValorSql::entero(981)).error(), ErrorNegocio::Interno(kTipo + std::string("Integer(981)")));
  EXPECT_EQ(normalizar_telefono(ValorSql::real(0.0)).error(), ErrorNegocio::Interno(kTipo + std::string("Real(0.0)")));
  EXPECT_EQ(normalizar_telefono(ValorSql::blob({9, 8})).error(), ErrorNegocio::Interno(kTipo + std::string("Blob([9, 8])")));
}

}  // namespace
}  // namespace nucleo::py
