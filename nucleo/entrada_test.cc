/*
 * Exercises leer_json, from request bytes to a ValorPy, and a_entero, from such a value to a
 * 64-bit integer or a message. A file of cases compares results with their expected Python text
 * forms; the other tests build inputs that are awkward to store as text, such as deep nesting,
 * UTF-16 and UTF-32 bytes, or numbers of a hundred thousand digits. A refused body shows as an
 * empty optional, without a reason.
 */
#include "nucleo/entrada.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/py.h"
#include "pruebas/apoyo.h"
#include "puro/pyrepr.h"

namespace nucleo {
namespace {

using puro::ValorPy;

TEST(LeerJson, CasosDePython) {
  size_t n = 0;
  // Column 0 is the body, column 1 the expected repr or "-" for a refusal, and column 2 the
  // abbreviated repr.
  for (const auto& c : pruebas::leer_casos("nucleo/casos/json.tsv")) {
    std::optional<ValorPy> v = leer_json(c[0]);
    SCOPED_TRACE("caso " + std::to_string(n + 1) + ": " + c[1].substr(0, 200));
    if (c[1] == "-") {
      EXPECT_FALSE(v.has_value());
    } else {
      ASSERT_TRUE(v.has_value());
      EXPECT_EQ(py::repr_o_error(*v), c[1]);
      EXPECT_EQ(puro::pyrepr::repr_abreviado(*v), c[2]);
    }
    ++n;
  }
  // A loop over an empty or truncated case file would pass without checking anything, so a minimum
  // count is demanded.
  EXPECT_GT(n, 800u);
}

// anidadas(2, "1") gives "[[1]]".
std::string anidadas(int n, std::string_view dentro = "") {
  return std::string(static_cast<size_t>(n), '[') + std::string(dentro) + std::string(static_cast<size_t>(n), ']');
}

// With the outermost value at level 1, values down to level 901 are accepted, and a scalar counts
// as a level of its own. So 901 empty lists pass, but a 1 inside the innermost sits at level 902
// and is refused. In the same way 900 objects leave room for a number or an empty list, not for a
// list with an element.
TEST(LeerJson, Profundidad) {
  EXPECT_TRUE(leer_json(anidadas(901)).has_value());
  EXPECT_FALSE(leer_json(anidadas(901, "1")).has_value());
  EXPECT_FALSE(leer_json(anidadas(902)).has_value());
  std::string objetos;
  for (int i = 0; i < 900; ++i) objetos += "{\"a\":";
  EXPECT_TRUE(leer_json(objetos + "1" + std::string(900, '}')).has_value());
  EXPECT_TRUE(leer_json(objetos + "[]" + std::string(900, '}')).has_value());
  EXPECT_FALSE(leer_json(objetos + "[1]" + std::string(900, '}')).has_value());
  // A hostile body far deeper than the limit is refused without exhausting the stack.
  EXPECT_FALSE(leer_json(std::string(1'000'000, '[')).has_value());
}

TEST(LeerJson, SurrogadosSueltos) {
  // In order: a high half alone, a low half alone, a high half before an escape that is no low
  // half, one before a plain letter, and a pair the wrong way round.
  for (const char* cuerpo : {"\"\\ud800\"", "\"\\udc00\"", "\"\\ud800\\u0041\"", "\"\\ud800x\"",
                             "\"\\ude00\\ud83d\""}) {
    EXPECT_FALSE(leer_json(cuerpo).has_value()) << cuerpo;
  }
  // The halves join as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  auto emoji = leer_json("\"\\ud83d\\ude00\"");
  ASSERT_TRUE(emoji.has_value());
  EXPECT_EQ(*emoji->como_str(), "\U0001F600");
  // Lone surrogates in UTF-16 and UTF-32 bodies, and encoded in UTF-8.
  using namespace std::string_view_literals;
  // The sv suffix keeps the length of the literal; as plain C strings these bodies would end at
  // their first zero byte.
  EXPECT_FALSE(leer_json("\"\x00\x00\xd8\"\x00"sv).has_value());
  EXPECT_FALSE(leer_json("\xff\xfe\x00\x00\"\x00\x00\x00\x00\xd8\x00\x00\"\x00\x00\x00"sv).has_value());
  EXPECT_FALSE(leer_json("\"\xed\xa0\x80\""sv).has_value());
}

TEST(LeerJson, Codificaciones) {
  using namespace std::string_view_literals;
  // The literal is split before the 1 because a hex escape takes every hex digit that follows, and
  // \x001 would be a single character.
  auto le = leer_json("\xff\xfe[\x00""1\x00]\x00"sv);
  ASSERT_TRUE(le.has_value());
  EXPECT_EQ(py::repr_o_error(*le), "[1]");
  EXPECT_TRUE(leer_json("[\x00""1\x00]\x00"sv).has_value());
  // Five bytes: the last UTF-16 unit has only its first half, so the body is refused.
  EXPECT_FALSE(leer_json("[\x00""1\x00]"sv).has_value());
  EXPECT_TRUE(leer_json("\x00\x00\x00""7"sv).has_value());
  // A number too large for a double is read as infinity, as Python does, and not refused.
  auto infinito = leer_json("1e400");
  ASSERT_TRUE(infinito.has_value());
  EXPECT_EQ(*infinito->como_float(), HUGE_VAL);
  auto menos_cero = leer_json("-0.0");
  ASSERT_TRUE(menos_cero.has_value());
  EXPECT_TRUE(std::signbit(*menos_cero->como_float()));
  auto nan = leer_json(" NaN ");
  ASSERT_TRUE(nan.has_value());
  EXPECT_TRUE(std::isnan(*nan->como_float()));
}

TEST(LeerJson, ClavesRepetidasEnUnObjetoGrande) {
  // Repeats before and after the object has grown large: each keeps the
  // place of its first setting and takes the last value.
  std::vector<std::pair<std::string, int>> pares;
  // k0 to k29 are set first, then k0 to k9 again with 30 to 39. With nueva that makes 31 distinct
  // keys, and k3, set three times, stays at index 3 with -1.
  for (int i = 0; i < 40; ++i) pares.emplace_back("k" + std::to_string(i % 30), i);
  pares.emplace_back("k3", -1);
  pares.emplace_back("nueva", 7);
  pares.emplace_back("k29", -2);
  std::string cuerpo = "{";
  puro::DictPy esperado;
  for (const auto& [clave, valor] : pares) {
    if (cuerpo.size() > 1) cuerpo += ", ";
    cuerpo += "\"" + clave + "\": " + std::to_string(valor);
    puro::poner_en_dict(esperado, clave, ValorPy::Int(valor));
  }
  auto v = leer_json(cuerpo + "}");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(*v, ValorPy::Dict(esperado));
  ASSERT_EQ(v->como_dict()->size(), 31u);
  EXPECT_EQ((*v->como_dict())[3], (puro::EntradaPy{"k3", ValorPy::Int(-1)}));
  EXPECT_EQ(v->como_dict()->back(), (puro::EntradaPy{"nueva", ValorPy::Int(7)}));
}

TEST(LeerJson, NumerosDeMuchasCifras) {
  // The nearest double of the whole text, however far the deciding digit
  // lies: 2^53 + 1 is a tie between 2^53 and 2^53 + 2, and a 1 a hundred
  // thousand places later breaks it upwards.
  const std::string ceros(100000, '0');
  struct Caso {
    std::string cuerpo;
    double valor;
  } casos[] = {
      {"9007199254740993." + ceros, 9007199254740992.0},
      {"9007199254740993." + ceros + "1", 9007199254740994.0},
      {"-9007199254740993" + ceros + "1e-100001", -9007199254740994.0},
      {"0." + ceros + "15e100001", 1.5},
      {"0." + ceros + "1e-250", 0.0},
      {"-0." + ceros + "1e-250", -0.0},
      {"1" + ceros + ".5e208", HUGE_VAL},
      {"0." + ceros + "e99999999999999999999", 0.0},
  };
  // The exponents undo or outweigh the zeros: "0.", 100000 zeros and 15e100001 is 1.5, while the
  // same zeros before 1e-250 fall below the smallest double. A zero stays zero even with an
  // exponent that fits no 64-bit integer.
  for (const auto& c : casos) {
    auto v = leer_json(c.cuerpo);
    ASSERT_TRUE(v.has_value()) << c.cuerpo.substr(0, 30);
    ASSERT_TRUE(v->como_float()) << c.cuerpo.substr(0, 30);
    EXPECT_EQ(*v->como_float(), c.valor) << c.cuerpo.substr(0, 30);
    EXPECT_EQ(std::signbit(*v->como_float()), std::signbit(c.valor)) << c.cuerpo.substr(0, 30);
  }
}

TEST(AEntero, Mensajes) {
  struct Caso {
    const char* json;
    const char* mensaje;  // null: accepted
  } casos[] = {
      {"7", nullptr},
      {"-9223372036854775808", nullptr},
      {"true", "id_producto tiene que ser un número entero (recibido True)"},
      {"3.0", "id_producto tiene que ser un número entero (recibido 3.0)"},
      {"null", "id_producto tiene que ser un número entero (recibido None)"},
      {"\"5\"", "id_producto tiene que ser un número entero (recibido '5')"},
      {"18446744073709551616", "id_producto está fuera de rango (recibido 18446744073709551616)"},
      {"9223372036854775808", "id_producto está fuera de rango (recibido 9223372036854775808)"},
  };
  for (const auto& c : casos) {
    // Dereferencing without a check relies on each text in the table being valid JSON. The limits
    // are those of a signed 64-bit integer: -2^63 passes and 2^63 does not, nor does 2^64, which
    // would become 0 if it were merely cut to 64 bits.
    auto r = a_entero(*leer_json(c.json), "id_producto");
    if (c.mensaje) {
      ASSERT_FALSE(r.ok()) << c.json;
      EXPECT_EQ(r.error(), c.mensaje);
    } else {
      ASSERT_TRUE(r.ok()) << c.json;
      EXPECT_EQ(std::to_string(*r), c.json);
    }
  }
  // 2^20000 has 6021 digits, more than the 4300 Python converts to text by default, so the message
  // carries that error in place of the number. rfind from position 0 tests only the prefix.
  auto enorme = a_entero(ValorPy::Int(puro::Entero(1) << 20000), "n");
  ASSERT_FALSE(enorme.ok());
  EXPECT_EQ(enorme.error().rfind("n está fuera de rango (recibido <Valor(\"Exceeds the limit", 0), 0u);
}

}  // namespace
}  // namespace nucleo
