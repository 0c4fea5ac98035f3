#include "nucleo/texto.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "pruebas/apoyo.h"

namespace nucleo::texto {
namespace {

// Names, Greek sigmas, Hangul, white space and whole blocks of letters, as
// CPython writes them.
TEST(Texto, ComoPython) {
  const std::map<std::string, std::function<std::string(std::string_view)>> funciones = {
      {"normalizar_texto", normalizar_texto},
      {"plegar_caso", plegar_caso},
      {"colapsar_espacios", colapsar_espacios},
  };
  const auto casos = pruebas::leer_casos("nucleo/casos/texto.tsv");
  ASSERT_GT(casos.size(), 2000u);
  for (const auto& c : casos) {
    ASSERT_EQ(c.size(), 3u);
    auto f = funciones.find(c[0]);
    ASSERT_NE(f, funciones.end()) << c[0];
    EXPECT_EQ(f->second(c[1]), c[2]) << c[0] << " " << c[1];
  }
}

TEST(Texto, ReglasDelNormalizador) {
  const std::pair<std::string_view, std::string_view> casos[] = {
      {"  Caf\u00e9  con LECHE ", "cafe con leche"},
      {"\u00d1andut\u00ed", "nanduti"},
      {"\u0130stanbul", "istanbul"},  // the dot goes before lower-casing
      {"Stra\u00dfe", "stra\u00dfe"},
      {"\u0391'\u03a3", "\u03b1'\u03c2"},
      {"\u0391\u03a3'\u0391", "\u03b1\u03c3'\u03b1"},
      {"\ud55c", "\u1112\u1161\u11ab"},
      {"\uac00", "\u1100\u1161"},
      {"Tab\tY\u00a0Z\x1fW", "tab y z w"},
      {"a\u200bb", "a\u200bb"},
      {"\ufb01esta", "\ufb01esta"},
      {"\u01c4", "\u01c6"},
      {" \u3000 ", ""},
      // Unicode 16.0 where CPython 3.11 knows older data: a mark new in 16.0
      // goes, a sign that stopped being a nonspacing mark stays, letters new
      // since 14.0 lower.
      {"a\u0897b", "ab"},
      {"a\U0001171Eb", "a\U0001171Eb"},
      {"\uA7CB \U00010D50", "\u0264 \U00010D70"},
  };
  for (const auto& [texto, forma] : casos) EXPECT_EQ(normalizar_texto(texto), forma) << texto;
  EXPECT_EQ(a_minusculas("\u0130"), "i\u0307");
  EXPECT_EQ(plegar_caso("Stra\u00dfe"), "strasse");
  EXPECT_EQ(plegar_caso("\uA7CB"), "\u0264");
}

TEST(Texto, BytesInvalidosPasanIgualesYNoSonEspacio) {
  EXPECT_EQ(normalizar_texto(" \xC3\x89L\xFF" "A \xE2\x80 B\xC3"), "el\xFF" "a \xE2\x80 b\xC3");
  EXPECT_EQ(plegar_caso("\xF0\x9F" "A\xC3\x9F"), "\xF0\x9F" "ass");
  EXPECT_EQ(colapsar_espacios("\xC2 \xC2\xA0\xA0"), "\xC2 \xA0");
  // A sigma next to an invalid byte is not final: the byte is not a letter.
  EXPECT_EQ(a_minusculas("A\xFF\u03a3"), "a\xFF\u03c3");
  EXPECT_EQ(a_minusculas("A\u03a3\xFF"), "a\u03c2\xFF");
}

}  // namespace
}  // namespace nucleo::texto
