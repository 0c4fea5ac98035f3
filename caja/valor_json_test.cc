/*
 * Pins the cash desk's JSON text and the conversions around it. Tables of values are written and
 * compared with literal text, stored texts are read back, and rows, cells and numbers are
 * converted to answer values. Several cases contrast this text with that of the general library
 * and of the API, which order keys and treat NaN differently.
 */
#include "caja/valor_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "caja/py/respuesta.h"
#include "nucleo/json_respuesta.h"
#include "nucleo/py/respuesta.h"
#include "pruebas/apoyo.h"

namespace caja {
namespace {

using V = ValorRespuesta;
using nucleo::FilaPy;
using nucleo::ValorSql;

// Entries are pushed as given, so a repeated key stays repeated and the tests can check how it is
// merged later.
V dict(std::initializer_list<std::pair<const char*, V>> entradas) {
  V::Dict d;
  for (const auto& [k, v] : entradas) d.push_back({k, v});
  return V::dict(std::move(d));
}

// Exact integer power; 10 to the 400 lies beyond the range of a double, which ends near 1.8e308.
puro::Entero potencia(int base, int e) {
  puro::Entero r = 1;
  for (int i = 0; i < e; ++i) r *= base;
  return r;
}

const double kInf = std::numeric_limits<double>::infinity();

TEST(ValorJsonCaja, TextosComoPython) {
  size_t n = 0;
  // Only rows marked texto are used: column 1 holds the input and column 3 the expected literal.
  for (const auto& c : pruebas::leer_casos("nucleo/casos/json_respuesta.tsv")) {
    if (c[0] != "texto") continue;
    ASSERT_EQ(cadena_json(c[1]), c[3]) << c[1];
    ++n;
  }
  // Keeps the test from passing when the filter matches few rows or none.
  EXPECT_GT(n, 400u);
  // A lone byte FF is not UTF-8 and comes out as U+FFFD, the three bytes EF BF BD.
  EXPECT_EQ(cadena_json("a\xff"), "\"a\xef\xbf\xbd\"");
}

// Among the cases, 150 hundredths give 1.5 and -5 give -0.05. Rationals that are too large, or
// whose denominator is zero or negative, give NaN, even 10^400, which is not written as Infinity.
TEST(ValorJsonCaja, Valores) {
  struct Caso {
    V valor;
    const char* texto;
  } casos[] = {
      {dict({{"a", V::entero(1)}, {"b", V::entero(2)}, {"a", V::entero(3)}}), "{\"a\": 3, \"b\": 2}"},
      {dict({{"z", V::texto("ñ")}, {"a", V::lista({V::nulo(), V::booleano(false)})}}),
       "{\"z\": \"ñ\", \"a\": [null, false]}"},
      {V::lista({V::centesimos(150), V::centesimos(100), V::centesimos(-5)}), "[1.5, 1.0, -0.05]"},
      {V::lista({V::calculado(std::nan("")), V::calculado(kInf), V::calculado(-kInf)}),
       "[NaN, Infinity, -Infinity]"},
      {V::lista({V::racional(1, 3), V::racional(potencia(10, 400), 1), V::racional(1, 0), V::racional(1, -2)}),
       "[0.3333333333333333, NaN, NaN, NaN]"},
      {V::lista({V::lista({}), V::dict({}), V::entero(-7), V::calculado(1e16)}), "[[], {}, -7, 1e+16]"},
      {V::texto("\x1f\x0b\t"), "\"\\u001f\\u000b\\t\""},
      {V::nulo(), "null"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(valor_a_json(c.valor), c.texto);
    // The second pass starts from a filled string, to show that the writer appends and does not
    // clear.
    std::string d = "x=";
    escribir_valor_json(d, c.valor);
    EXPECT_EQ(d, std::string("x=") + c.texto);
  }
}

TEST(ValorJsonCaja, DocumentoGeneral) {
  V v = dict({{"b", V::entero(2)},
              {"a", V::entero(1)},
              {"b", V::entero(3)},
              {"grande", V::entero(puro::Entero(1) << 63)},
              {"tope", V::entero((puro::Entero(1) << 63) - 1)},
              {"piso", V::entero(-(puro::Entero(1) << 63))},
              {"cent", V::centesimos(150)},
              {"r", V::racional(1, 4)},
              {"r0", V::racional(1, 0)},
              {"rinf", V::racional(potencia(10, 400), 1)},
              {"nan", V::calculado(std::nan(""))},
              {"inf", V::calculado(-kInf)},
              {"l", V::lista({V::texto("ñ"), V::booleano(true), V::nulo()})}});
  nlohmann::json j = py::valor_respuesta_a_json(v);
  // The general library sorts keys, so the expected text is alphabetical and not in entry order.
  // The value 2^63 exceeds a signed 64-bit integer and becomes a string, while 2^63 - 1 and -2^63
  // stay numbers. Values without a finite double become null.
  EXPECT_EQ(j.dump(),
            "{\"a\":1,\"b\":3,\"cent\":1.5,\"grande\":\"9223372036854775808\",\"inf\":null,"
            "\"l\":[\"ñ\",true,null],\"nan\":null,\"piso\":-9223372036854775808,\"r\":0.25,\"r0\":null,"
            "\"rinf\":null,\"tope\":9223372036854775807}");
  EXPECT_TRUE(j["tope"].is_number_integer());
}

TEST(ValorJsonCaja, DesdeNumeros) {
  // The lowest 128-bit integer, -2^127, has a magnitude that no positive signed 128-bit integer
  // can hold.
  EXPECT_EQ(py::numero_a_valor_respuesta(py::NumeroExacto::Int(puro::kI128Min)),
            V::entero(-(puro::Entero(1) << 127)));
  EXPECT_EQ(py::numero_a_valor_respuesta(py::NumeroExacto::Float(-0.5)), V::calculado(-0.5));
}

TEST(ValorJsonCaja, DesdeFilasYCeldas) {
  struct Caso {
    ValorSql celda;
    V valor;
  } casos[] = {
      {ValorSql::nulo(), V::nulo()},
      {ValorSql::entero(-3), V::entero(-3)},
      {ValorSql::real(2.5), V::calculado(2.5)},
      {ValorSql::texto("año"), V::texto("año")},
      {ValorSql::blob({1, 2}), V::nulo()},
  };
  // Both cell converters must agree, and a blob becomes Null in each.
  for (const auto& c : casos) {
    EXPECT_EQ(py::celda_a_valor_respuesta(c.celda), c.valor);
    EXPECT_EQ(nucleo::valor_sql_a_py(c.celda), c.valor);
  }
  FilaPy f;
  // The repeated column id survives as two entries in the answer value; only the API's serializer
  // below drops the first and sorts the keys.
  f.entradas = {{"id", ValorSql::entero(1)}, {"id", ValorSql::entero(2)}, {"foto", ValorSql::blob({9})}};
  V esperado = dict({{"id", V::entero(1)}, {"id", V::entero(2)}, {"foto", V::nulo()}});
  EXPECT_EQ(py::fila_a_valor_respuesta(f), esperado);
  EXPECT_EQ(nucleo::py::filas_a_lista({f, f}), V::lista({esperado, esperado}));
  EXPECT_EQ(nucleo::py::filas_a_lista({}), V::lista({}));
  EXPECT_EQ(nucleo::serializar_json(esperado), "{\"foto\":null,\"id\":2}\n");
}

TEST(ValorJsonCaja, LecturaDeTextosGuardados) {
  auto leido = leer_valor_json("{\"x\": NaN, \"l\": [1, 2.5, \"ñ\", null, true], \"x\": -Infinity}");
  ASSERT_TRUE(leido.has_value());
  ASSERT_NE(leido->si_dict(), nullptr);
  // Two entries for three written keys: the second x replaces the value of the first but keeps its
  // position.
  ASSERT_EQ(leido->si_dict()->size(), 2u);
  EXPECT_EQ((*leido->si_dict())[0].clave, "x");
  EXPECT_EQ((*leido->si_dict())[0].valor, V::calculado(-kInf));
  EXPECT_EQ((*leido->si_dict())[1].valor,
            V::lista({V::entero(1), V::calculado(2.5), V::texto("ñ"), V::nulo(), V::booleano(true)}));
  auto nan = leer_valor_json("{\"x\": NaN}");
  ASSERT_TRUE(nan.has_value());
  // Tested with isnan because a NaN double is not equal to itself under ==.
  EXPECT_TRUE(std::isnan(*(*nan->si_dict())[0].valor.si_calculado()));
  EXPECT_EQ(leer_valor_json("{\"x\":"), std::nullopt);

  // What the cash desk writes, it reads back.
  V doc = dict({{"total", V::entero(25000)}, {"nota", V::texto("señal \"x\"")}, {"l", V::lista({})}});
  EXPECT_EQ(leer_valor_json(valor_a_json(doc)), doc);

  // The outer braces build an object, since each element is a pair starting with a string; the
  // inner list of three builds an array.
  nlohmann::json j = {{"b", 1}, {"a", {1.5, "x", nullptr}}};
  EXPECT_EQ(json_serde_a_valor(j),
            dict({{"a", V::lista({V::calculado(1.5), V::texto("x"), V::nulo()})}, {"b", V::entero(1)}}));
  EXPECT_EQ(json_serde_a_valor(nlohmann::json(std::string("a\xff"))), V::texto("a\uFFFD"));

  puro::ValorPy py = puro::ValorPy::Dict({{"k", puro::ValorPy::Float(std::nan(""))}, {"n", puro::ValorPy::Int(7)}});
  V v = valor_leido_a_valor(py);
  EXPECT_TRUE(std::isnan(*(*v.si_dict())[0].valor.si_calculado()));
  EXPECT_EQ((*v.si_dict())[1].valor, V::entero(7));
}

}  // namespace
}  // namespace caja
