/*
 * Pins the Python operations to exact results and exact error texts, since both are part of what
 * callers receive. The cases go from integer parsing through lists, stripping, truth and equality
 * to dict lookups and text forms. Long integers are checked against values computed another way,
 * by powers of ten or from random bits, so the parser is not tested against itself. The last test
 * covers the diagnostic form from puro, which repr_o_error uses for its fallback.
 */
#include "nucleo/py.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "puro/dec.h"
#include "puro/pyrepr.h"

namespace nucleo::py {
namespace {

ValorPy I(long long n) { return ValorPy::Int(n); }
ValorPy F(double x) { return ValorPy::Float(x); }
ValorPy S(std::string s) { return ValorPy::Str(std::move(s)); }
ValorPy L(ListaPy l) { return ValorPy::List(std::move(l)); }

const ErrorNegocio kFuera = ErrorNegocio::FueraDeRango();

// Takes the repr already quoted, so the expected text is spelled out apart from error_literal_int,
// which is itself under test.
ErrorNegocio literal(const std::string& repr) {
  return ErrorNegocio::Valor("invalid literal for int() with base 10: " + repr);
}

// Among the refused texts, superscript two is not a decimal digit and U+200B is not white space to
// strip. U+3000 and U+001C, in an accepted case, are stripped.
TEST(PyInt, DeTextos) {
  struct Caso {
    std::string texto;
    const char* valor;  // null: invalid literal
  } casos[] = {
      {"  42\n", "42"}, {"+7", "7"}, {"-0", "0"}, {"1_000", "1000"}, {"\u0664\u0662", "42"},
      {"007", "7"}, {"\uff11\uff12", "12"}, {"\u3000-5\u001c", "-5"},
      {"1" + std::string(999, '0'), nullptr},  // filled below
      {"_1", nullptr}, {"1_", nullptr}, {"1__0", nullptr}, {"-_1", nullptr}, {"+", nullptr},
      {"", nullptr}, {"   ", nullptr}, {"1 2", nullptr}, {"- 1", nullptr}, {"1.5", nullptr},
      {"0x10", nullptr}, {"\u00b2", nullptr}, {"+-1", nullptr}, {"1\u200b", nullptr},
  };
  for (const auto& c : casos) {
    auto r = int_de_valor(S(c.texto));
    // Picks out by its length the "1" followed by 999 zeros, which is 10^999. Its null means no
    // expected text, not an invalid literal, so this test must come before the one on valor.
    if (c.texto.size() == 1000) {
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(*r, puro::dec::potencia_de_diez(999));
    } else if (c.valor) {
      ASSERT_TRUE(r.ok()) << c.texto;
      EXPECT_EQ(r->str(), c.valor) << c.texto;
    } else {
      ASSERT_FALSE(r.ok()) << c.texto;
      // The message must quote the text as given, with blanks and sign, not the stripped form that
      // was parsed.
      EXPECT_EQ(r.error(), literal(puro::pyrepr::repr_texto(c.texto))) << c.texto;
    }
  }
  EXPECT_EQ(int_de_valor(S(" 1x ")).error(), literal("' 1x '"));
  EXPECT_EQ(int_de_valor(S("1.5")).error(), literal("'1.5'"));
}

TEST(PyInt, DeOtrosTipos) {
  EXPECT_EQ(int_de_valor(F(-2.7)).valor(), -2);
  // 1e20 is beyond 64 bits but is exactly 10^20 as a double, so the comparison can be exact.
  EXPECT_EQ(int_de_valor(F(1e20)).valor(), puro::dec::potencia_de_diez(20));
  EXPECT_EQ(int_de_valor(ValorPy::Bool(true)).valor(), 1);
  EXPECT_EQ(int_de_valor(F(NAN)).error(), ErrorNegocio::Valor("cannot convert float NaN to integer"));
  EXPECT_EQ(int_de_valor(F(-INFINITY)).error(), kFuera);
  struct Caso {
    ValorPy v;
    const char* tipo;
  } casos[] = {{ValorPy::None(), "NoneType"}, {L({}), "list"}, {ValorPy::Dict(), "dict"}};
  for (const auto& c : casos) {
    EXPECT_EQ(int_de_valor(c.v).error(),
              ErrorNegocio::Interno(std::string("TypeError: int() argument must be a string, a "
                                                "bytes-like object or a real number, not '") +
                                    c.tipo + "'"));
  }
}

TEST(PyInt, A64Bits) {
  // 2^63 is one past the largest int64_t, while its negative is INT64_MIN: the two edges of the
  // range, tried here as integers and below as texts.
  const puro::Entero dos63 = puro::Entero(1) << 63;
  EXPECT_EQ(entero_a_i64(dos63).error(), kFuera);
  EXPECT_EQ(entero_a_i64(-dos63).valor(), INT64_MIN);
  EXPECT_EQ(int_de_valor_i64(S("-9223372036854775808")).valor(), INT64_MIN);
  EXPECT_EQ(int_de_valor_i64(S("9223372036854775808")).error(), kFuera);
  // Leading zeros must not count toward the size: 28 characters, yet the value is 42.
  EXPECT_EQ(int_de_valor_i64(S("0000000000000000000000000042")).valor(), 42);
  // A megabyte of digits is refused at once; a bad character still wins.
  std::string enorme(1 << 20, '7');
  EXPECT_EQ(int_de_valor_i64(S(enorme)).error(), kFuera);
  EXPECT_EQ(int_de_valor_i64(S(enorme + "x")).error().clase, ErrorNegocio::Clase::Valor);
  EXPECT_EQ(int_de_valor_i64(F(3.9)).valor(), 3);
  // 1e19 converts to an integer without trouble and fails only in the 64-bit step, as the limit is
  // about 9.22e18.
  EXPECT_EQ(int_de_valor_i64(F(1e19)).error(), kFuera);
  // int() itself keeps every digit: 7 repeated n times is 7 * (10^n - 1) / 9.
  const size_t n = 100000;
  EXPECT_EQ(int_de_valor(S(std::string(n, '7'))).valor(), (puro::dec::potencia_de_diez(n) - 1) / 9 * 7);
}

TEST(PyInt, TextosLargosAlAzar) {
  // int() of long texts of random digits, with Python's sign, blanks and
  // underscores between digits, against the integer they were written from.
  std::mt19937_64 azar(4300);
  for (int bits_de_largo : {60, 700, 2600, 9000, 40000}) {
    puro::Entero n = 0;
    // Whole 64-bit words are added, so the size is rounded up: 700 asks for 11 words, or 704 bits.
    for (int b = 0; b < bits_de_largo; b += 64) n = (n << 64) | puro::Entero(azar());
    const bool negativo = azar() % 2 == 0;
    std::string texto = negativo ? " \t-" : "+";
    const std::string digitos = n.str();
    for (size_t i = 0; i < digitos.size(); ++i) {
      // Never before the first digit and at most one per gap, which keeps the literal valid.
      if (i > 0 && azar() % 7 == 0) texto += '_';
      texto += digitos[i];
    }
    texto += "\n";
    EXPECT_EQ(int_de_valor(S(texto)).valor(), negativo ? puro::Entero(-n) : n) << digitos.size() << " cifras";
  }
}

TEST(PyLista, DeValores) {
  // False numbers must give an empty list, although true ones raise the "not iterable" error
  // below.
  for (const ValorPy& falso : {ValorPy::None(), I(0), F(0.0), ValorPy::Bool(false), S(""), L({}),
                               ValorPy::Dict()}) {
    EXPECT_TRUE(lista_de(falso).valor().empty()) << falso;
  }
  EXPECT_EQ(lista_de(I(3)).error(), ErrorNegocio::Interno("TypeError: 'int' object is not iterable"));
  // NaN is true, so it gets past the empty-list shortcut and raises.
  EXPECT_EQ(lista_de(F(NAN)).error(), ErrorNegocio::Interno("TypeError: 'float' object is not iterable"));
  EXPECT_EQ(lista_de(ValorPy::Bool(true)).error(),
            ErrorNegocio::Interno("TypeError: 'bool' object is not iterable"));
  using V = std::vector<puro::Entero>;
  EXPECT_EQ(lista_de(S("12")).valor(), (V{1, 2}));
  // The "1" converts first; the error then quotes the single character 'a', not the whole text.
  EXPECT_EQ(lista_de(S("1a")).error(), literal("'a'"));
  EXPECT_EQ(lista_de(S("\u0661\u0662")).valor(), (V{1, 2}));
  // Only the keys are read; the zeros stored under them play no part.
  EXPECT_EQ(lista_de(ValorPy::Dict({{"3", I(0)}, {"4", I(0)}})).valor(), (V{3, 4}));
  EXPECT_EQ(lista_de(L({I(1), S("2"), F(3.9)})).valor(), (V{1, 2, 3}));
  EXPECT_EQ(lista_de(L({I(1), ValorPy::None()})).error().mensaje,
            "TypeError: int() argument must be a string, a bytes-like object or a real number, not "
            "'NoneType'");
}

TEST(PyTexto, StripYLimpio) {
  EXPECT_EQ(strip_texto(S("\u001ca\u3000")).valor(), "a");
  EXPECT_EQ(strip_texto(I(5)).error(),
            ErrorNegocio::Interno("AttributeError: 'int' object has no attribute 'strip'"));
  // These are named variables because texto_limpio takes a pointer and needs something to point
  // at.
  ValorPy cero = I(0), vacio = S(""), texto = S("  a b  "), cinco = I(5), nan = F(NAN);
  ValorPy lista = L({I(1)});
  EXPECT_EQ(texto_limpio(nullptr).valor(), "");
  EXPECT_EQ(texto_limpio(&cero).valor(), "");
  EXPECT_EQ(texto_limpio(&vacio).valor(), "");
  EXPECT_EQ(texto_limpio(&texto).valor(), "a b");
  EXPECT_EQ(texto_limpio(&cinco).error().mensaje, "AttributeError: 'int' object has no attribute 'strip'");
  EXPECT_EQ(texto_limpio(&nan).error().mensaje, "AttributeError: 'float' object has no attribute 'strip'");
  EXPECT_EQ(texto_limpio(&lista).error().mensaje, "AttributeError: 'list' object has no attribute 'strip'");
}

// Truth and equality with 1 are separate questions: 1.5, NaN and the text "1" are true yet not
// equal to 1. A text of one blank is true as well, since nothing is stripped.
TEST(PyVerdadEIgualdad, Tabla) {
  struct Caso {
    ValorPy v;
    bool verdadero;
    bool igual_a_1;
  } casos[] = {
      {ValorPy::None(), false, false}, {ValorPy::Bool(true), true, true},
      {ValorPy::Bool(false), false, false}, {I(1), true, true}, {I(0), false, false},
      {F(1.0), true, true}, {F(-0.0), false, false}, {F(NAN), true, false},
      {F(INFINITY), true, false}, {F(1.5), true, false}, {S("1"), true, false},
      {S(" "), true, false}, {L({I(0)}), true, false}, {L({}), false, false},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(es_verdadero(c.v), c.verdadero) << c.v;
    EXPECT_EQ(igual_a_entero(c.v, 1), c.igual_a_1) << c.v;
  }
  EXPECT_TRUE(igual_a_entero(F(-0.0), 0));
  EXPECT_TRUE(igual_a_entero(ValorPy::Bool(false), 0));
  EXPECT_FALSE(igual_a_entero(F(2.5), 2));
  // 2^53 is 9007199254740992. The next integer has no double of its own, so a comparison made in
  // doubles would fail the second check.
  EXPECT_TRUE(igual_a_entero(F(0x1p53), 9007199254740992));
  EXPECT_FALSE(igual_a_entero(F(0x1p53), 9007199254740993));

  // Unlike igual_a_entero, son_iguales wants the same kind, so 1 equals neither 1.0 nor True here.
  EXPECT_FALSE(son_iguales(I(1), F(1.0)));
  EXPECT_FALSE(son_iguales(I(1), ValorPy::Bool(true)));
  EXPECT_FALSE(son_iguales(F(NAN), F(NAN)));
  EXPECT_TRUE(son_iguales(F(0.0), F(-0.0)));
  ValorPy ab = ValorPy::Dict({{"a", I(1)}, {"b", I(2)}});
  ValorPy ba = ValorPy::Dict({{"b", I(2)}, {"a", I(1)}});
  // Entry order counts, which is not so for Python's own dicts.
  EXPECT_FALSE(son_iguales(ab, ba));
  EXPECT_TRUE(son_iguales(ab, copiar_valor(ab)));
  EXPECT_FALSE(son_iguales(L({I(1)}), L({I(1), I(2)})));
}

TEST(PyDict, Busquedas) {
  ValorPy d = ValorPy::Dict({{"n", ValorPy::None()}, {"x", I(3)}});
  // A missing key, a stored None and a value that is no dict look alike through obtener_copia;
  // dict_get_clon below tells the first two apart.
  EXPECT_EQ(obtener_copia(d, "falta"), ValorPy::None());
  EXPECT_EQ(obtener_copia(d, "n"), ValorPy::None());
  EXPECT_EQ(obtener_copia(I(3), "x"), ValorPy::None());
  EXPECT_FALSE(dict_get_clon(*d.como_dict(), "falta").has_value());
  EXPECT_EQ(dict_get_clon(*d.como_dict(), "n"), ValorPy::None());
  ASSERT_NE(obtener(d, "x"), nullptr);
  EXPECT_EQ(*obtener(d, "x"), I(3));
  EXPECT_EQ(obtener(d, "X"), nullptr);
}

TEST(PyTexto, ReprYStr) {
  // 10^5000 has 5001 digits, past the 4300 limit, so both repr and str fail and both functions
  // must give the same marker.
  ValorPy enorme = ValorPy::Int(puro::dec::potencia_de_diez(5000));
  const std::string marca =
      "<Valor(\"Exceeds the limit (4300 digits) for integer string conversion; use "
      "sys.set_int_max_str_digits() to increase the limit\")>";
  EXPECT_EQ(repr_o_error(enorme), marca);
  EXPECT_EQ(texto_de_valor(enorme), marca);
  EXPECT_EQ(repr_o_error(S("x")), "'x'");
  EXPECT_EQ(texto_de_valor(S("x")), "x");
  // The exponent has a plus sign here, while the diagnostic form in the next test writes 1e16.
  EXPECT_EQ(texto_de_valor(F(1e16)), "1e+16");
  EXPECT_EQ(error_literal_int(L({})), literal("[]"));
}

// This form names the kind of each value, also inside lists and dicts, and quotes texts with
// double quotes and escapes, unlike Python's repr.
TEST(PyValor, FormaDiagnostica) {
  struct Caso {
    ValorPy v;
    const char* forma;
  } casos[] = {
      {ValorPy::Bool(true), "Bool(true)"},
      {I(12), "Int(12)"},
      {F(1.5), "Float(1.5)"},
      {F(3.0), "Float(3.0)"},
      {F(1e16), "Float(1e16)"},
      {F(1e-5), "Float(1e-5)"},
      {F(0.0001), "Float(0.0001)"},
      {F(NAN), "Float(NaN)"},
      {F(-INFINITY), "Float(-inf)"},
      {S("a\"b\n"), "Str(\"a\\\"b\\n\")"},
      {L({I(1), ValorPy::None()}), "List([Int(1), None])"},
      {ValorPy::Dict({{"k", L({})}}), "Dict([(\"k\", List([]))])"},
  };
  for (const auto& c : casos) EXPECT_EQ(puro::forma_diagnostica(c.v), c.forma);
}

}  // namespace
}  // namespace nucleo::py
