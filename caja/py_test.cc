/*
 * Pins the Python-like behaviour of the text, truth, equality and whitespace helpers, plus the
 * conversion of quantity errors. Most tests walk a table of inputs and expected results, where a
 * null expectation means the input must be refused.
 */
#include "caja/py.h"

#include <gtest/gtest.h>

#include <cmath>

#include "caja/errores.h"
#include "puro/dec.h"

namespace caja::py {
namespace {

using puro::ValorPy;

// Covers int() parsing: surrounding blanks, a sign, leading zeros, non-ASCII digits and single
// underscores between digits are accepted. An underscore at an end or doubled, an inner space, a
// decimal point and a hex prefix are not.
TEST(CajaPy, IntDesdeTexto) {
  struct Caso {
    std::string texto;
    const char* valor;
  } casos[] = {
      {" 42 \n", "42"}, {"+7", "7"}, {"-0", "0"}, {"1_000", "1000"}, {"007", "7"},
      {"\u0661\u0662", "12"}, {"", nullptr}, {" \t ", nullptr}, {"-", nullptr}, {"-_1", nullptr},
      {"_1", nullptr}, {"1_", nullptr}, {"1__0", nullptr}, {"1 0", nullptr}, {"1.0", nullptr},
      {"0x10", nullptr},
  };
  for (const auto& c : casos) {
    auto r = int_desde_texto(c.texto);
    if (c.valor) {
      ASSERT_TRUE(r.has_value()) << c.texto;
      EXPECT_EQ(r->str(), c.valor);
    } else {
      EXPECT_FALSE(r.has_value()) << c.texto;
    }
  }
  const std::string mil = "9" + std::string(999, '0');
  // A 9 followed by 999 zeros is 9 times 10^999, far beyond 64 bits, so the parser must keep full
  // precision.
  EXPECT_EQ(int_desde_texto(mil).value(), puro::dec::potencia_de_diez(999) * 9);
  EXPECT_EQ(error_int_base_10("abc"),
            nucleo::ErrorNegocio::Valor("invalid literal for int() with base 10: 'abc'"));
  // A character that is not a digit counts as 0 but keeps its place: 1, then 10, then 103.
  EXPECT_EQ(digitos_a_entero_grande("1a\u06f3"), 103);
  EXPECT_EQ(digitos_a_entero_grande(""), 0);
}

TEST(CajaPy, ReprYStrConMarcador) {
  // 10^4300 has 4301 digits, one over Python's default limit for turning an integer into text, so
  // the marker stands in.
  ValorPy enorme = ValorPy::Int(puro::dec::potencia_de_diez(4300));
  EXPECT_EQ(repr_o_marcador(enorme), "<repr>");
  EXPECT_EQ(str_o_marcador(enorme), "<str>");
  EXPECT_EQ(repr_o_marcador(ValorPy::Str("x")), "'x'");
  EXPECT_EQ(str_o_marcador(ValorPy::Str("x")), "x");
  EXPECT_EQ(str_o_marcador(ValorPy::None()), "None");
}

TEST(CajaPy, VerdadEIgualdad) {
  EXPECT_FALSE(valor_py_verdadero(ValorPy::Float(-0.0)));
  EXPECT_TRUE(valor_py_verdadero(ValorPy::Float(NAN)));
  EXPECT_TRUE(valor_py_verdadero(ValorPy::Str(" ")));
  EXPECT_TRUE(valor_py_verdadero(ValorPy::List({ValorPy::Int(0)})));
  EXPECT_FALSE(valor_py_verdadero(ValorPy::Dict()));
  EXPECT_TRUE(valor_py_igual_a_entero(ValorPy::Float(1.0), 1));
  EXPECT_TRUE(valor_py_igual_a_entero(ValorPy::Bool(true), 1));
  EXPECT_FALSE(valor_py_igual_a_entero(ValorPy::Str("1"), 1));
  EXPECT_FALSE(valor_py_igual_a_entero(ValorPy::None(), 1));
  EXPECT_TRUE(valor_py_igual_a_entero(ValorPy::Float(0x1p53), 9007199254740992));
  // 2^53 + 1 has no double of its own; comparing after a conversion to double would wrongly call
  // these equal.
  EXPECT_FALSE(valor_py_igual_a_entero(ValorPy::Float(0x1p53), 9007199254740993));
}

// The no-break space, U+001F and U+3000 count as blanks, while the zero-width space U+200B does
// not.
TEST(CajaPy, Blancos) {
  struct Caso {
    const char* texto;
    const char* unidas;
    const char* sin_espacios;
    const char* recortado;
  } casos[] = {
      {"  Ana \tMaría  ", "Ana María", "AnaMaría", "Ana \tMaría"},
      {"80 012 345-6", "80 012 345-6", "80012345-6", "80 012 345-6"},
      {"\u00a0a\u001fb\u3000", "a b", "ab", "a\u001fb"},
      {" \t\n", "", "", ""},
      {"", "", "", ""},
      {"x\u200by", "x\u200by", "x\u200by", "x\u200by"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(unir_palabras(c.texto), c.unidas) << c.texto;
    EXPECT_EQ(quitar_espacios(c.texto), c.sin_espacios) << c.texto;
    EXPECT_EQ(quitar_blancos_extremos(c.texto), c.recortado) << c.texto;
  }
}

TEST(CajaErrores, Conversion) {
  using puro::ErrorCantidad;
  using nucleo::ErrorNegocio;
  EXPECT_EQ(convertir_error_cantidad(ErrorCantidad::Tipo("m")), ErrorNegocio::Interno("TypeError: m"));
  EXPECT_EQ(convertir_error_cantidad(ErrorCantidad::Desborde("x")), ErrorNegocio::FueraDeRango());
  EXPECT_EQ(convertir_error_cantidad(ErrorCantidad::CantidadInvalida("c")), ErrorNegocio::Valor("c"));
  EXPECT_EQ(i64_a_texto_decimal(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(i64_a_texto_decimal(0), "0");
}

}  // namespace
}  // namespace caja::py
