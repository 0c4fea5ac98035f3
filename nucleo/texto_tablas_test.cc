/*
 * Checks the Unicode tables behind the name normaliser: their sizes, their order, the encoding of
 * their replacement texts and a sample of single entries. The sampled cases are walked in a loop,
 * and a failure prints the code point concerned.
 */
#include "nucleo/texto_tablas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "puro/pytexto.h"

namespace nucleo::texto_tablas {
namespace {

using puro::pytexto_tablas::en_rangos;
using puro::pytexto_tablas::Rango;

std::string punto(char32_t c) {
  // The longest result, "U+" with eight hex digits and the closing zero, takes 11 bytes.
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// Encodes the code points one after another, so an expected text can be given by number: {0x69,
// 0x307} becomes three bytes.
std::string u8(std::initializer_list<char32_t> puntos) {
  std::string s;
  for (char32_t c : puntos) puro::pytexto::agregar_utf8(s, c);
  return s;
}

// Strictly ascending: the search is for a neighbouring pair that is equal or falls, so a duplicate
// code point fails as well as a misplaced one. An empty table passes.
bool ordenada(std::span<const Entrada> t) {
  return std::adjacent_find(t.begin(), t.end(), [](const Entrada& a, const Entrada& b) {
           return a.punto >= b.punto;
         }) == t.end();
}

bool rangos_en_orden(std::span<const Rango> r) {
  for (size_t i = 0; i < r.size(); ++i) {
    if (r[i].desde > r[i].hasta) return false;
    // Touching ranges fail too: after one that ends at 0x5A the next may start at 0x5C but not at
    // 0x5B, because those two should be a single range.
    if (i > 0 && r[i].desde <= r[i - 1].hasta + 1) return false;
  }
  return true;
}

TEST(TextoTablas, TamanosYOrden) {
  EXPECT_EQ(minusculas().size(), 1460u);
  EXPECT_EQ(descomposicion().size(), 4075u);
  EXPECT_EQ(plegado().size(), 1557u);
  // Counts the entries that make a character vanish. A mark that gained a replacement text would
  // change this number while the total stayed the same.
  auto vacias = std::count_if(descomposicion().begin(), descomposicion().end(),
                              [](const Entrada& e) { return e.reemplazo.empty(); });
  EXPECT_EQ(vacias, 2020);
  EXPECT_TRUE(ordenada(minusculas()));
  EXPECT_TRUE(ordenada(descomposicion()));
  EXPECT_TRUE(ordenada(plegado()));
  EXPECT_TRUE(rangos_en_orden(con_caso()));
  EXPECT_TRUE(rangos_en_orden(ignorables_de_caso()));
}

TEST(TextoTablas, ReemplazosSonTextoValido) {
  for (auto tabla : {minusculas(), descomposicion(), plegado()}) {
    for (const Entrada& e : tabla) {
      // Advancing by the decoded length checks a replacement to its last byte; an empty one passes
      // without a turn.
      for (size_t i = 0; i < e.reemplazo.size();) {
        auto c = puro::pytexto::decodificar(e.reemplazo, i);
        ASSERT_TRUE(c.valido) << punto(e.punto);
        i += c.largo;
      }
    }
  }
}

// Here nullopt means that the table has no entry, which is not the same as an empty replacement:
// U+0301 has an entry that deletes it, while U+FB01 has none in the decomposition table and stays.
TEST(TextoTablas, Entradas) {
  struct Caso {
    const char* tabla;
    std::span<const Entrada> entradas;
    char32_t c;
    std::optional<std::string> reemplazo;
  } casos[] = {
      {"minusculas", minusculas(), 'A', "a"},
      {"minusculas", minusculas(), 'a', std::nullopt},
      {"minusculas", minusculas(), 0x130, u8({0x69, 0x307})},
      {"minusculas", minusculas(), 0x3A3, u8({0x3C3})},
      {"minusculas", minusculas(), 0x1C4, u8({0x1C6})},
      {"minusculas", minusculas(), 0x1E9E, u8({0xDF})},
      {"minusculas", minusculas(), 0xDF, std::nullopt},
      {"minusculas", minusculas(), 0x13A0, u8({0xAB70})},
      {"minusculas", minusculas(), 0x2C2F, u8({0x2C5F})},  // Glagolitic, new in 14.0
      {"minusculas", minusculas(), 0x1E922, std::nullopt},
      {"descomposicion", descomposicion(), 0xC9, "E"},
      {"descomposicion", descomposicion(), 0xF1, "n"},
      {"descomposicion", descomposicion(), 0x301, ""},
      {"descomposicion", descomposicion(), 0x130, "I"},
      {"descomposicion", descomposicion(), 0x1E69, "s"},   // s with two marks
      {"descomposicion", descomposicion(), 0x212B, "A"},   // angstrom sign
      {"descomposicion", descomposicion(), 0x2126, u8({0x3A9})},
      {"descomposicion", descomposicion(), 0xFB01, std::nullopt},
      {"descomposicion", descomposicion(), 0x2460, std::nullopt},
      {"descomposicion", descomposicion(), 0xFF21, std::nullopt},
      {"descomposicion", descomposicion(), 0xD55C, std::nullopt},
      {"descomposicion", descomposicion(), 0xAC00, std::nullopt},
      {"descomposicion", descomposicion(), 0x1171E, std::nullopt},  // no longer Mn in 16.0
      {"plegado", plegado(), 0xDF, "ss"},
      {"plegado", plegado(), 0x1E9E, "ss"},
      {"plegado", plegado(), 0x130, u8({0x69, 0x307})},
      {"plegado", plegado(), 'K', "k"},
      {"plegado", plegado(), 0x3C2, u8({0x3C3})},
      {"plegado", plegado(), 0x13A0, std::nullopt},
      {"plegado", plegado(), 0xAB70, u8({0x13A0})},
      {"plegado", plegado(), 0xFB01, "fi"},
  };
  for (const auto& caso : casos) {
    auto r = buscar(caso.entradas, caso.c);
    std::optional<std::string> obtenido;
    // Copied into an owned string inside an optional, so that a missing entry and an empty
    // replacement compare as different.
    if (r) obtenido = std::string(*r);
    EXPECT_EQ(obtenido, caso.reemplazo) << caso.tabla << " " << punto(caso.c);
  }
}

// The two properties are independent, so each case checks both lists: U+0345 is in both, while the
// blank and the digit 1 are in neither.
TEST(TextoTablas, CasedYCaseIgnorable) {
  struct Caso {
    char32_t c;
    bool con_caso, ignorable;
  } casos[] = {
      {'A', true, false},     {'a', true, false},    {0x391, true, false}, {0x3C2, true, false},
      {'\'', false, true},    {'.', false, true},    {':', false, true},   {0x301, false, true},
      {0x2019, false, true},  {0xAD, false, true},   {' ', false, false},  {'1', false, false},
      {0x5D0, false, false},  {0x2160, true, false}, {0x345, true, true},  {0x1E900, true, false},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(en_rangos(con_caso(), caso.c), caso.con_caso) << punto(caso.c);
    EXPECT_EQ(en_rangos(ignorables_de_caso(), caso.c), caso.ignorable) << punto(caso.c);
  }
}

}  // namespace
}  // namespace nucleo::texto_tablas
