/*
 * Checks the Python-style text of numbers, strings and whole values against literal expected
 * output. Doubles are compared with a table of bit patterns and a short list of layouts, integers
 * are tried on both sides of the 4300-digit limit, and the candidate helpers are exercised with
 * small fractions whose distances can be worked out by hand. The second half builds ValorPy trees
 * and compares their full and abbreviated reprs. The tests share no state and can run in any
 * order.
 */
#include "puro/pyrepr.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "pruebas/apoyo.h"
#include "puro/dec.h"

namespace puro::pyrepr {
namespace {

// Takes the hex text as the raw bits of a double, so no decimal parser rounds the input first;
// "3ff0000000000000" gives 1.0.
double desde_bits(const std::string& hex) {
  uint64_t b = std::stoull(hex, nullptr, 16);
  return std::bit_cast<double>(b);
}

TEST(ReprFloat, CasosDePython) {
  size_t n = 0;
  for (const auto& c : pruebas::leer_casos("puro/casos/flotantes.tsv")) {
    ASSERT_EQ(repr_float(desde_bits(c[0])), c[1]) << c[0];
    ++n;
  }
  // An empty or cut-down case file would let the loop pass while testing little; this floor turns
  // that into a failure.
  EXPECT_GT(n, 5000u);
}

// Several pairs sit where the layout changes: 1e15 is written out but 1e16 takes an exponent, and
// 0.0001 is positional while 0.00001 becomes 1e-05 with a padded exponent. -0.0 must keep its sign
// although it compares equal to 0.0.
TEST(ReprFloat, Disposicion) {
  struct Caso {
    double x;
    const char* texto;
  } casos[] = {{0.1, "0.1"}, {1e16, "1e+16"}, {1e15, "1000000000000000.0"},
               {123456789.0, "123456789.0"}, {0.0001, "0.0001"}, {0.00001, "1e-05"},
               {1.0 / 3, "0.3333333333333333"}, {0.1 + 0.2, "0.30000000000000004"},
               {5e-324, "5e-324"}, {1.7976931348623157e308, "1.7976931348623157e+308"},
               {-0.0, "-0.0"}, {-1.5, "-1.5"}, {1e100, "1e+100"}, {1.5e-5, "1.5e-05"}};
  for (const auto& c : casos) EXPECT_EQ(repr_float(c.x), c.texto);
}

TEST(EnteroATexto, LimiteDeDigitos) {
  const Entero diez4300 = dec::potencia_de_diez(4300);
  auto nueves = entero_a_texto(diez4300 - 1);
  ASSERT_TRUE(nueves.ok());
  EXPECT_EQ(*nueves, std::string(4300, '9'));
  auto negativo = entero_a_texto(-(diez4300 - 1));
  ASSERT_TRUE(negativo.ok());
  // The limit counts digits, not the sign: 4300 nines plus "-" make 4301 bytes and are still
  // accepted.
  EXPECT_EQ(negativo->size(), 4301u);
  // 10^4300 is the smallest integer with 4301 digits, so it and its negative exceed the limit by
  // one digit; 2^100000 has 30103.
  for (const Entero& n : {diez4300, Entero(-diez4300), Entero(Entero(1) << 100000)}) {
    auto r = entero_a_texto(n);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), ErrorCantidad::Valor("Exceeds the limit (4300 digits) for integer string "
                                              "conversion; use sys.set_int_max_str_digits() to "
                                              "increase the limit"));
  }
  EXPECT_EQ(entero_a_texto(0).valor(), "0");
  EXPECT_EQ(entero_a_texto(-12).valor(), "-12");
}

TEST(Candidatos, FiltroYOrden) {
  const Racional cinco_medios{5, 2};
  // At the same distance the even candidate wins; the nearer one otherwise.
  EXPECT_TRUE(candidato_antes(2, 3, 0, cinco_medios));
  EXPECT_FALSE(candidato_antes(3, 2, 0, cinco_medios));
  // 12/5 is 2.4, so 2 is 0.4 away and 3 is 0.6 away: distance decides before parity is looked at.
  EXPECT_TRUE(candidato_antes(2, 3, 0, Racional{12, 5}));
  // A candidate does not go before itself; a sort needs this strictness from its comparison.
  EXPECT_FALSE(candidato_antes(2, 2, 0, cinco_medios));
  EXPECT_EQ(comparar_fracciones(distancia_candidato(25, -1, cinco_medios), Racional{0, 1}), 0);
  EXPECT_EQ(comparar_fracciones(valor_candidato(7, 3), Racional{7000, 1}), 0);
  EXPECT_EQ(comparar_fracciones(valor_candidato(7, -3), Racional{7, 1000}), 0);

  std::vector<Entero> lista{1, 2, 3, 4};
  // 1 and 3 fall exactly on the bounds, so they drop out here and stay in the call below with
  // con_bordes.
  filtrar_candidatos(lista, 0, Racional{1, 1}, Racional{3, 1}, false);
  EXPECT_EQ(lista, std::vector<Entero>{2});
  lista = {1, 2, 3, 4};
  filtrar_candidatos(lista, 0, Racional{1, 1}, Racional{3, 1}, true);
  EXPECT_EQ(lista, (std::vector<Entero>{1, 2, 3}));
  lista = {9};
  filtrar_candidatos(lista, 0, Racional{1, 1}, Racional{3, 1}, true);
  EXPECT_TRUE(lista.empty());

  // Equal distance and parity keep their order: 1 and 5 around 3 (k = 0).
  lista = {5, 1, 2, 4};
  ordenar_candidatos(lista, 0, Racional{3, 1});
  EXPECT_EQ(lista, (std::vector<Entero>{2, 4, 5, 1}));
}

}  // namespace
}  // namespace puro::pyrepr

namespace puro::pyrepr {
namespace {

ValorPy I(long long n) { return ValorPy::Int(n); }
ValorPy S(const char* s) { return ValorPy::Str(s); }

TEST(ReprTexto, ComillasYEscapes) {
  struct Caso {
    const char* texto;
    const char* repr;
  } casos[] = {
      {"abc", "'abc'"},
      {"it's", "\"it's\""},
      {"it's \"x\"", "'it\\'s \"x\"'"},
      {"say \"hi\"", "'say \"hi\"'"},
      {"\t\n\r\\", "'\\t\\n\\r\\\\'"},
      {"\x1b\x7f", "'\\x1b\\x7f'"},
      {"é ñandú", "'é ñandú'"},
      {"\u200b", "'\\u200b'"},
      {"\u00a0", "'\\xa0'"},
      {"\u00ad", "'\\xad'"},
      {"\U000e0001", "'\\U000e0001'"},
      {"\U0001F600", "'\U0001F600'"},
      {"", "''"},
  };
  for (const auto& c : casos) EXPECT_EQ(repr_texto(c.texto), c.repr) << c.texto;
  // The explicit length 3 keeps the NUL inside the string; built from the bare literal, it would
  // end after "a".
  EXPECT_EQ(repr_texto(std::string("a\0b", 3)), "'a\\x00b'");
}

TEST(ReprValor, Compuestos) {
  DictPy d;
  poner_en_dict(d, "a", ValorPy::List({I(1), ValorPy::Float(2.5), ValorPy::None()}));
  poner_en_dict(d, "b", S("x"));
  EXPECT_EQ(repr_valor(ValorPy::Dict(d)).valor(), "{'a': [1, 2.5, None], 'b': 'x'}");
  EXPECT_EQ(repr_valor(ValorPy::List({ValorPy::Bool(true)})).valor(), "[True]");
  EXPECT_EQ(repr_valor(ValorPy::List()).valor(), "[]");
  EXPECT_EQ(repr_valor(ValorPy::Dict()).valor(), "{}");
  // Entries with equal keys are all written.
  DictPy repetido{{"k", I(1)}, {"k", I(2)}};
  EXPECT_EQ(repr_valor(ValorPy::Dict(repetido)).valor(), "{'k': 1, 'k': 2}");
  EXPECT_EQ(str_valor(S("x")).valor(), "x");
  EXPECT_EQ(str_valor(ValorPy::Float(2.0)).valor(), "2.0");
  EXPECT_EQ(str_valor(texto_a_valor("é")).valor(), "é");
  // 10^5000 has 5001 digits; the error of one element must become the result of the whole list.
  auto enorme = repr_valor(ValorPy::List({I(1), ValorPy::Int(dec::potencia_de_diez(5000))}));
  ASSERT_FALSE(enorme.ok());
  EXPECT_EQ(enorme.error().clase, ErrorCantidad::Clase::Valor);
}

TEST(ReprAbreviado, LimitesDeReprlib) {
  ListaPy diez;
  for (int i = 1; i <= 10; ++i) diez.push_back(I(i));
  ValorPy anidada = I(1);
  for (int i = 0; i < 7; ++i) anidada = ValorPy::List({anidada});
  DictPy cinco;
  for (const char* k : {"z", "b", "a", "c", "d"}) poner_en_dict(cinco, k, I(0));
  // Shortened texts follow the acortar_texto split: 10^50 has 51 digits and is cut to 40, giving
  // (40-3)//2 = 18 leading and 19 trailing digits. For the 50 letters the limit is 30 and the
  // quotes count, hence 12 and 13 letters. The seven nested lists use up depth 6, so the innermost
  // prints as "[...]".
  struct Caso {
    ValorPy v;
    std::string texto;
  } casos[] = {
      {ValorPy::List(diez), "[1, 2, 3, 4, 5, 6, ...]"},
      {ValorPy::Str(std::string(50, 'a')), "'aaaaaaaaaaaa...aaaaaaaaaaaaa'"},
      {ValorPy::Int(dec::potencia_de_diez(50)), "100000000000000000...0000000000000000000"},
      {ValorPy::Int(Entero(1) << 20000),
       "<int instance with roughly 6021 digits (limit at 4300) at 0x1>"},
      {ValorPy::Dict(cinco), "{'a': 0, 'b': 0, 'c': 0, 'd': 0, ...}"},
      // Repeated keys count once, with the last value.
      {ValorPy::Dict({{"b", I(1)}, {"a", I(2)}, {"b", I(3)}}), "{'a': 2, 'b': 3}"},
      {ValorPy::Dict({{"e", I(1)}, {"d", I(1)}, {"c", I(1)}, {"b", I(1)}, {"e", I(2)}, {"b", I(2)}}),
       "{'b': 2, 'c': 1, 'd': 1, 'e': 2}"},
      {anidada, "[[[[[[[...]]]]]]]"},
      {ValorPy::Float(1.0 / 3), "0.3333333333333333"},
      {ValorPy::Float(-1.2345678901234567e-300), "-1.2345678901234568e-300"},
      {ValorPy::Bool(false), "False"},
      {ValorPy::Dict(), "{}"},
      {ValorPy::List(), "[]"},
  };
  for (const auto& c : casos) EXPECT_EQ(repr_abreviado(c.v), c.texto) << c.v;
  // At depth 0 a container with entries collapses to dots, while an empty one is still written in
  // full.
  EXPECT_EQ(repr_abreviado_nivel(ValorPy::Dict(cinco), 0), "{...}");
  EXPECT_EQ(repr_abreviado_nivel(ValorPy::List(), 0), "[]");
  // Lengths are in characters, not bytes: 11 exceed 8, so 2 are kept in front and 3 at the end.
  EXPECT_EQ(acortar_texto("ñandú-ñandú", 8), "ña...ndú");
}

}  // namespace
}  // namespace puro::pyrepr
