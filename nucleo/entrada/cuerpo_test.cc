/*
 * Checks how a request's content type and body become a dict, what answer a refused body leads to,
 * and which values pass as a finite number. Table rows feed the functions under test, and both the
 * accepted value and the exact error text are compared. One further test carries a refusal through
 * respuesta_error to the serialized bytes the client gets.
 */
#include "nucleo/entrada/cuerpo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "nucleo/json_respuesta.h"
#include "nucleo/peticion.h"
#include "nucleo/respuesta_error.h"

namespace nucleo::entrada {
namespace {

using puro::ValorPy;

constexpr const char* kNoEsObjeto = "El cuerpo del pedido tiene que ser un objeto JSON";

// A type counts as JSON when it is application/json or application/ something ending in +json,
// whatever the letter case, outer blanks or parameters after the semicolon. With another type, or
// none, the body is ignored and the result is an empty dict, not an error.
TEST(CuerpoDelPedido, TiposYValores) {
  ValorPy a1 = ValorPy::Dict({{"a", ValorPy::Int(1)}});
  struct Caso {
    std::optional<std::string> tipo;
    std::string cuerpo;
    std::optional<ValorPy> dict;  // nothing: refused
  } casos[] = {
      {"application/json", "{\"a\": 1}", a1},
      {"Application/JSON; charset=utf-8", "{\"a\":1}", a1},
      {"  application/json ; x=1", "{\"a\":1}", a1},
      {"application/vnd.api+json", "{\"a\":1}", a1},
      {"application/problem+JSON", "{\"a\":1}", a1},
      {"text/plain", "{\"a\":1}", ValorPy::Dict()},
      {"application/jsonx", "{\"a\":1}", ValorPy::Dict()},
      {"text/x+json", "{\"a\":1}", ValorPy::Dict()},
      {std::nullopt, "{\"a\":1}", ValorPy::Dict()},
      {"application/json", "", ValorPy::Dict()},
      {"application/json", "{\"a\":", ValorPy::Dict()},
      {"application/json", "null", ValorPy::Dict()},
      {"application/json", "false", ValorPy::Dict()},
      {"application/json", "0", ValorPy::Dict()},
      {"application/json", "0.0", ValorPy::Dict()},
      {"application/json", "\"\"", ValorPy::Dict()},
      {"application/json", "[]", ValorPy::Dict()},
      {"application/json", "{}", ValorPy::Dict()},
      {"application/json", "[1]", std::nullopt},
      {"application/json", "true", std::nullopt},
      {"application/json", "5", std::nullopt},
      {"application/json", "\"x\"", std::nullopt},
      {"application/json", "NaN", std::nullopt},
  };
  for (const auto& c : casos) {
    PeticionHttp p;
    p.metodo = "POST";
    p.tipo_contenido = c.tipo;
    p.cuerpo = c.cuerpo;
    auto r = cuerpo_del_pedido(p);
    // Under a JSON type, malformed text and values that Python treats as false (null, 0, "", [])
    // also give an empty dict. Only a well-formed true value that is no object is refused, which
    // is why NaN, true in Python, fails while 0.0 passes.
    if (c.dict) {
      ASSERT_TRUE(r.ok()) << c.cuerpo;
      EXPECT_EQ(*r, *c.dict) << c.tipo.value_or("-") << " " << c.cuerpo;
    } else {
      ASSERT_FALSE(r.ok()) << c.cuerpo;
      EXPECT_EQ(r.error(), ErrorNegocio::Valor(kNoEsObjeto));
      // The same refusal seen one level down: cuerpo_objeto_json takes type and body apart and its
      // error is the bare text, without the Valor class around it.
      auto m = cuerpo_objeto_json(c.tipo, c.cuerpo);
      ASSERT_FALSE(m.ok());
      EXPECT_EQ(m.error(), kNoEsObjeto);
    }
  }
}

TEST(CuerpoDelPedido, RespuestaDeUnaLista) {
  PeticionHttp p;
  p.tipo_contenido = "Application/JSON; charset=utf-8";
  p.cuerpo = "[1]";
  auto r = cuerpo_del_pedido(p);
  ASSERT_FALSE(r.ok());
  RespuestaApi a = respuesta_error(r.error());
  EXPECT_EQ(a.estado(), 400);
  EXPECT_EQ(serializar_json(a.si_json()->cuerpo), "{\"error\":\"El cuerpo del pedido tiene que ser un objeto JSON\"}\n");
}

TEST(NumeroFinito, Casos) {
  // The largest finite double lies just below 2^1024, so this is the smallest power of two that
  // cannot be converted. The table's -2^1023 still converts exactly.
  puro::Entero dos_a_la_1024 = puro::Entero(1) << 1024;
  struct Caso {
    ValorPy valor;
    std::optional<double> numero;
    const char* mensaje;
  } casos[] = {
      {ValorPy::Int(5), 5.0, nullptr},
      {ValorPy::Int(-(puro::Entero(1) << 1023)), -std::ldexp(1.0, 1023), nullptr},
      {ValorPy::Float(1.5), 1.5, nullptr},
      {ValorPy::Float(-0.0), -0.0, nullptr},
      {ValorPy::Int(dos_a_la_1024), std::nullopt, "El monto es demasiado grande para representarse como número"},
      {ValorPy::Float(std::nan("")), std::nullopt, "El monto tiene que ser un número finito"},
      {ValorPy::Float(-INFINITY), std::nullopt, "El monto tiene que ser un número finito"},
      {ValorPy::Bool(true), std::nullopt, "El monto tiene que ser un número (recibido True)"},
      {ValorPy::None(), std::nullopt, "El monto tiene que ser un número (recibido None)"},
      {ValorPy::Str("12"), std::nullopt, "El monto tiene que ser un número (recibido '12')"},
      {ValorPy::List({ValorPy::Int(1)}), std::nullopt, "El monto tiene que ser un número (recibido [1])"},
      {ValorPy::Dict({{"a", ValorPy::None()}}), std::nullopt,
       "El monto tiene que ser un número (recibido {'a': None})"},
  };
  for (const auto& c : casos) {
    auto r = a_numero_finito(c.valor, "El monto");
    if (c.numero) {
      ASSERT_TRUE(r.ok()) << c.valor;
      EXPECT_EQ(*r, *c.numero);
      // -0.0 == 0.0 holds, so the comparison above would not notice a lost sign.
      EXPECT_EQ(std::signbit(*r), std::signbit(*c.numero));
    } else {
      ASSERT_FALSE(r.ok()) << c.valor;
      EXPECT_EQ(r.error(), c.mensaje);
    }
  }
}

}  // namespace
}  // namespace nucleo::entrada
