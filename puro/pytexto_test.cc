/*
 * Tests the character tables, the classes built on them, the slicing functions and the UTF-8
 * reader and writer. Table sizes, order and end points are pinned first, since the bisections
 * depend on sorted data; the class tests then probe code points on both sides of range edges.
 * Invalid bytes are written as raw escapes, because agregar_utf8 produces only valid sequences.
 * Two tests go further than fixed cases, comparing forward with backward walks and sweeping nearly
 * the whole code point range against case files.
 */
#include "puro/pytexto.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "pruebas/apoyo.h"
#include "puro/pytexto_tablas.h"

namespace puro::pytexto {
namespace {

// Names a code point in failure messages, where the character itself might be invisible. The
// longest result, "U+FFFFFFFF", takes 11 bytes with its terminator and fits in buf.
std::string punto(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

std::string u8(std::initializer_list<char32_t> puntos) {
  std::string s;
  for (char32_t c : puntos) agregar_utf8(s, c);
  return s;
}

TEST(PyTextoTablas, TamanosYOrden) {
  auto espacios = pytexto_tablas::espacios();
  auto rangos = pytexto_tablas::no_imprimibles();
  auto ceros = pytexto_tablas::ceros_de_digitos();
  EXPECT_EQ(espacios.size(), 29u);
  EXPECT_EQ(rangos.size(), 737u);
  EXPECT_EQ(ceros.size(), 76u);

  EXPECT_TRUE(std::is_sorted(espacios.begin(), espacios.end()));
  EXPECT_TRUE(std::is_sorted(ceros.begin(), ceros.end()));
  for (size_t i = 0; i < rangos.size(); ++i) {
    EXPECT_LE(rangos[i].desde, rangos[i].hasta) << i;
    if (i > 0) {
      // Demanding a gap of at least one code point rules out touching ranges as well as overlaps:
      // after a range ending at 0xA0, the next may start at 0xA2 but not at 0xA1.
      EXPECT_GT(rangos[i].desde, rangos[i - 1].hasta + 1) << "rangos contiguos o solapados en " << i;
    }
  }
  EXPECT_EQ(rangos.front().desde, 0x80u);
  EXPECT_EQ(rangos.front().hasta, 0xA0u);
  EXPECT_EQ(rangos.back().desde, 0xE01F0u);
  EXPECT_EQ(rangos.back().hasta, 0x10FFFFu);
  // The ASCII zero is in the table itself, which is why valor_de_digito needs no separate ASCII
  // branch.
  EXPECT_EQ(ceros.front(), 0x30u);
  EXPECT_EQ(ceros.back(), 0x1FBF0u);
  // From 0x1D7CE to 0x1D7F6 the zeros are exactly ten apart. If one were missing, its digits would
  // be measured from the zero before, at distances 10 to 19, and be refused.
  for (char32_t z : {0x660, 0x6F0, 0x7C0, 0x966, 0xFF10, 0x104A0, 0x1D7CE, 0x1D7D8, 0x1D7E2,
                     0x1D7EC, 0x1D7F6, 0x1E5F1, 0x1FBF0}) {
    EXPECT_TRUE(std::binary_search(ceros.begin(), ceros.end(), z)) << punto(z);
  }
}

TEST(PyTexto, ContinuaIdentificador) {
  EXPECT_EQ(pytexto_tablas::continuan_identificador().size(), 800u);
  // "_" and digits continue; a combining accent and "·" (U+00B7) too; "$",
  // "-", a space and U+00AA's neighbour "«" do not.
  for (char32_t c : {U'_', U'7', U'a', U'Z', U'\u00F1', U'\u0301', U'\u00B7', U'\u0661'})
    EXPECT_TRUE(continua_identificador(c)) << punto(c);
  // U+00BD, "½", separates this class from es_alfanumerico, which accepts it for its numeric
  // value.
  for (char32_t c : {U'$', U'-', U' ', U'\u00AB', U'\u2028', U'\u00BD'})
    EXPECT_FALSE(continua_identificador(c)) << punto(c);
}

TEST(PyTexto, EspaciosSonLosDePython) {
  const std::vector<char32_t> esperados = {
      0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x1C,   0x1D,   0x1E,   0x1F,   0x20,
      0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
      0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  auto tabla = pytexto_tablas::espacios();
  // Comparing the whole table catches extra entries as well as missing ones; the loop after it
  // checks the search.
  EXPECT_EQ(std::vector<char32_t>(tabla.begin(), tabla.end()), esperados);
  for (char32_t c : esperados) EXPECT_TRUE(es_espacio(c)) << punto(c);
  // These are near misses: neighbours of accepted values, such as 0x08 and 0x21, and invisible
  // characters that are not white space, such as U+200B and U+FEFF. U+FFFD is what an invalid byte
  // reads as.
  for (char32_t c : {0x08, 0x21, 0x7F, 0x180E, 0x200B, 0x2060, 0xFEFF, 0xFFFD}) {
    EXPECT_FALSE(es_espacio(c)) << punto(c);
  }
}

TEST(PyTexto, Imprimible) {
  // Values come mostly in pairs around an edge: U+0377 is printable and U+0378 is not, U+E01EF is
  // and U+E01F0, where the last range of the table starts, is not. 0x110000 lies past that table
  // and must be refused by the explicit bound.
  struct Caso {
    char32_t c;
    bool imprimible;
  } casos[] = {
      {0x00, false},    {0x1F, false},   {0x20, true},    {0x41, true},     {0x7E, true},
      {0x7F, false},    {0x80, false},   {0xA0, false},   {0xA1, true},     {0xAD, false},
      {0x377, true},    {0x378, false},  {0x379, false},  {0x37A, true},    {0x2028, false},
      {0x200B, false},  {0x3000, false}, {0xD7FB, true},  {0xD7FC, false},  {0xD800, false},
      {0xDFFF, false},  {0xE000, false}, {0xF8FF, false}, {0xF900, true},   {0xFFFD, true},
      {0xFFFE, false},  {0x1FBF0, true}, {0xE0100, true}, {0xE01EF, true},  {0xE01F0, false},
      {0x10FFFF, false}, {0x110000, false},
  };
  for (const auto& caso : casos) EXPECT_EQ(es_imprimible(caso.c), caso.imprimible) << punto(caso.c);
}

TEST(PyTexto, ValorDeDigito) {
  // Blocks are tested at their ends: 0x2F and 0x3A surround the ASCII digits, and 0x1E5FA is
  // 0x1E5F1 + 9. Superscript two (0xB2) and the Roman numeral 0x216B have numeric values but are
  // not decimal digits.
  struct Caso {
    char32_t c;
    std::optional<int> valor;
  } casos[] = {
      {0x2F, std::nullopt}, {0x30, 0},    {0x39, 9},     {0x3A, std::nullopt}, {0x663, 3},
      {0x669, 9},           {0x66A, std::nullopt},       {0xFF19, 9},          {0xB2, std::nullopt},
      {0x216B, std::nullopt}, {0x1D7CE, 0}, {0x1D7FF, 9}, {0x1E5F1, 0},        {0x1E5FA, 9},
      {0x1FBF0, 0},         {0x1FBF9, 9}, {0x1FBFA, std::nullopt}, {0x10FFFF, std::nullopt},
  };
  for (const auto& caso : casos) EXPECT_EQ(valor_de_digito(caso.c), caso.valor) << punto(caso.c);
}

TEST(PyTexto, Strip) {
  // E3 80 is the beginning of U+3000 (E3 80 80) without its last byte, so it must survive between
  // the two spaces. A stray 80 just before a whole U+3000 checks that the backward reading takes
  // three bytes and no more.
  struct Caso {
    std::string texto, esperado;
  } casos[] = {
      {"", ""},
      {" \t  \t", ""},
      {"  a b  ", "a b"},
      {u8({0x1C}) + "a" + u8({0x3000}), "a"},
      {u8({0x200B}) + "a", u8({0x200B}) + "a"},
      {u8({0xA0, 0x85}) + "ñandú" + u8({0x2029, 0x1F}), "ñandú"},
      {"\n\r\v\fx\x0b", "x"},
      // Invalid bytes are not white space and stay where they are.
      {" \xff ", "\xff"},
      {" \xe3\x80 ", "\xe3\x80"},
      {"\x80" + u8({0x3000}), "\x80"},
      {u8({0x3000}) + "\xc2", "\xc2"},
  };
  for (const auto& caso : casos) EXPECT_EQ(strip(caso.texto), caso.esperado) << caso.texto;
}

TEST(PyTexto, PrefijoCaracteres) {
  // The literals are split before "a" because a hex escape takes as many hex digits as follow:
  // "\xfea" would be a single escape. In the last case the cut-off E2 82 counts as two characters,
  // so a prefix of one ends between them.
  struct Caso {
    std::string texto;
    size_t n;
    std::string esperado;
  } casos[] = {
      {"ñandú", 3, "ñan"}, {"ñandú", 0, ""},       {"ñandú", 10, "ñandú"}, {"ñandú", 5, "ñandú"},
      {"", 2, ""},         {"a😀b", 2, "a😀"},      {"\xff\xfe" "a", 2, "\xff\xfe"},
      {"\xe2\x82" "a", 1, "\xe2"},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(prefijo_caracteres(caso.texto, caso.n), caso.esperado) << caso.texto << " " << caso.n;
  }
  // Three characters take four bytes, since "ñ" needs two; a byte count would have cut the text
  // one letter short.
  EXPECT_EQ(prefijo_caracteres("ñandú", 3).size(), 4u);
}

TEST(PyTexto, QuitarPuntos) {
  EXPECT_EQ(quitar_puntos("1.2.3"), "123");
  EXPECT_EQ(quitar_puntos("1e+16"), "1e+16");
  EXPECT_EQ(quitar_puntos("..."), "");
  EXPECT_EQ(quitar_puntos(""), "");
}

TEST(Utf8, DecodificaSecuenciasValidasEInvalidas) {
  // EF BF BD is a real U+FFFD: it has the same punto as an invalid byte, and only largo and valido
  // tell them apart. F4 8F BF BF is the last code point, and F4 90 is already beyond it.
  struct Caso {
    std::string bytes;
    char32_t punto;
    size_t largo;
    bool valido;
  } casos[] = {
      {"A", 'A', 1, true},
      {"\xc3\xb1", 0xF1, 2, true},
      {"\xe2\x82\xac", 0x20AC, 3, true},
      {"\xf0\x9f\x98\x80", 0x1F600, 4, true},
      {"\xf4\x8f\xbf\xbf", 0x10FFFF, 4, true},
      {"\xef\xbf\xbd", 0xFFFD, 3, true},
      {"\x80", kReemplazo, 1, false},           // stray continuation
      {"\xc0\x80", kReemplazo, 1, false},       // overlong NUL
      {"\xc1\xbf", kReemplazo, 1, false},       // overlong
      {"\xe0\x9f\xbf", kReemplazo, 1, false},   // overlong three-byte
      {"\xed\xa0\x80", kReemplazo, 1, false},   // encoded surrogate
      {"\xf0\x8f\xbf\xbf", kReemplazo, 1, false},
      {"\xf4\x90\x80\x80", kReemplazo, 1, false},  // past U+10FFFF
      {"\xf5\x80\x80\x80", kReemplazo, 1, false},
      {"\xff", kReemplazo, 1, false},
      {"\xe2\x82", kReemplazo, 1, false},       // truncated
      {"\xe2\x41\x41", kReemplazo, 1, false},   // continuation missing
  };
  for (const auto& caso : casos) {
    Caracter c = decodificar(caso.bytes, 0);
    EXPECT_EQ(c.punto, caso.punto) << caso.bytes;
    EXPECT_EQ(c.largo, caso.largo) << caso.bytes;
    EXPECT_EQ(c.valido, caso.valido) << caso.bytes;
  }
}

TEST(Utf8, HaciaAtrasSeLeenLosMismosCaracteres) {
  // The texts put stray or missing continuations where a backward reader could go wrong. Five 80
  // bytes offer no lead byte at all, and in F0 9F 98 80 80 the final 80 must stand alone while the
  // four bytes before it remain one character.
  const std::string textos[] = {
      "ñandú",
      "a😀b€",
      "\xc3\xb1\x80",
      "\xe2\x82",
      "\x80\x80\x80\x80\x80",
      "\xf0\x9f\x98\x80\x80\x41",
      "\xe2\x41\xc3",
      "\xed\xa0\x80z",
      "\xf4\x90\x80\x80",
      std::string("a\0b", 3),
  };
  for (const auto& t : textos) {
    std::vector<std::pair<char32_t, size_t>> adelante, atras;
    for (size_t i = 0; i < t.size();) {
      Caracter c = decodificar(t, i);
      adelante.push_back({c.punto, c.largo});
      i += c.largo;
    }
    for (size_t fin = t.size(); fin > 0;) {
      Caracter c = decodificar_anterior(t, fin);
      // Inserting at the front turns the backward reading into forward order, so the two lists can
      // be compared directly.
      atras.insert(atras.begin(), {c.punto, c.largo});
      fin -= c.largo;
    }
    EXPECT_EQ(adelante, atras) << t;
    EXPECT_EQ(contar_caracteres(t), adelante.size()) << t;
  }
}

// Every character Python 3.11 knows; the letters and numbers added since
// its Unicode 14.0 only on our side.
TEST(PyTexto, AlfanumericoComoPython) {
  EXPECT_EQ(pytexto_tablas::alfanumericos().size(), 770u);
  const auto alfanumericos = pruebas::leer_rangos("puro/casos/alfanumericos.tsv");
  const auto sin_asignar = pruebas::leer_rangos("puro/casos/sin_asignar_14.tsv");
  // These floors stop the sweep from passing on empty or truncated case files; an empty
  // sin_asignar would also bring in characters that the reference does not know.
  ASSERT_GT(alfanumericos.size(), 700u);
  ASSERT_GT(sin_asignar.size(), 600u);
  for (char32_t c = 0; c < 0x110000; ++c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || puro::pytexto_tablas::en_rangos(sin_asignar, c)) continue;
    // ASSERT ends the sweep at the first difference; with EXPECT, one shifted range could print
    // thousands of failures.
    ASSERT_EQ(es_alfanumerico(c), puro::pytexto_tablas::en_rangos(alfanumericos, c)) << punto(c);
  }
  // New in 15.0 and 16.0: a Kawi digit, a Garay letter.
  EXPECT_TRUE(es_alfanumerico(0x11F50));
  EXPECT_TRUE(es_alfanumerico(0x10D50));
  // The underscore continues an identifier but is not alphanumeric, so the two classes cannot
  // replace each other.
  EXPECT_FALSE(es_alfanumerico('_'));
}

TEST(Utf8, EscribeYVuelveALeer) {
  // The values sit where the encoded length changes (0x7F to 0x80, 0x7FF to 0x800, 0xFFFF to
  // 0x10000) and on both sides of the surrogates. Reading back exactly s.size() bytes shows that
  // the writer and the reader agree on the length.
  for (char32_t c : {0x00, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF}) {
    std::string s;
    agregar_utf8(s, c);
    Caracter leido = decodificar(s, 0);
    EXPECT_TRUE(leido.valido) << punto(c);
    EXPECT_EQ(leido.punto, c);
    EXPECT_EQ(leido.largo, s.size());
  }
  // The explicit char32_t gives the braced list one element type; 0xD800 alone is an int and
  // 0xFFFFFFFF an unsigned int, and the loop could not deduce a type from the mixture.
  for (char32_t c : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
    std::string s;
    agregar_utf8(s, c);
    EXPECT_EQ(s, "\xef\xbf\xbd") << punto(c);
  }
}

}  // namespace
}  // namespace puro::pytexto
