/*
 * Runs the field and body readers over tables of inputs, where an empty optional in a row stands
 * for a refusal or for nothing read. Whole bodies go in through cuerpo_del_pedido on a
 * PeticionHttp, and the refused ones again straight through cuerpo_objeto_json, so both routes
 * must give the same sentence. One test follows a refusal on to the serialized error answer. The
 * tests share nothing but a constant message, and can run in any order.
 */
#include "nucleo/entrada/campos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "nucleo/json_respuesta.h"
#include "nucleo/peticion.h"
#include "nucleo/respuesta_error.h"

namespace nucleo::entrada {
namespace {

using puro::ValorPy;

constexpr const char* kNoEsObjeto = "El cuerpo del pedido tiene que ser un objeto JSON";

// The rows come in three groups: JSON types with a dict, types or bodies that count as an empty
// dict, and true values of another kind, which are refused. The group of a body depends on its
// type as well: the same text gives a1 under "application/json" and an empty dict under
// "text/plain".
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
    // A fresh request for each row, so that no type or body carries over from the row before.
    PeticionHttp p;
    p.metodo = "POST";
    p.tipo_contenido = c.tipo;
    p.cuerpo = c.cuerpo;
    auto r = cuerpo_del_pedido(p);
    if (c.dict) {
      ASSERT_TRUE(r.ok()) << c.cuerpo;
      EXPECT_EQ(*r, *c.dict) << c.tipo.value_or("-") << " " << c.cuerpo;
    } else {
      // NaN lands here although 0.0 does not: Python finds NaN true, so it gets past the truth
      // test and fails as a value that is not a dict.
      ASSERT_FALSE(r.ok()) << c.cuerpo;
      EXPECT_EQ(r.error(), ErrorNegocio::Valor(kNoEsObjeto));
      // The type converts to an optional view of the string in the row, which outlives the call.
      auto m = cuerpo_objeto_json(c.tipo, c.cuerpo);
      ASSERT_FALSE(m.ok());
      EXPECT_EQ(m.error(), kNoEsObjeto);
    }
  }
}

// Follows one refusal to the end: the message becomes an ErrorNegocio, then an answer with status
// 400, then JSON text. The closing newline is part of the expected bytes.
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
  // The first power of two beyond the range of a double. The row with -(2^1023) is still inside it
  // and converts exactly, so the two rows stand on either side of the limit.
  puro::Entero dos_a_la_1024 = puro::Entero(1) << 1024;
  struct Caso {
    ValorPy valor;
    std::optional<double> numero;
    // Null in the rows that succeed; it is read only when numero is empty.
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
      // -0.0 == 0.0 holds, so the comparison above would not notice a lost sign; the sign bit
      // does.
      EXPECT_EQ(std::signbit(*r), std::signbit(*c.numero));
    } else {
      ASSERT_FALSE(r.ok()) << c.valor;
      EXPECT_EQ(r.error(), c.mensaje);
    }
  }
}

// The body is read only under a JSON type; the bytes themselves never
// produce a message here.
TEST(CuerpoJson, SoloBajoUnTipoJson) {
  const ValorPy uno = ValorPy::Dict({{"a", ValorPy::Int(1)}});
  // The UTF-16 row states its length of 4 because a plain C string would end at its first zero
  // byte and leave an empty body.
  struct Caso {
    std::optional<std::string> tipo;
    std::string cuerpo;
    std::optional<ValorPy> valor;
  } casos[] = {
      {"application/json", "{\"a\": 1}", uno},
      {"APPLICATION/VND.API+JSON ;charset=utf-8", "{\"a\": 1}", uno},
      {"\x1f application/json\xc2\xa0", "{\"a\": 1}", uno},  // Python's strip: \x1f and U+00A0 too
      {"application/json", "[1, 2]", ValorPy::List({ValorPy::Int(1), ValorPy::Int(2)})},
      {"application/json", " NaN ", ValorPy::Float(std::nan(""))},
      // UTF-16 big-endian without a mark: the zero first byte tells it.
      {"application/json", std::string("\0[\0]", 4), ValorPy::List()},
      {"application/json", "{\"a\": 1} x", std::nullopt},
      {"application/json", "", std::nullopt},
      {"text/json", "{\"a\": 1}", std::nullopt},
      {"application/jsonp", "{\"a\": 1}", std::nullopt},
      {"application/+json", "{\"a\": 1}", uno},
      {"application/json-seq", "{\"a\": 1}", std::nullopt},
      {std::nullopt, "{\"a\": 1}", std::nullopt},
  };
  for (const auto& c : casos) {
    auto v = cuerpo_json(c.tipo, c.cuerpo);
    ASSERT_EQ(v.has_value(), c.valor.has_value()) << c.tipo.value_or("-") << " " << c.cuerpo;
    // The assertion above has already matched presence with presence, so a row that expects
    // nothing is finished here.
    if (!v) continue;
    // NaN differs from itself, so equality would fail even on a correct result. The only float in
    // the table is that NaN, which is why isnan is enough.
    if (const double* x = v->como_float()) {
      EXPECT_TRUE(std::isnan(*x));
    } else {
      EXPECT_EQ(*v, *c.valor) << c.cuerpo;
    }
  }
}

// 1, 0 and 1.0 are refused although Python holds them equal to True or False: the kind decides,
// not the value. The last row, 2^14300, has 4305 digits, above the limit of 4300, so the message
// carries the text of the repr error in place of the number.
TEST(Booleano, SoloTrueOFalse) {
  struct Caso {
    ValorPy valor;
    std::optional<bool> resultado;
    const char* mensaje;
  } casos[] = {
      {ValorPy::Bool(true), true, nullptr},
      {ValorPy::Bool(false), false, nullptr},
      {ValorPy::Int(1), std::nullopt, "activo tiene que ser true o false (recibido 1)"},
      {ValorPy::Int(0), std::nullopt, "activo tiene que ser true o false (recibido 0)"},
      {ValorPy::None(), std::nullopt, "activo tiene que ser true o false (recibido None)"},
      {ValorPy::Str("true"), std::nullopt, "activo tiene que ser true o false (recibido 'true')"},
      {ValorPy::Float(1.0), std::nullopt, "activo tiene que ser true o false (recibido 1.0)"},
      {ValorPy::Int(puro::Entero(1) << 14300), std::nullopt,
       "activo tiene que ser true o false (recibido <Valor(\"Exceeds the limit (4300 digits) for integer string "
       "conversion; use sys.set_int_max_str_digits() to increase the limit\")>)"},
  };
  for (const auto& c : casos) {
    auto r = a_booleano(c.valor, "activo");
    // Asks whether a result is expected, not whether it is true; the row for false takes this
    // branch too.
    if (c.resultado) {
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(*r, *c.resultado);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), c.mensaje);
    }
  }
}

TEST(EnteroDe64Bits, LaMagnitudDebeQuedarBajo2A63) {
  const char* kExplicacion = "la suma da un número demasiado grande";
  // 2^63 - 1, worked out in puro::Entero because the step through 2^63 would overflow an int64_t.
  const puro::Entero maximo = (puro::Entero(1) << 63) - 1;
  // The limits are tested in pairs: 2^63 - 1 and its negation pass, 2^63 and its negation do not.
  // -2^63 is the telling row, since an int64_t could hold it.
  const std::pair<puro::Entero, std::optional<int64_t>> casos[] = {
      {puro::Entero(0), 0},
      {maximo, INT64_MAX},
      {-maximo, -INT64_MAX},
      {maximo + 1, std::nullopt},
      {-(maximo + 1), std::nullopt},
      {puro::Entero(1) << 200, std::nullopt},
  };
  for (const auto& [n, esperado] : casos) {
    auto r = a_i64_representable(n, "El monto de cierre", kExplicacion);
    if (esperado) {
      ASSERT_TRUE(r.ok()) << n;
      EXPECT_EQ(*r, *esperado);
    } else {
      ASSERT_FALSE(r.ok()) << n;
      EXPECT_EQ(r.error(),
                "El monto de cierre se sale de lo que el sistema puede representar: la suma da un número demasiado grande");
    }
  }
}

TEST(ClaveDeIdempotencia, LargoAntesDeLimpiarYNoEnBlanco) {
  const std::string kFalta = "Falta la clave de la operación (idempotency_key)";
  // With a space on each side this makes exactly 100 characters but 198 bytes, so the row would
  // fail if bytes were counted.
  std::string noventa_y_ocho;
  for (int i = 0; i < 98; ++i) noventa_y_ocho += "ñ";  // characters, not bytes, are counted
  struct Caso {
    std::optional<ValorPy> valor;  // none: the body has no key
    std::optional<std::string> clave;
  } casos[] = {
      {ValorPy::Str("  abc  "), "abc"},
      {ValorPy::Str(std::string(100, 'k')), std::string(100, 'k')},
      {ValorPy::Str(" " + noventa_y_ocho + " "), noventa_y_ocho},
      {ValorPy::Str(std::string(101, 'k')), std::nullopt},
      {ValorPy::Str("  " + std::string(99, 'k') + "  "), std::nullopt},
      {ValorPy::Str(" \t\u3000 "), std::nullopt},
      {ValorPy::Str(""), std::nullopt},
      {ValorPy::None(), std::nullopt},
      {ValorPy::Int(12), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : casos) {
    // A null pointer stands for a body without the key; a None value is a separate row, and both
    // must end in the same message.
    auto r = clave_idempotencia(c.valor ? &*c.valor : nullptr);
    // Counted after stripping, only the padded 99 characters pass too.
    auto limpia = clave_idempotencia(c.valor ? &*c.valor : nullptr, LargoDeClave::DespuesDeLimpiar);
    // Picks out one row by its size in bytes: 2 + 99 + 2 = 103. Another row of that size would be
    // taken for the padded one, so keep the sizes apart when adding cases.
    const bool acolchada = c.valor && c.valor->como_str() && c.valor->como_str()->size() == 103;
    // The two ways of counting must agree on every other row. 101 letters without padding, for
    // example, are too long under both.
    EXPECT_EQ(limpia.ok(), r.ok() || acolchada) << (c.valor ? *c.valor : ValorPy::None());
    if (acolchada) {
      EXPECT_EQ(*limpia, std::string(99, 'k'));
    }
    if (c.clave) {
      ASSERT_TRUE(r.ok()) << (c.valor ? *c.valor : ValorPy::None());
      EXPECT_EQ(*r, *c.clave);
    } else {
      ASSERT_FALSE(r.ok()) << (c.valor ? *c.valor : ValorPy::None());
      EXPECT_EQ(r.error(), kFalta);
    }
  }
}

}  // namespace
}  // namespace nucleo::entrada
