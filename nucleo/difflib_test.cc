#include "nucleo/difflib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "pruebas/apoyo.h"

namespace nucleo::difflib {
namespace {

// Short texts over few letters (ties, repeated blocks), second texts around
// the 200 characters where automatic junk starts, accented names and
// characters beyond the BMP, all as CPython's difflib answers, bit for bit.
TEST(Ratio, ComoPython) {
  const auto casos = pruebas::leer_casos("nucleo/casos/difflib.tsv");
  ASSERT_GT(casos.size(), 3000u);
  // One index per second text, reused by every comparison with it.
  std::map<std::string, Indexada> indices;
  for (const auto& c : casos) {
    ASSERT_EQ(c.size(), 3u);
    const double esperado = std::strtod(c[2].c_str(), nullptr);
    EXPECT_EQ(calcular_ratio(c[0], c[1]), esperado) << "'" << c[0] << "' '" << c[1] << "' " << c[2];
    Indexada& indice = indices.try_emplace(c[1], c[1]).first->second;
    EXPECT_EQ(indice.ratio(puntos_de(c[0])), esperado) << "'" << c[0] << "' '" << c[1] << "' " << c[2];
  }
}

TEST(Ratio, CasosConocidos) {
  EXPECT_EQ(calcular_ratio("", ""), 1.0);
  EXPECT_EQ(calcular_ratio("", "a"), 0.0);
  EXPECT_EQ(calcular_ratio("a", ""), 0.0);
  EXPECT_EQ(calcular_ratio("pollo", "pollos"), 0.9090909090909091);
  EXPECT_EQ(calcular_ratio("cbacca", "ccbc"), 0.6);
  EXPECT_EQ(calcular_ratio("ccbc", "cbacca"), 0.4);
  std::string xa;
  for (int i = 0; i < 10; ++i) xa += "xa";
  EXPECT_EQ(calcular_ratio(xa, std::string(199, 'a')), 0.091324200913242);
  EXPECT_EQ(calcular_ratio(xa, std::string(200, 'a')), 0.0);
  // A popular character starts no match, but the empty match at the start
  // of a range extends over it.
  EXPECT_EQ(calcular_ratio(std::string(10, 'a'), std::string(200, 'a')), 0.09523809523809523);
  EXPECT_EQ(calcular_ratio(std::string(10, 'a'), std::string(199, 'a')), 0.09569377990430622);
  // One index serves many comparisons with the same answers.
  Indexada pollo("pollo");
  EXPECT_EQ(pollo.ratio(U"pollos"), calcular_ratio("pollos", "pollo"));
  EXPECT_EQ(pollo.ratio(U"empollo"), calcular_ratio("empollo", "pollo"));
  EXPECT_EQ(calcular_ratio("\xff", "\xff"), 1.0);
}

}  // namespace
}  // namespace nucleo::difflib
