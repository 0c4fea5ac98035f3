/*
 * Checks the reading of pasted JSON at its two entries: cargar, which takes code points and gives
 * a value or a raw error, and leer_json_pegado, which takes a form field and gives a value or the
 * error meant for the user. The texts are written as UTF-8, turned into code points by u32, and
 * the expected values are built with pegado. Where a whole error is compared, its kind, message
 * and position must agree together. The tests share no state: one takes its cases from a file, and
 * the random one runs from a fixed seed.
 */
#include "nucleo/json_pegado.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "pruebas/apoyo.h"
#include "puro/pytexto.h"

namespace nucleo::json_pegado {
namespace {

using puro::ValorPy;

// Positions in errors count code points, so the UTF-8 text is decoded one character at a time and
// i moves on by the bytes each one took. An "ñ" fills two bytes but one position.
std::u32string u32(std::string_view s) {
  std::u32string r;
  for (std::size_t i = 0; i < s.size();) {
    auto c = puro::pytexto::decodificar(s, i);
    r.push_back(c.punto);
    i += c.largo;
  }
  return r;
}

// The type of x picks the alternative of the variant and with it the Tipo, so integers are passed
// as puro::Entero and numbers with a fraction as NumeroJson.
ValorPegado pegado(auto x) {
  ValorPegado v;
  v.dato = std::move(x);
  return v;
}

// Messages and positions as CPython 3.13's json.loads gives them (3.11
// agrees on every row but the trailing commas, whose messages came later).
TEST(JsonPegado, ErroresDeSintaxisDeCPython) {
  struct Caso {
    std::string_view texto, mensaje;
    std::size_t posicion;
  } casos[] = {
      {"[1, x]", "Expecting value", 4},
      {R"({"a" 1})", "Expecting ':' delimiter", 5},
      {"{1:2}", "Expecting property name enclosed in double quotes", 1},
      {"{", "Expecting property name enclosed in double quotes", 1},
      {"[", "Expecting value", 1},
      {"", "Expecting value", 0},
      {R"("abc)", "Unterminated string starting at", 0},
      {"[\"a\\", "Unterminated string starting at", 1},
      {"\"a\tb\"", "Invalid control character at", 2},
      {R"("\q")", "Invalid \\escape", 1},
      {R"("\u12")", "Invalid \\uXXXX escape", 2},
      {R"("\u1234)", "Invalid \\uXXXX escape", 2},
      {R"("\ud800\u12x4abc")", "Invalid \\uXXXX escape", 8},
      {"1e", "Extra data", 1},
      {"1.x", "Extra data", 1},
      {"1e+", "Extra data", 1},
      {"12 3", "Extra data", 3},
      {"[1 2]", "Expecting ',' delimiter", 3},
      {"[1", "Expecting ',' delimiter", 2},
      {R"({"a":1 "b"})", "Expecting ',' delimiter", 7},
      {"[1, ]", "Illegal trailing comma before end of array", 2},
      {R"({"a": 1 , })", "Illegal trailing comma before end of object", 8},
      {"-", "Expecting value", 0},
      {"-x", "Expecting value", 0},
      {"nan", "Expecting value", 0},
      {"Nope", "Expecting value", 0},
      {"01", "Extra data", 1},
      {"\xEF\xBB\xBF{}", "Unexpected UTF-8 BOM (decode using utf-8-sig)", 0},
  };
  for (const auto& c : casos) {
    auto r = cargar(u32(c.texto));
    ASSERT_FALSE(r) << c.texto;
    EXPECT_EQ(r.error(), (ErrorJsonPegado{ErrorJsonPegado::Tipo::Sintaxis, std::string(c.mensaje), c.posicion}))
        << c.texto;
  }
}

// Each row holds a text, then "ok" or the expected message, then the position. For an "ok" row
// only the success is checked, not the value read.
TEST(JsonPegado, ComoCPythonEnTextosAlAzar) {
  const auto casos = pruebas::leer_casos("nucleo/casos/json_pegado.tsv");
  // Without this floor an empty list of cases would let the loop pass having checked nothing.
  ASSERT_GT(casos.size(), 1000u);
  for (const auto& c : casos) {
    ASSERT_EQ(c.size(), 3u);
    auto r = cargar(u32(c[0]));
    if (c[1] == "ok") {
      EXPECT_TRUE(r) << c[0];
      continue;
    }
    ASSERT_FALSE(r) << c[0];
    EXPECT_EQ(r.error(), (ErrorJsonPegado{ErrorJsonPegado::Tipo::Sintaxis, c[1], std::stoul(c[2])})) << c[0];
  }
}

TEST(JsonPegado, Valores) {
  // EXPECT rather than ASSERT, since ASSERT returns void and this lambda returns a value. After a
  // failure it hands back a None, so the remaining checks still run.
  auto leer = [](std::string_view t) {
    auto r = cargar(u32(t));
    EXPECT_TRUE(r) << t;
    return r ? std::move(r).valor() : ValorPegado{};
  };
  for (std::string_view t : {"12.50", "1E3", "-0.0", "1e-7", "0.5E+2"})
    EXPECT_EQ(leer(t), pegado(NumeroJson{std::string(t)})) << t;
  // With no fraction or exponent this is an Int, which has no negative zero, unlike "-0.0" above,
  // which keeps its sign as text.
  EXPECT_EQ(leer(" -0 "), pegado(puro::Entero(0)));
  EXPECT_EQ(leer("123456789012345678901234567890"),
            pegado(puro::Entero("123456789012345678901234567890")));
  // A default ValorPegado is None, because monostate is the first alternative of the variant.
  EXPECT_EQ(leer("[null, true, false]"),
            pegado(std::vector<ValorPegado>{ValorPegado{}, pegado(true), pegado(false)}));
  // The escapes, a surrogate pair joined, a repeated key at its first place.
  EXPECT_EQ(leer(R"("\"\\\/\b\f\n\r\t\u00f1\ud83d\ude00")"),
            pegado(std::string("\"\\/\b\f\n\r\t\xC3\xB1\xF0\x9F\x98\x80")));
  EXPECT_EQ(leer(R"({"a": 1, "b": 2, "a": 3})"),
            pegado(std::vector<EntradaPegada>{{"a", pegado(puro::Entero(3))}, {"b", pegado(puro::Entero(2))}}));
}

// Repeats before and after the point where the object starts indexing its
// keys keep the first place and the last value.
TEST(JsonPegado, ObjetoDeMuchasClaves) {
  std::string t = "{";
  std::vector<EntradaPegada> esperado;
  for (int k = 0; k < 40; ++k) {
    t += (k ? ", \"k" : "\"k") + std::to_string(k) + "\": " + std::to_string(k);
    esperado.push_back({"k" + std::to_string(k), pegado(puro::Entero(k))});
  }
  // k3 comes back twice, so 101 must win over 100, and "nueva", met between the two, still goes
  // last, at index 40.
  t += ", \"k3\": 100, \"k30\": 300, \"nueva\": 1, \"k3\": 101}";
  esperado[3].valor = pegado(puro::Entero(101));
  esperado[30].valor = pegado(puro::Entero(300));
  esperado.push_back({"nueva", pegado(puro::Entero(1))});
  auto r = cargar(u32(t));
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, pegado(esperado));
}

// Random objects of few and many keys with repeats on both sides of the
// point where the keys start being indexed, against the plain rule.
TEST(JsonPegado, ClavesRepetidasAntesYDespuesDeIndexar) {
  // The standard fixes the sequence of mt19937 for a given seed, and the plain % keeps
  // library-dependent distributions out, so each run tries the same objects.
  std::mt19937 azar(16);
  for (int vuelta = 0; vuelta < 300; ++vuelta) {
    const int largo = 1 + static_cast<int>(azar() % 50);
    // Up to 35 different keys over up to 50 entries: whenever largo exceeds posibles, some key
    // must repeat.
    const int posibles = 1 + static_cast<int>(azar() % 35);
    std::string t = "{";
    std::vector<EntradaPegada> esperado;
    for (int i = 0; i < largo; ++i) {
      const std::string clave = "k" + std::to_string(azar() % posibles);
      // The value is the index of the entry, so the result shows which of the repeats was kept.
      t += (i ? ", \"" : "\"") + clave + "\": " + std::to_string(i);
      auto igual = std::find_if(esperado.begin(), esperado.end(), [&](const EntradaPegada& e) { return e.clave == clave; });
      if (igual != esperado.end()) igual->valor = pegado(puro::Entero(i));
      else esperado.push_back({clave, pegado(puro::Entero(i))});
    }
    auto r = cargar(u32(t + "}"));
    ASSERT_TRUE(r) << t;
    EXPECT_EQ(*r, pegado(esperado)) << t;
  }
}

TEST(JsonPegado, ConstantesLimitesYSustitutos) {
  // These are refused with a text of their own, of kind Mensaje, not as a syntax error. Inside a
  // list they also show that the error of an inner value comes out unchanged, with the minus sign
  // kept in the name.
  for (std::string_view literal : {"NaN", "Infinity", "-Infinity"}) {
    auto r = cargar(u32("[1, " + std::string(literal) + "]"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tipo, ErrorJsonPegado::Tipo::Mensaje);
    EXPECT_EQ(r.error().mensaje, "El JSON trae " + std::string(literal) + ", que no es un número");
  }
  EXPECT_TRUE(cargar(u32(std::string(4300, '7'))));
  // The sign does not count as a digit: the message says 4301 for a text of 4302 characters.
  auto largo = cargar(u32("-" + std::string(4301, '7')));
  ASSERT_FALSE(largo);
  EXPECT_EQ(largo.error().mensaje,
            "Exceeds the limit (4300 digits) for integer string conversion: value has 4301 digits; use "
            "sys.set_int_max_str_digits() to increase the limit");

  auto suelto = cargar(u32(R"(["\ud800x", 1])"));
  ASSERT_FALSE(suelto);
  EXPECT_EQ(suelto.error().tipo, ErrorJsonPegado::Tipo::SustitutoSuelto);
  // A syntax error after the lone surrogate is what gets reported.
  EXPECT_EQ(cargar(u32(R"(["\udc00", x])")).error().tipo, ErrorJsonPegado::Tipo::Sintaxis);
}

TEST(JsonPegado, ProfundidadAcotada) {
  // With n brackets the innermost list is at depth n - 1. So 901 of them reach depth 900, the last
  // one allowed, and 902 go one past it.
  auto anidado = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  EXPECT_TRUE(cargar(u32(anidado(kProfundidadMaxima + 1))));
  auto hondo = cargar(u32(anidado(kProfundidadMaxima + 2)));
  ASSERT_FALSE(hondo);
  EXPECT_EQ(hondo.error().mensaje, kMensajeProfundidad);
  // A hostile paste answers the sentence, it does not bring the process down.
  auto r = leer_json_pegado(ValorPy::Str(std::string(1'000'000, '[')));
  ASSERT_FALSE(r);
  // The sentence about depth comes alone, without "El texto pegado no es JSON válido" or a line
  // number, as for any Mensaje.
  EXPECT_EQ(r.error(), ErrorNegocio::Valor(std::string(kMensajeProfundidad)));
}

TEST(JsonPegado, CampoPegado) {
  struct Caso {
    ValorPy campo;
    ErrorNegocio error;
  } casos[] = {
      {ValorPy::Str(" \n\t \r\n"), ErrorNegocio::Valor("Pegá el JSON antes de interpretar")},
      {ValorPy::None(), ErrorNegocio::Valor("Pegá el JSON antes de interpretar")},
      {ValorPy::Int(0), ErrorNegocio::Valor("Pegá el JSON antes de interpretar")},
      {ValorPy::List(), ErrorNegocio::Valor("Pegá el JSON antes de interpretar")},
      {ValorPy::Int(5), ErrorNegocio::Interno("AttributeError: 'int' object has no attribute 'strip'")},
      {ValorPy::Float(std::nan("")), ErrorNegocio::Interno("AttributeError: 'float' object has no attribute 'strip'")},
      {ValorPy::Str("\n\n{\n\"a\": 1,\n\"b\": 2,\n}"),
       ErrorNegocio::Valor("El texto pegado no es JSON válido: Illegal trailing comma before end of object (línea 3)")},
      {ValorPy::Str("hola ] y [ chau"), ErrorNegocio::Valor("El texto pegado no es JSON válido: Expecting value (línea 1)")},
      {ValorPy::Str("sin corchetes }"), ErrorNegocio::Valor("El texto pegado no es JSON válido: Expecting value (línea 1)")},
      {ValorPy::Str("\xEF\xBB\xBFsolo prosa"),
       ErrorNegocio::Valor("El texto pegado no es JSON válido: Unexpected UTF-8 BOM (decode using utf-8-sig) (línea 1)")},
      {ValorPy::Str("[1,\n\"abc"), ErrorNegocio::Valor("El texto pegado no es JSON válido: Unterminated string starting at (línea 2)")},
      {ValorPy::Str("nan"), ErrorNegocio::Valor("El texto pegado no es JSON válido: Expecting value (línea 1)")},
      {ValorPy::Str("NaN"), ErrorNegocio::Valor("El JSON trae NaN, que no es un número")},
      {ValorPy::Str("Mirá: [\"\\udc00\"] listo"),
       ErrorNegocio::Interno("un \\ud800 suelto en el JSON pegado: el límite declarado (un String no lo guarda)")},
  };
  for (const auto& c : casos) {
    auto r = leer_json_pegado(c.campo);
    ASSERT_FALSE(r) << c.campo;
    EXPECT_EQ(r.error(), c.error) << c.campo;
  }

  auto solo = leer_json_pegado(ValorPy::Str("  [1, 2]\n"));
  ASSERT_TRUE(solo);
  // Blanks removed by the strip do not count as text left out.
  EXPECT_FALSE(solo->recortado);
  auto con_prosa = leer_json_pegado(ValorPy::Str("Acá está el menú:\n[1, 2]\n¡Buen provecho!"));
  ASSERT_TRUE(con_prosa);
  EXPECT_TRUE(con_prosa->recortado);
  EXPECT_EQ(con_prosa->valor, solo->valor);
  // The byte order mark is not a blank to Python's strip, so the first reading fails on it. The
  // retry starts at the brace, which leaves the mark outside and sets recortado.
  auto bom = leer_json_pegado(ValorPy::Str("\xEF\xBB\xBF{\"a\": 1}"));
  ASSERT_TRUE(bom);
  EXPECT_TRUE(bom->recortado);
}

TEST(JsonPegado, AValorPy) {
  auto r = cargar(u32(R"([1, 2.50, true, {"x": null, "y": "z"}])"));
  ASSERT_TRUE(r);
  // 2.50 arrives as the text "2.50" with its final zero, which a float would have lost.
  EXPECT_EQ(valor_pegado_a_py(*r),
            ValorPy::List({ValorPy::Int(1), ValorPy::Str("2.50"), ValorPy::Bool(true),
                           ValorPy::Dict({{"x", ValorPy::None()}, {"y", ValorPy::Str("z")}})}));
  EXPECT_STREQ(nombre_tipo(pegado(NumeroJson{"1.0"})), "_NumeroJSON");
}

}  // namespace
}  // namespace nucleo::json_pegado
