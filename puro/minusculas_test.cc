#include "puro/minusculas.h"

#include <gtest/gtest.h>

#include "pruebas/apoyo.h"
#include "puro/pytexto.h"

namespace puro::minusculas {
namespace {

// Every mapping Python 3.11 knows, and the final-sigma texts.
TEST(Minusculas, ComoPython) {
  const auto casos = pruebas::leer_casos("puro/casos/minusculas.tsv");
  ASSERT_GT(casos.size(), 1400u);
  for (const auto& c : casos) {
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(a_minusculas(pruebas::texto_de_puntos(c[0])), pruebas::texto_de_puntos(c[1])) << c[0];
  }
}

TEST(Minusculas, LetrasNuevasDeUnicode16) {
  // Unknown to the 3.11 oracle: LATIN CAPITAL LETTER RAMS HORN and a Garay capital.
  EXPECT_EQ(a_minusculas("\uA7CB"), "\u0264");
  EXPECT_EQ(a_minusculas("\U00010D50"), "\U00010D70");
}

TEST(Minusculas, BytesInvalidosPasanIguales) {
  EXPECT_EQ(a_minusculas("A\xFF" "B\xC3"), "a\xFF" "b\xC3");
  EXPECT_EQ(a_minusculas("C:\\Datos\\\xC3\x91" "AND\xC3\x9A"), "c:\\datos\\\xC3\xB1" "and\xC3\xBA");
}

}  // namespace
}  // namespace puro::minusculas
