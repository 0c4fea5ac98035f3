/*
 * Checks upper-casing against stored Python results, one code point at a time over the whole
 * range, then adds letters newer than that data, full mappings inside words, and invalid bytes.
 */
#include "puro/mayusculas.h"

#include <gtest/gtest.h>

#include <map>

#include "pruebas/apoyo.h"
#include "puro/pytexto.h"

namespace puro::mayusculas {
namespace {

// Lower-case letters that received a capital after Unicode 14.0.
const std::map<char32_t, std::string> kNuevasDeUnicode16 = {
    {0x019B, "\uA7DC"}, {0x0264, "\uA7CB"}};

// Every character Python 3.11 knows: its mapping, or itself.
TEST(Mayusculas, ComoPython) {
  std::map<char32_t, std::string> esperado;
  for (const auto& c : pruebas::leer_casos("puro/casos/mayusculas.tsv")) {
    ASSERT_EQ(c.size(), 2u);
    esperado[pruebas::punto_de_hex(c[0])] = pruebas::texto_de_puntos(c[1]);
  }
  // A short case file would make the loop below expect real letters to stay unchanged.
  ASSERT_GT(esperado.size(), 1500u);
  const auto sin_asignar = pruebas::leer_rangos("puro/casos/sin_asignar_14.tsv");
  for (char32_t cp = 0; cp < 0x110000; ++cp) {
    // Surrogates have no valid UTF-8 form, and code points unassigned in the older data may have
    // gained a mapping since.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || puro::pytexto_tablas::en_rangos(sin_asignar, cp)) continue;
    if (kNuevasDeUnicode16.count(cp)) continue;
    std::string c;
    pytexto::agregar_utf8(c, cp);
    auto it = esperado.find(cp);
    ASSERT_EQ(a_mayusculas(c), it == esperado.end() ? c : it->second) << std::hex << static_cast<unsigned>(cp);
  }
}

TEST(Mayusculas, CasosDeUnicode16YTextos) {
  for (const auto& [cp, mayuscula] : kNuevasDeUnicode16) {
    std::string c;
    pytexto::agregar_utf8(c, cp);
    EXPECT_EQ(a_mayusculas(c), mayuscula);
  }
  EXPECT_EQ(a_mayusculas("Stra\u00DFe \uFB01n cocina"), "STRASSE FIN COCINA");
  EXPECT_EQ(a_mayusculas("\u00F1and\u00FA \u0149"), "\u00D1AND\u00DA \u02BCN");
  // The literals are split because the hex escape would otherwise take in the letter b that
  // follows.
  EXPECT_EQ(a_mayusculas("a\xFF" "b\xC3"), "A\xFF" "B\xC3");
}

}  // namespace
}  // namespace puro::mayusculas
