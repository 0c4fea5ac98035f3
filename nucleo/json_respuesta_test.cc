/*
 * Checks the JSON text of answers against stored Python results and against tables of edge cases
 * written here. Values are built through the factories of ValorRespuesta and mostly go through
 * serializar_json, while strings go straight to escribir_texto_json. Several inputs are chosen to
 * fall on both sides of a change of path in the writer: the 64-bit integers, the 24 dict entries
 * ordered on the stack, and the eight bytes compared or scanned at once.
 */
#include "nucleo/json_respuesta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include <limits>

#include "pruebas/apoyo.h"

namespace nucleo {
namespace {

using V = ValorRespuesta;

// Entries are appended as listed, repeats included, since dropping them is the writer's work. Keys
// are C strings and would end at a zero byte, so the test of byte order builds its dicts directly.
V dict(std::initializer_list<std::pair<const char*, V>> entradas) {
  V::Dict d;
  for (const auto& [k, v] : entradas) d.push_back({k, v});
  return V::dict(std::move(d));
}

// A successful text ends in a line feed, so "<falla>" cannot be mistaken for one.
std::string json(const V& v) { return serializar_json(v).value_or("<falla>"); }

TEST(JsonRespuesta, ComoPython) {
  size_t centesimos = 0, textos = 0;
  for (const auto& c : pruebas::leer_casos("nucleo/casos/json_respuesta.tsv")) {
    if (c[0] == "centesimos") {
      int64_t n = std::stoll(c[1]);
      ASSERT_EQ(texto_centesimos(n), c[2]) << n;
      // The same number again as a value, which goes through escribir_valor and gains the final
      // line feed.
      ASSERT_EQ(json(V::centesimos(n)), c[2] + "\n");
      ++centesimos;
    } else {
      std::string d;
      escribir_texto_json(d, c[1]);
      ASSERT_EQ(d, c[2]) << c[1];
      ++textos;
    }
  }
  // These floors make the test fail if the file yields too few rows of either kind.
  EXPECT_GT(centesimos, 2000u);
  EXPECT_GT(textos, 400u);
}

TEST(JsonRespuesta, Numeros) {
  // 10^15 hundredths is the first amount past the digit-by-digit path of texto_centesimos and is
  // divided as a float instead. The lowest int64_t is written as a subtraction because its digits
  // alone do not fit the type. 2^64 does not fit 64 bits and takes the big number's own text.
  struct Caso {
    V valor;
    const char* texto;
  } casos[] = {
      {V::centesimos(0), "0.0"},
      {V::centesimos(-9223372036854775807 - 1), "-9.223372036854776e+16"},
      {V::centesimos(1000000000000000), "10000000000000.0"},
      {V::calculado(1e16), "1e+16"},
      {V::calculado(0.1), "0.1"},
      {V::calculado(-0.0), "-0.0"},
      {V::racional(1, 3), "0.3333333333333333"},
      {V::racional(-7, 2), "-3.5"},
      {V::entero(-42), "-42"},
      {V::entero(puro::Entero(1) << 64), "18446744073709551616"},
      {V::nulo(), "null"},
      {V::booleano(true), "true"},
      {V::booleano(false), "false"},
  };
  for (const auto& c : casos) EXPECT_EQ(json(c.valor), std::string(c.texto) + "\n");
  // 10^4999 has 5000 digits: writing has no digit limit, while cargar stops at 4300.
  puro::Entero grande = 1;
  for (int i = 0; i < 4999; ++i) grande *= 10;
  EXPECT_EQ(json(V::entero(grande)), "1" + std::string(4999, '0') + "\n");
}

TEST(JsonRespuesta, ValoresSinTextoHacenFallarTodo) {
  puro::Entero diez_a_la_400 = 1;
  for (int i = 0; i < 400; ++i) diez_a_la_400 *= 10;
  const double inf = std::numeric_limits<double>::infinity();
  // 10^400 is beyond the largest double, near 1.8 × 10^308. A denominator of zero or below gives
  // no text either.
  V sin_texto[] = {V::calculado(std::nan("")), V::calculado(inf), V::calculado(-inf),
                   V::racional(diez_a_la_400, 1), V::racional(1, 0), V::racional(1, -2)};
  for (const auto& v : sin_texto) {
    EXPECT_EQ(serializar_json(v), std::nullopt);
    // The failure has to travel up through two dicts and a list, each of which stops at the first
    // false.
    EXPECT_EQ(serializar_json(V::lista({V::entero(1), dict({{"x", dict({{"y", v}})}})})), std::nullopt);
    std::string d = "ya";
    EXPECT_FALSE(escribir_json(d, v));
    // A lone number fails before anything is appended, so the earlier content stays as it was.
    // Inside a list, the opening bracket would already be there.
    EXPECT_EQ(d, "ya");
  }
}

TEST(JsonRespuesta, DictsOrdenadosYSinRepetir) {
  EXPECT_EQ(json(dict({{"b", V::entero(1)}, {"a", V::entero(2)}, {"b", V::entero(3)}})), "{\"a\":2,\"b\":3}\n");
  // Order goes by UTF-8 bytes: B (0x42), a (0x61), then ä, whose first byte is 0xC3.
  EXPECT_EQ(json(dict({{"ä", V::nulo()}, {"a", V::nulo()}, {"B", V::nulo()}, {"ab", V::nulo()}})),
            "{\"B\":null,\"a\":null,\"ab\":null,\"\\u00e4\":null}\n");
  EXPECT_EQ(json(V::lista({})), "[]\n");
  EXPECT_EQ(json(V::dict({})), "{}\n");
  EXPECT_EQ(json(V::lista({V::texto("ñ"), V::lista({}), dict({{"k", V::centesimos(150)}})})),
            "[\"\\u00f1\",[],{\"k\":1.5}]\n");

  // Dicts of 20 and of 60 entries (a card's size, and beyond what is put
  // in order without allocating) with repeated keys: each key once, with
  // its last value.
  for (int vueltas : {1, 3}) {
    V::Dict d;
    for (int vuelta = 0; vuelta < vueltas; ++vuelta) {
      // Each pass sets every key twice, first from i + 10 and then from i. With three passes k7
      // takes 17, 7, 117, 107, 217 and 207, and 207 must remain.
      for (int i = 19; i >= 0; --i) d.push_back({"k" + std::to_string(i % 10), V::entero(vuelta * 100 + i)});
    }
    std::string esperado = "{";
    for (int i = 0; i < 10; ++i) {
      if (i > 0) esperado += ",";
      esperado += "\"k" + std::to_string(i) + "\":" + std::to_string((vueltas - 1) * 100 + i);
    }
    EXPECT_EQ(json(V::dict(std::move(d))), esperado + "}\n") << vueltas;
  }
}

// One character that is not written as itself, at every place of a long
// run of plain ASCII: the run is copied around it, whole, in both kinds of
// escaping.
TEST(JsonRespuesta, UnCaracterEspecialEnCadaLugar) {
  // DEL and é are escaped only for Ascii, and the stray byte 0xFF becomes U+FFFD in both. The zero
  // byte needs the counted constructor, since a plain literal would give an empty string.
  struct Caso {
    std::string caracter, ascii, utf8;
  } casos[] = {
      {std::string(1, '\0'), "\\u0000", "\\u0000"}, {"\x1f", "\\u001f", "\\u001f"},
      {"\"", "\\\"", "\\\""},                      {"\\", "\\\\", "\\\\"},
      {"\x7f", "\\u007f", "\x7f"},                   {"\xc3\xa9", "\\u00e9", "\xc3\xa9"},
      {"\xff", "\\ufffd", "\xef\xbf\xbd"},          {"\n", "\\n", "\\n"},
  };
  // Long enough for several words of eight bytes, and with the neighbours of the escaped bytes in
  // it: space, "!", "#", "[", "]" and "~".
  const std::string llano = "abcdefghijklmnopqrstu ~!#$%&'()*+,-./0123456789:;<=>?@[]^_`{|}";
  for (const auto& c : casos) {
    // The writer checks the first byte of a run alone and then whole words. With the character at
    // 10, the word at 1 to 8 passes, the one at 9 to 16 does not, and byte 9 is taken singly. The
    // last place puts it at the very end.
    for (std::size_t lugar = 0; lugar <= llano.size(); ++lugar) {
      const std::string texto = llano.substr(0, lugar) + c.caracter + llano.substr(lugar);
      std::string ascii, utf8;
      escribir_texto_json(ascii, texto);
      escribir_texto_json(utf8, texto, Escapes::Utf8);
      EXPECT_EQ(ascii, "\"" + llano.substr(0, lugar) + c.ascii + llano.substr(lugar) + "\"") << lugar;
      EXPECT_EQ(utf8, "\"" + llano.substr(0, lugar) + c.utf8 + llano.substr(lugar) + "\"") << lugar;
    }
  }
}

// Keys that share their first eight bytes, end within them, hold zero bytes
// or bytes past ASCII: each set comes out in byte order, a repeated key once
// with its last value, whether the dict is put in order on the stack or not.
TEST(JsonRespuesta, ClavesEnOrdenDeBytes) {
  using namespace std::string_literals;
  // "ab" and "ab" plus a zero byte have the same padded prefix, so only the whole keys tell them
  // apart. The s suffix keeps those zero bytes, and the split literal stops the hex escape from
  // swallowing the "a".
  const std::vector<std::vector<std::string>> conjuntos = {
      {"imagen_url", "imagen_mini_url", "foto_ancho", "foto_alto", "id", "nombre_plato"},
      {"abcdefgh1", "abcdefgh0", "abcdefgh", "abcdefg", "abcdefghi", "abcdefgh10"},
      {"ab\0"s, "ab", "ab\0c"s, "a", "ab\x01"s, ""},
      {"\xc3\xa4", "z", "\xc3\xa4" "a", "\x7f", "Z", "\xff"},
      {"12345678\xc3\xa4", "12345678z", "12345678", "12345678\x7f"},
  };
  for (const auto& claves : conjuntos) {
    for (int veces : {1, 5}) {  // 5 times over is past the stack's 24 entries
      V::Dict d;
      for (int vez = 0; vez < veces; ++vez)
        for (std::size_t i = 0; i < claves.size(); ++i) d.push_back({claves[i], V::entero(vez * 100 + int(i))});
      std::vector<std::pair<std::string, int>> esperadas;
      for (std::size_t i = 0; i < claves.size(); ++i) esperadas.push_back({claves[i], (veces - 1) * 100 + int(i)});
      // std::string compares its characters as unsigned bytes, so this is the byte order asked of
      // the writer, found without its prefixes.
      std::sort(esperadas.begin(), esperadas.end());
      std::string esperado = "{";
      for (const auto& [clave, n] : esperadas) {
        if (esperado.size() > 1) esperado += ",";
        escribir_texto_json(esperado, clave);
        esperado += ":" + std::to_string(n);
      }
      EXPECT_EQ(json(V::dict(std::move(d))), esperado + "}\n") << claves[0] << " " << veces;
    }
  }
}

}  // namespace
}  // namespace nucleo
