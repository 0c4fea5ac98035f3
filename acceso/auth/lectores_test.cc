/*
 * Checks the readers of request values and the cell conversion with tables of JSON inputs and
 * expected texts. Each input is parsed by json, passed to one reader, and its outcome flattened by
 * resultado into a single string, so values and refusals can share one table. The small functions
 * lista, opcional and texto tell resultado how to print each value type.
 */
#include "acceso/auth/lectores.h"

#include <gtest/gtest.h>

#include "acceso/apoyo_pruebas.h"

namespace acceso::auth {
namespace {

using pruebas_acceso::json;

// What a reader answers, as one comparable text: the value, or the kind and
// message of its refusal.
template <class T>
std::string resultado(const ResAuth<T>& r, std::string (*mostrar)(const T&)) {
  // T is deduced from both arguments, so the printing function must take exactly the type the
  // reader returns.
  if (r) return mostrar(*r);
  // Any kind other than Valor is labelled Interno, so the choice kinds would not be told apart
  // here.
  return (r.error().clase == ErrorAuth::Clase::Valor ? "Valor: " : "Interno: ") + r.error().mensaje;
}

// Joins with a bar and adds brackets, so the order and number of the items show in the compared
// text.
std::string lista(const std::vector<std::string>& v) {
  std::string r;
  for (const auto& s : v) r += (r.empty() ? "" : "|") + s;
  return "[" + r + "]";
}

// Prints a missing value as NULL, which keeps it apart from an empty text.
std::string opcional(const std::optional<std::string>& v) { return v ? *v : "NULL"; }
// The quotes make leftover spaces and an empty result visible in a failure message.
std::string texto(const std::string& v) { return "«" + v + "»"; }

TEST(Lectores, VerdadDePython) {
  // The input is streamed after the check so that a failure names the case that broke.
  for (const char* falso : {"null", "false", "0", "0.0", "-0.0", "\"\"", "[]", "{}"}) EXPECT_FALSE(es_verdadero(json(falso))) << falso;
  // A blank string, a list holding 0 and a dict holding null are true because Python looks at
  // whether they are empty, not at their contents.
  for (const char* cierto : {"true", "1", "-1", "0.5", "\" \"", "[0]", "{\"a\": null}"}) EXPECT_TRUE(es_verdadero(json(cierto))) << cierto;
}

TEST(Lectores, Texto) {
  // The doubled backslashes reach the JSON parser as escapes, so the reader receives a real tab or
  // separator character.
  const std::pair<const char*, const char*> casos[] = {
      {"null", "«»"},
      {"0", "«»"},
      {"false", "«»"},
      {"\"  ana \\t\"", "«ana»"},
      {"\"\\u001c ana\\u3000\"", "«ana»"},  // Python's strip, separators included
      {"3", "Interno: AttributeError: 'int' object has no attribute 'strip'"},
      {"[1]", "Interno: AttributeError: 'list' object has no attribute 'strip'"},
      {"true", "Interno: AttributeError: 'bool' object has no attribute 'strip'"},
  };
  for (const auto& [entrada, esperado] : casos) EXPECT_EQ(resultado(leer_texto(json(entrada)), texto), esperado) << entrada;
}

TEST(Lectores, Roles) {
  const std::string invalido = "Valor: Rol inválido: '%'. Permitidos: mozo, cajero, admin, produccion, gerencia";
  // Puts the role in place of the percent sign in a fresh copy, leaving the shared message
  // reusable for the next case.
  auto rol_invalido = [&](const char* rol) {
    std::string r = invalido;
    return r.replace(r.find('%'), 1, rol);
  };
  // The third group of cases shows order: false values give the missing-role refusal, while a true
  // value that is no string, list or dict gives a TypeError. In a mixed list, a bad item type
  // stops the reading before role names are checked.
  const std::pair<const char*, std::string> casos[] = {
      {"\"mozo\"", "[mozo]"},
      {"[\"mozo\", \" mozo \", \"\"]", "[mozo]"},
      {"{\"mozo\": 1}", "[mozo]"},
      {"[\"mozo\", \"cajero\"]", "[cajero|mozo]"},
      {"[\"produccion\", \"admin\", \"gerencia\", 0, null]", "[admin|gerencia|produccion]"},
      {"[\"Admin\"]", rol_invalido("Admin")},
      {"[\"zeta\", \"beta\", \"mozo\"]", rol_invalido("beta")},
      {"[]", "Valor: Falta el rol"},
      {"\"\"", "Valor: Falta el rol"},
      {"null", "Valor: Falta el rol"},
      {"0", "Valor: Falta el rol"},
      {"[\" \"]", "Valor: Falta el rol"},
      {"5", "Interno: TypeError: 'int' object is not iterable"},
      {"true", "Interno: TypeError: 'bool' object is not iterable"},
      {"1.5", "Interno: TypeError: 'float' object is not iterable"},
      {"[\"mozo\", 3]", "Interno: AttributeError: 'int' object has no attribute 'strip'"},
  };
  for (const auto& [entrada, esperado] : casos) EXPECT_EQ(resultado(leer_roles(json(entrada)), lista), esperado) << entrada;
}

TEST(Lectores, Mesas) {
  // The first case covers most steps at once: the range is stripped and turned round, the empty
  // piece dropped, and 007 kept as written. The Arabic digit near the end is refused because only
  // ASCII digits count.
  const std::pair<const char*, const char*> casos[] = {
      {"\" 20 - 10, 5,,007\"", "10-20,5,007"},
      {"\"1-30\"", "1-30"},
      {"\"30-1\"", "1-30"},
      {"\"05-010\"", "5-10"},
      {"\"9-10\"", "9-10"},  // numeric order, not text order
      {"\"00-0\"", "0-0"},
      {"\"5\"", "5"},
      {"\"05\"", "05"},
      {"\"3,3,1-4\"", "3,3,1-4"},  // repeats and overlaps stay
      {"null", "NULL"},
      {"\"  \"", "NULL"},
      {"\",\"", "NULL"},
      {"\"1-\"", "Valor: Rango de mesas inválido: '1-'. Usá números como 10-20."},
      {"\"-3\"", "Valor: Rango de mesas inválido: '-3'. Usá números como 10-20."},
      {"\"1-2-3\"", "Valor: Rango de mesas inválido: '1-2-3'. Usá números como 10-20."},
      {"\"1, 2a ,x\"", "Valor: Mesa inválida: '2a'. Usá números, ej: 1,5,10-20."},
      {"\"\\u0661\"", "Valor: Mesa inválida: '\u0661'. Usá números, ej: 1,5,10-20."},
      {"0", "Interno: AttributeError: 'int' object has no attribute 'strip'"},
      {"false", "Interno: AttributeError: 'bool' object has no attribute 'strip'"},
      {"[]", "Interno: AttributeError: 'list' object has no attribute 'strip'"},
  };
  for (const auto& [entrada, esperado] : casos)
    EXPECT_EQ(resultado(normalizar_mesas(json(entrada)), opcional), esperado) << entrada;
}

TEST(Lectores, CeldaAJson) {
  using nucleo::ValorRespuesta;
  using nucleo::ValorSql;
  EXPECT_EQ(celda_a_json(ValorSql::entero(-7)), ValorRespuesta::entero(-7));
  EXPECT_EQ(celda_a_json(ValorSql::texto("ña")), ValorRespuesta::texto("ña"));
  // The lone byte 0xFF is not valid UTF-8 and comes out as the replacement character.
  EXPECT_EQ(celda_a_json(ValorSql::texto("a\xff")), ValorRespuesta::texto("a\uFFFD"));
  // Each byte gives two digits, so the leading zero byte must show as 00.
  EXPECT_EQ(celda_a_json(ValorSql::blob({0x00, 0xAB})), ValorRespuesta::texto("00ab"));
  // A REAL becomes null and its number is lost, the same answer as for NULL.
  EXPECT_EQ(celda_a_json(ValorSql::real(1.5)), ValorRespuesta::nulo());
  EXPECT_EQ(celda_a_json(ValorSql::nulo()), ValorRespuesta::nulo());
}

}  // namespace
}  // namespace acceso::auth
