/*
 * Checks the bytes of a print job and the two character conversions behind it. Whole jobs are
 * compared as start sequence, body and end sequence, so a stray or missing byte shows up. The
 * conversions are tested twice over: against full tables, walking the code points one by one, and
 * with small texts for the rules that the tables do not hold.
 */
#include "transversal/impresora/escpos.h"

#include <gtest/gtest.h>

#include <map>

#include "pruebas/apoyo.h"
#include "puro/pytexto.h"
#include "transversal/impresora/apoyo_pruebas.h"
#include "transversal/impresora/tablas.h"

namespace transversal::impresora {
namespace {

using pruebas::json;

// Takes integers so that a zero byte can be part of the expected string, which a plain C literal
// would cut short.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int x : b) s.push_back(static_cast<char>(x));
  return s;
}

// Spelled out again here rather than shared with the encoder, so that a change to its constants
// makes these tests fail.
const std::string kInicio = bytes({0x1B, 0x40, 0x1B, 0x74, 0x02});
const std::string kFin = bytes({0x1B, 0x64, 0x04, 0x1D, 0x56, 0x00});

TEST(CodificarEscpos, Estructura) {
  EXPECT_EQ(codificar_escpos({}, nullptr), kInicio + kFin);
  // 5 bytes of start and 6 of end: the closing zero byte is counted.
  EXPECT_EQ(codificar_escpos({}, nullptr).size(), 11u);
  EXPECT_EQ(codificar_escpos({{"Hola", 0}}, nullptr), kInicio + "Hola\n" + kFin);
  EXPECT_EQ(codificar_escpos({{"REIMPRESION", 1}}, nullptr),
            kInicio + bytes({0x1D, 0x21, 0x11}) + "REIMPRESION\n" + bytes({0x1D, 0x21, 0x00}) + kFin);
  // Style 7 is not a known one and prints like style 0, without size commands.
  EXPECT_EQ(codificar_escpos({{"x", 2}, {"y", 7}}, nullptr),
            kInicio + bytes({0x1D, 0x21, 0x01}) + "x\n" + bytes({0x1D, 0x21, 0x00}) + "y\n" + kFin);
  // No text carries a printer command; a line feed inside stays one.
  EXPECT_EQ(codificar_escpos({{"a\x1B@b\nc\x7F\t", 0}}, nullptr), kInicio + "a?@b\nc\x7F?\n" + kFin);
  // The length 2 keeps the leading zero byte in the text; it must come out as "?".
  EXPECT_EQ(codificar_escpos({{std::string("\0z", 2), 0}}, nullptr), kInicio + "?z\n" + kFin);
}

TEST(CodificarEscpos, Cp850YSinTildes) {
  const std::vector<LineaTicket> lineas = {{"\u00D1and\u00FA \u00BFs\u00ED?", 0}};
  EXPECT_EQ(codificar_escpos(lineas, nullptr),
            kInicio + bytes({0xA5, 0x61, 0x6E, 0x64, 0xA3, 0x20, 0xA8, 0x73, 0xA1, 0x3F, 0x0A}) + kFin);
  // Truthiness follows Python: a list with one element is true even when that element is 0.
  for (const char* sin : {R"({"sin_tildes": 1})", R"({"sin_tildes": "si"})", R"({"sin_tildes": [0]})"}) {
    const ValorJson d = json(sin);
    EXPECT_EQ(codificar_escpos(lineas, &d), kInicio + "Nandu si?\n" + kFin) << sin;
  }
  // A description without the key, or one that is not an object, behaves as no description.
  for (const char* con : {R"({"sin_tildes": 0})", R"({"sin_tildes": null})", R"({"sin_tildes": ""})", "{}", "[1]"}) {
    const ValorJson d = json(con);
    EXPECT_EQ(codificar_escpos(lineas, &d), codificar_escpos(lineas, nullptr)) << con;
  }
}

TEST(ACp850, CaracteresDeLaPagina) {
  EXPECT_EQ(a_cp850("\u00F1\u00D1\u00E1\u00E9\u00ED\u00F3\u00FA\u00FC\u00BF\u00A1\u00C1\u00C9\u00CD\u00D3\u00DA"),
            bytes({0xA4, 0xA5, 0xA0, 0x82, 0xA1, 0xA2, 0xA3, 0x81, 0xA8, 0xAD, 0xB5, 0x90, 0xD6, 0xE0, 0xE9}));
  // The first three characters are not in the page and give one "?" apiece, whatever their length
  // in UTF-8.
  EXPECT_EQ(a_cp850("\u20AC\U0001F600\u4E2D\u00C7\u00A0"), bytes({0x3F, 0x3F, 0x3F, 0x80, 0xFF}));
  // 0x7F is the last value passed through as ASCII. The literal is split so that "abc" is not read
  // as hex digits of the escape.
  EXPECT_EQ(a_cp850("\x7F" "abc"), "\x7F" "abc");
  // Every byte of the upper half, from the character the codec puts there.
  const auto tabla = tablas::cp850();
  ASSERT_EQ(tabla.size(), 128u);
  // Marks the bytes reached. With 128 entries and 128 bytes to cover, a full tally also proves
  // that no byte appears twice.
  std::vector<bool> visto(256, false);
  for (const auto& e : tabla) {
    std::string c;
    puro::pytexto::agregar_utf8(c, e.punto);
    EXPECT_EQ(a_cp850(c), std::string(1, static_cast<char>(e.byte)));
    visto[e.byte] = true;
  }
  for (int b = 0x80; b < 0x100; ++b) EXPECT_TRUE(visto[b]) << b;
}

TEST(AnchoEnCaracteres, PorAnchoDelPapel) {
  // The float 80.0 counts as 80, while the text "80", true and 79.9 fall back to 32.
  const struct {
    const char* descripcion;
    int ancho;
  } casos[] = {{R"({"ancho_mm": 58})", 32},  {R"({"ancho_mm": 80})", 48},   {R"({"ancho_mm": 80.0})", 48},
               {R"({"ancho_mm": "80"})", 32}, {R"({"ancho_mm": true})", 32}, {R"({"ancho_mm": null})", 32},
               {R"({"ancho_mm": 79.9})", 32}, {"{}", 32},                   {"[80]", 32}};
  for (const auto& c : casos) {
    const ValorJson d = json(c.descripcion);
    EXPECT_EQ(ancho_en_caracteres(&d), c.ancho) << c.descripcion;
  }
  EXPECT_EQ(ancho_en_caracteres(nullptr), 32);
}

TEST(QuitarTildes, TablaDeUnicode16) {
  const auto tabla = tablas::sin_tildes();
  EXPECT_EQ(tabla.size(), 6843u);
  EXPECT_EQ(std::count_if(tabla.begin(), tabla.end(), [](const auto& e) { return e.reemplazo.empty(); }), 939);
  // quitar_tildes copies anything below 0xA0 without a search, so an entry under that point would
  // have no effect.
  EXPECT_EQ(tabla.front().punto, 0xA0u);
  EXPECT_EQ(tabla.back().punto, 0x2FA1Du);
  // The order matters to the bisection: with an entry out of place some characters would not be
  // found.
  EXPECT_TRUE(std::is_sorted(tabla.begin(), tabla.end(), [](const auto& a, const auto& b) { return a.punto < b.punto; }));
}

// NFKD without combining marks of every character CPython 3.11 knows (its
// Unicode 14.0), and every other character it knows left as it is.
TEST(QuitarTildes, ComoPython) {
  std::map<char32_t, std::string> esperado;
  // Column 0 is the code point in hex, column 1 the expected replacement as code points.
  for (const auto& c : ::pruebas::leer_casos("transversal/impresora/casos/sin_tildes.tsv")) {
    esperado[::pruebas::punto_de_hex(c[0])] = ::pruebas::texto_de_puntos(c[1]);
  }
  ASSERT_GT(esperado.size(), 6500u);
  const auto sin_asignar = ::pruebas::leer_rangos("puro/casos/sin_asignar_14.tsv");
  for (char32_t cp = 0; cp < 0x110000; ++cp) {
    // Surrogates are not characters and have no valid UTF-8. Hangul syllables, "¡" and "¿" follow
    // rules outside the table, which the next test covers.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0xAC00 && cp <= 0xD7A3) || cp == 0xA1 || cp == 0xBF) continue;
    // CPython 3.11 cannot vouch for characters newer than its Unicode data, though the table may
    // hold them.
    if (puro::pytexto_tablas::en_rangos(sin_asignar, cp)) continue;
    std::string c;
    puro::pytexto::agregar_utf8(c, cp);
    auto it = esperado.find(cp);
    // A code point missing from the case file must come back unchanged. ASSERT stops at the first
    // difference instead of reporting up to a million of them.
    ASSERT_EQ(quitar_tildes(c), it == esperado.end() ? c : it->second) << std::hex << static_cast<unsigned>(cp);
  }
}

TEST(QuitarTildes, ReglasPropias) {
  EXPECT_EQ(quitar_tildes("\u00A1Hola! \u00BFQu\u00E9?"), "Hola! Que?");
  // The slash is U+2044, the fraction slash of the decomposition, not the ASCII one.
  EXPECT_EQ(quitar_tildes("\u00BD"), "1\u20442");
  EXPECT_EQ(quitar_tildes("\uFB01 \u00AA\u00B2 \u00E7\u00C7 \u00FC"), "fi a2 cC u");
  // Marks vanish whether they follow a letter, another mark or a space.
  EXPECT_EQ(quitar_tildes("a\u0301\u0301 \u0301"), "a ");
  // These five decompose into combining marks alone, so nothing is left of them.
  EXPECT_EQ(quitar_tildes("\u0F73\u0F75\u0F81\uFF9E\uFF9F"), "");
  // A syllable with a final consonant gives three jamo, so two syllables become six.
  EXPECT_EQ(quitar_tildes("\uD55C\uAE00"), "\u1112\u1161\u11AB\u1100\u1173\u11AF");
  EXPECT_EQ(quitar_tildes("\u00A0"), " ");
  // A byte that cannot start a character and a sequence cut short are both kept as they came.
  EXPECT_EQ(quitar_tildes("ok\xFF\xC3"), "ok\xFF\xC3");
}

}  // namespace
}  // namespace transversal::impresora
