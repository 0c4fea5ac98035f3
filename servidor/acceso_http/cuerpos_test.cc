/*
 * Checks the body readers and the answer builders by calling them directly on hand-made requests,
 * with no server or database. Most cases are tables that pair an input with its expected result,
 * and the input is streamed into the failure message to show which row broke. Answers are compared
 * byte for byte, which also fixes their key order, escapes and final line feed.
 */
#include "servidor/acceso_http/cuerpos.h"

#include <gtest/gtest.h>

#include "nucleo/entrada.h"
#include "nucleo/respuesta_error.h"

namespace servidor::acceso_http {
namespace {

using puro::ValorPy;

// A parse failure is recorded with EXPECT because ASSERT cannot be used in a function that returns
// a value. None is then returned so that the test goes on without reading an empty result.
ValorPy json(std::string_view texto) {
  auto v = nucleo::leer_json(texto);
  EXPECT_TRUE(v) << texto;
  return v ? *v : ValorPy::None();
}

// An empty type leaves the header out altogether, which is how the form cases below are made.
app::PedidoEntrante con_cuerpo(std::string cuerpo, std::string tipo = "application/json") {
  app::PedidoEntrante p;
  if (!tipo.empty()) p.cabeceras.poner("content-type", tipo);
  p.cuerpo = std::move(cuerpo);
  return p;
}

// Works for bodies held as std::string. The 500 page is held as a string_view, and std::get would
// throw on it.
std::string texto(const app::Respuesta& r) { return std::get<std::string>(r.cuerpo); }

TEST(LeerCuerpoJson, SoloConUnTipoJson) {
  // The rows cover letter case, spaces and parameters around the type. "application/+json" shows
  // that nothing is needed before the plus, and "application/jsonx" that a matching prefix is not
  // enough.
  const std::pair<const char*, bool> tipos[] = {
      {"application/json", true},
      {"Application/JSON; charset=utf-8", true},
      {" application/json ;x", true},
      {"application/merge-patch+json", true},
      {"application/+json", true},
      {"text/json", false},
      {"application/jsonx", false},
      {"", false},
  };
  for (const auto& [tipo, lee] : tipos)
    EXPECT_EQ(leer_cuerpo_json(con_cuerpo("{\"a\":1}", tipo)).has_value(), lee) << tipo;
  // Under the right type, a cut-off text and an empty body give nothing, just as a wrong type
  // does.
  EXPECT_FALSE(leer_cuerpo_json(con_cuerpo("{\"a\":")));
  EXPECT_FALSE(leer_cuerpo_json(con_cuerpo("")));
}

TEST(ValorSiVerdadero, LaVerdadDePython) {
  for (const char* falso : {"null", "false", "0", "-0.0", "\"\"", "[]", "{}"})
    EXPECT_FALSE(valor_si_verdadero(json(falso))) << falso;
  // The text "0" is true because it is not empty; [0] and {"a":null} are true because a container
  // is judged by its size, not its contents.
  for (const char* cierto : {"true", "1", "0.5", "\"0\"", "[0]", "{\"a\":null}"})
    EXPECT_TRUE(valor_si_verdadero(json(cierto))) << cierto;
  EXPECT_FALSE(valor_si_verdadero(std::nullopt));
}

TEST(CuerpoObjeto, UnObjetoOUnaNegativa) {
  EXPECT_TRUE(cuerpo_objeto(con_cuerpo(""))->empty());
  EXPECT_TRUE(cuerpo_objeto(con_cuerpo("[]"))->empty());
  // A valid object under another type counts as no body at all, so the result is an empty object
  // and not a 400.
  EXPECT_TRUE(cuerpo_objeto(con_cuerpo("{\"a\":1}", "text/plain"))->empty());
  EXPECT_EQ(cuerpo_objeto(con_cuerpo("{\"a\":1}"))->size(), 1u);
  // [1] is refused while [] above is accepted: a value that is not an object passes only when
  // Python calls it false.
  auto no = cuerpo_objeto(con_cuerpo("[1]"));
  ASSERT_FALSE(no);
  EXPECT_EQ(no.error().estado, 400);
  EXPECT_EQ(texto(no.error()), "{\"error\":\"El cuerpo del pedido tiene que ser un objeto JSON\"}\n");
}

TEST(CamposDelCuerpo, ObjetoJsonOFormulario) {
  // Piece by piece: "a" is first "1" and then replaced by "2"; "x+y%21" becomes "x y!"; "c" has no
  // "=" and is dropped; the name %C3%B1 decodes to two UTF-8 bytes; "%zz" is not hexadecimal and
  // stays as written.
  auto form = campos_del_cuerpo(con_cuerpo("a=1&b=x+y%21&c&a=2&%C3%B1=%zz", ""));
  EXPECT_EQ(form, (puro::DictPy{{"a", ValorPy::Str("2")}, {"b", ValorPy::Str("x y!")}, {"\xc3\xb1", ValorPy::Str("%zz")}}));
  EXPECT_EQ(campos_del_cuerpo(con_cuerpo("{\"n\":5}")), (puro::DictPy{{"n", json("5")}}));
  // A JSON list is read as a form; bytes that are not UTF-8 give no fields.
  EXPECT_TRUE(campos_del_cuerpo(con_cuerpo("[1]")).empty());
  EXPECT_TRUE(campos_del_cuerpo(con_cuerpo("a=\xff", "")).empty());
}

TEST(ArgumentoDeConsulta, ElPrimeroDeEseNombre) {
  // Names are compared after decoding, so "in%61ctivos" matches. With a repeated name the first
  // wins, the opposite of the form fields above.
  const std::tuple<const char*, const char*, std::optional<std::string>> casos[] = {
      {"inactivos&x=1", "inactivos", ""},
      {"inactivos=0", "inactivos", "0"},
      {"inactivos=", "inactivos", ""},
      {"x=1&inactivos=a+b&inactivos=2", "inactivos", "a b"},
      {"in%61ctivos=%41", "inactivos", "A"},
      {"x=1", "inactivos", std::nullopt},
      {"", "inactivos", std::nullopt},
      {"a=b=c", "a", "b=c"},
  };
  for (const auto& [consulta, nombre, valor] : casos)
    EXPECT_EQ(argumento_de_consulta(consulta, nombre), valor) << consulta;
}

TEST(ReprPy, ComoLoEscribePython) {
  // Python changes to double quotes when the text holds only a single quote. When it holds both
  // kinds it keeps single quotes and escapes the inner one, as the third row shows.
  const std::pair<const char*, const char*> casos[] = {
      {"\"si\"", "'si'"},
      {"\"it's\"", "\"it's\""},
      {"\"a'\\\"b\"", "'a\\'\"b'"},
      {"\"\\t\\n\\u0001\\\\\"", "'\\t\\n\\x01\\\\'"},
      {"1", "1"},
      {"1.0", "1.0"},
      {"null", "None"},
      {"true", "True"},
      {"[\"a\", 1]", "['a', 1]"},
      {"{\"k\": false}", "{'k': False}"},
  };
  for (const auto& [valor, repr] : casos) EXPECT_EQ(repr_py(json(valor)), repr) << valor;
}

TEST(RespuestaErrorAuth, CadaClaseConSuForma) {
  using acceso::auth::ErrorAuth;
  auto r = respuesta_error_auth(ErrorAuth::Valor("No"));
  EXPECT_EQ(r.estado, 400);
  EXPECT_EQ(texto(r), "{\"error\":\"No\"}\n");
  r = respuesta_error_auth(ErrorAuth::ElegirRol({"cajero", "mozo"}));
  EXPECT_EQ(texto(r), "{\"error\":\"Eleg\\u00ed con qu\\u00e9 rol entr\\u00e1s\",\"roles\":[\"cajero\",\"mozo\"]}\n");
  r = respuesta_error_auth(ErrorAuth::ElegirEstacion({{7, "Barra"}}));
  EXPECT_EQ(texto(r),
            "{\"error\":\"Eleg\\u00ed tu estaci\\u00f3n para entrar\",\"estaciones\":[{\"id\":7,\"nombre_interno\":"
            "\"Barra\"}]}\n");
  // The capture has to start before the call, and reading it also ends it.
  testing::internal::CaptureStderr();
  r = respuesta_error_auth(ErrorAuth::Interno("sqlite: disk I/O error"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "error interno: sqlite: disk I/O error\n");
  EXPECT_EQ(r.estado, 500);
  EXPECT_EQ(r.cabeceras.valor("content-type"), "text/html; charset=utf-8");
  // The body is a view of the shared page and not a copy, hence the other alternative of the
  // variant.
  EXPECT_EQ(std::get<std::string_view>(r.cuerpo), nucleo::pagina_error_interno());
  EXPECT_EQ(nucleo::pagina_error_interno().size(), 265u);
}

}  // namespace
}  // namespace servidor::acceso_http
