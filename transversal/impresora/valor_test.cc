/*
 * Checks the JSON value model of the receipts against CPython's behaviour: reading, truth,
 * equality, repr and the texts of exceptions. Small cases are written inline, while repr and
 * exceptions come from tables of tab-separated rows whose last columns hold the expected texts.
 * Most inputs pass through json(), so the reader is exercised along with the function under test.
 * The exception test goes further and drives the comanda renderer and the text helpers, because an
 * error text only counts if the real operation produces it.
 */
#include "transversal/impresora/valor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "pruebas/apoyo.h"
#include "transversal/impresora/apoyo_pruebas.h"
#include "transversal/impresora/comanda.h"
#include "transversal/impresora/textos.h"

namespace transversal::impresora {
namespace {

using pruebas::json;

// repr() and str() of JSON values as CPython writes them, with the keys of
// objects in byte order and integers beyond 64 bits read as floats.
TEST(ReprValor, ComoPython) {
  const auto casos = ::pruebas::leer_casos("transversal/impresora/casos/repr.tsv");
  // A table that was cut short would let the loop pass with little checked, so a minimum of rows
  // is demanded first.
  ASSERT_GT(casos.size(), 30u);
  for (const auto& c : casos) {
    ASSERT_EQ(c.size(), 3u);
    // Columns: the JSON text, its repr() and its str(). The last two differ for a text, which
    // str() gives without quotes.
    const ValorJson v = json(c[0]);
    EXPECT_EQ(repr_valor(v), c[1]) << c[0];
    EXPECT_EQ(valor_a_texto(v), c[2]) << c[0];
  }
}

TEST(LeerDocumento, ModeloDeLosRecibos) {
  // The repeated "b" must keep its last value, 3. The number under "Z" is -2^63, the lowest
  // integer that stays an integer.
  const ValorJson v = json(R"({"b": 1, "a": 2, "b": 3, "\u00f1": 0, "Z": -9223372036854775808})");
  const auto* o = v.como_objeto();
  ASSERT_NE(o, nullptr);
  std::vector<std::string> claves;
  for (const auto& e : *o) claves.push_back(e.clave);
  // Byte order puts capitals before small letters and ñ last: Z is 0x5A, a is 0x61, b is 0x62 and
  // ñ starts with 0xC3.
  EXPECT_EQ(claves, (std::vector<std::string>{"Z", "a", "b", "\u00f1"}));
  EXPECT_EQ(*obtener(v, "b"), ValorJson::Entero(3));
  EXPECT_EQ(obtener(json(R"([{"a": 1}])"), "a"), nullptr) << "no es un objeto";
}

TEST(LeerDocumento, EnterosFueraDe64BitsSonFloats) {
  // 2^64 - 1 is the last value kept as an integer; one more becomes a float. On the negative side
  // -2^63 - 1 rounds to the float -2^63, and a 1 followed by 400 zeros exceeds the largest double
  // (about 1.8e308), which gives an infinity.
  EXPECT_EQ(json("18446744073709551615"), ValorJson::Natural(18446744073709551615u));
  EXPECT_EQ(json("18446744073709551616"), ValorJson::Float(18446744073709551616.0));
  EXPECT_EQ(json("-9223372036854775809"), ValorJson::Float(-9223372036854775808.0));
  EXPECT_EQ(*json("-1" + std::string(400, '0')).como_float(), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(*json("NaN").como_float()));
}

TEST(LeerDocumento, TextoQueNoEsJson) {
  // The last text is an escaped lone surrogate: well formed as an escape, but no character, so it
  // is refused like the syntax errors.
  for (std::string_view t : {"", "{", "{'a': 1}", "[1,]", "\"\\ud800\""}) {
    auto r = leer_documento(t);
    ASSERT_FALSE(r) << t;
    EXPECT_EQ(r.error().excepcion, "JSONDecodeError");
  }
}

TEST(Verdad, ComoPython) {
  for (std::string_view t : {"null", "false", "0", "0.0", "-0.0", "\"\"", "[]", "{}"}) {
    EXPECT_FALSE(es_verdadero(json(t))) << t;
  }
  // NaN is true because it is not equal to zero, and containers are judged by their size alone:
  // [0] is true although its element is false.
  for (std::string_view t : {"true", "-1", "1e-300", "NaN", "\" \"", "[0]", "{\"a\": null}"}) {
    EXPECT_TRUE(es_verdadero(json(t))) << t;
  }
  const ValorJson d = json(R"({"a": 0, "b": null, "c": "x"})");
  // A stored 0 or null is present for obtener, so the pointer is not null; only obtener_verdadero
  // treats them like a missing key.
  EXPECT_NE(obtener(d, "a"), nullptr);
  EXPECT_EQ(obtener_verdadero(d, "a"), nullptr);
  EXPECT_NE(obtener(d, "b"), nullptr);
  EXPECT_EQ(obtener(d, "z"), nullptr);
  EXPECT_EQ(*obtener_verdadero(d, "c"), ValorJson::Texto("x"));
}

// 9007199254740993 is 2^53 + 1, which no double can hold. Converting it to a float would round it
// to 9007199254740992 and make the pair equal, so an integer and a float have to be compared
// exactly.
TEST(IgualesEnPython, NumerosPorValorYEstructuras) {
  struct Caso {
    const char *a, *b;
    bool iguales;
  } casos[] = {
      {"1", "1.0", true},   {"1", "true", true},     {"0", "false", true},
      {"1.0", "true", true}, {"9007199254740993", "9007199254740992.0", false},
      {"18446744073709551615", "18446744073709551615", true},
      {"\"1\"", "1", false}, {"null", "null", true},  {"null", "false", false},
      {"NaN", "NaN", false}, {"[1, [2.0]]", "[1.0, [2]]", true}, {"[1]", "[1, 2]", false},
      {"{\"a\": 1, \"b\": [true]}", "{\"b\": [1], \"a\": 1.0}", true}, {"{\"a\": 1}", "{\"b\": 1}", false},
      {"[]", "{}", false},
  };
  for (const auto& c : casos) EXPECT_EQ(iguales_en_python(json(c.a), json(c.b)), c.iguales) << c.a << " == " << c.b;
}

TEST(ListaDeDicts, AusentesVaciosYErrores) {
  // A falsy value of whatever type counts as an empty list; the type is only judged once the value
  // is truthy, which is why 0 and "" raise no TypeError here.
  for (std::string_view t : {"{}", R"({"k": null})", R"({"k": false})", R"({"k": 0})", R"({"k": ""})", R"({"k": []})"}) {
    auto r = lista_de_dicts(json(t), "k");
    ASSERT_TRUE(r) << t;
    EXPECT_TRUE(r->empty()) << t;
  }
  // The result points to the objects inside the parsed document instead of copying them, so after
  // this statement only their number is read.
  auto dos = lista_de_dicts(json(R"({"k": [{"a": 1}, {}]})"), "k");
  ASSERT_TRUE(dos);
  EXPECT_EQ(dos->size(), 2u);
  EXPECT_EQ(lista_de_dicts(json(R"({"k": "texto"})"), "k").error(),
            (ErrorRenderizado{"TypeError", "'str' object is not iterable"}));
  EXPECT_EQ(lista_de_dicts(json(R"({"k": {"a": 1}})"), "k").error(),
            (ErrorRenderizado{"TypeError", "'dict' object is not iterable"}));
  // The first element that is not an object decides the error: 3 is reported as 'int' and "x" is
  // never reached.
  EXPECT_EQ(lista_de_dicts(json(R"({"k": [{}, 3, "x"]})"), "k").error(),
            (ErrorRenderizado{"AttributeError", "'int' object has no attribute 'get'"}));
}

TEST(Palabras, ComoSplitDePython) {
  // The no-break space and the em space separate words just as the ASCII ones do, and a run of
  // several gives no empty word.
  EXPECT_EQ(palabras("  2 unidades \u00a0x\u2003y\n"), (std::vector<std::string>{"2", "unidades", "x", "y"}));
  EXPECT_TRUE(palabras(" \t\u3000").empty());
  EXPECT_EQ(quitar_espacios("\u00a0 1,5 kg \n"), "1,5 kg");
}

// The exception texts of CPython for each kind of value, through the
// operation of the receipts that reproduces each one.
TEST(Excepciones, ComoPython) {
  // Columns: the operation, its input, the exception's name and its message. The input is JSON
  // text except for "key", where it is the name of a key.
  const auto casos = ::pruebas::leer_casos("transversal/impresora/casos/excepciones.tsv");
  ASSERT_GT(casos.size(), 40u);
  for (const auto& c : casos) {
    ASSERT_EQ(c.size(), 4u);
    const std::string& op = c[0];
    const ErrorRenderizado esperado{c[2], c[3]};
    // Stays empty until an operation yields its error; an empty one is unequal to any expected
    // error, so it cannot pass by accident.
    std::optional<ErrorRenderizado> obtenido;
    if (op == "get") {
      obtenido = como_dict(json(c[1])).error();
    } else if (op == "iter") {
      auto r = renderizar_comanda(json("{\"lineas\": " + c[1] + "}"), nullptr, 32, nullptr, false);
      ASSERT_FALSE(r) << c[1];
      obtenido = r.error();
    } else if (op == "format") {
      obtenido = texto_monto(json(c[1])).error();
    } else if (op == "upper") {
      if (!es_verdadero(json(c[1]))) continue;  // a falsy title is the default one
      obtenido = titulo_en_mayusculas(json(c[1])).error();
    } else if (op == "concat") {
      if (!es_verdadero(json(c[1]))) continue;  // a falsy diner is "Sin asignar"
      auto r = renderizar_comanda(json(R"({"lineas": [{"comensal": )" + c[1] + "}]}"), nullptr, 32, nullptr, false);
      ASSERT_FALSE(r) << c[1];
      obtenido = r.error();
    } else if (op == "sum") {
      obtenido = error_suma(json(c[1]));
    } else if (op == "round") {
      obtenido = redondear_centesimos(*json(c[1]).como_float()).error();
    } else if (op == "key") {
      // The empty line fails on "producto". The other document supplies that key and
      // "vendido_por", so rendering gets past it to the next key that is missing.
      auto r = c[1] == "producto"
                   ? renderizar_comanda(json(R"({"lineas": [{}]})"), nullptr, 32, nullptr, false)
                   : renderizar_comanda(json(R"({"lineas": [{"producto": "x", "vendido_por": "kg"}]})"), nullptr,
                                        32, nullptr, false);
      ASSERT_FALSE(r);
      obtenido = r.error();
    } else if (op == "index") {
      continue;  // the wrap of a blank text, in diseno_test
    } else {
      // A new operation in the table must be given a branch here; without this stop its rows would
      // not be exercised.
      FAIL() << "operación desconocida " << op;
    }
    EXPECT_EQ(obtenido, esperado) << op << " " << c[1];
  }
}

}  // namespace
}  // namespace transversal::impresora
