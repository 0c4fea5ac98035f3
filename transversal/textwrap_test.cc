#include "transversal/textwrap.h"

#include <gtest/gtest.h>

#include "pruebas/apoyo.h"

namespace transversal::textwrap {
namespace {

// Generated texts (words, hyphenated words, dashes, long words, tabs, line
// breaks, no-break and other Unicode spaces, letters and digits of other
// scripts) at widths 1 to 60, wrapped by CPython's textwrap.wrap.
TEST(Envolver, ComoPython) {
  const auto casos = pruebas::leer_casos("transversal/casos/textwrap.tsv");
  ASSERT_GT(casos.size(), 4000u);
  for (const auto& c : casos) {
    ASSERT_GE(c.size(), 3u);
    const std::vector<std::string> esperado(c.begin() + 3, c.end());
    EXPECT_EQ(envolver(c[0], std::stoi(c[1]), c[2]), esperado) << c[0] << " / " << c[1] << " / '" << c[2] << "'";
  }
}

TEST(Envolver, LineaLlenaConservaSuBlanco) {
  // The next word is longer than the room: Python breaks it on the next
  // line and keeps the blank that ends the full one.
  EXPECT_EQ(envolver("abcd efghijk", 5, "    "),
            (std::vector<std::string>{"abcd ", "    e", "    f", "    g", "    h", "    i", "    j", "    k"}));
}

TEST(Envolver, AnchoSinLugar) {
  EXPECT_TRUE(envolver("abc", 0, "").empty());
  EXPECT_TRUE(envolver("abc", -5, "    ").empty());
  EXPECT_TRUE(envolver(" \t\n ", 10, "").empty());
}

}  // namespace
}  // namespace transversal::textwrap
