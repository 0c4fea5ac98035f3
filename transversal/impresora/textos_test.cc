/*
 * Pins down the texts and sums of the receipts to the exact results CPython gives, mostly through
 * tables that pair an input with its expected output. Most inputs are written as JSON text and
 * turned into values by json(), so bools, nulls, lists and objects can be tried as easily as
 * numbers. Errors are compared as whole ErrorRenderizado values, which makes both the exception
 * name and the message part of what callers may rely on. The thousands table is read from a case
 * file; the other tables stand inside their tests.
 */
#include "transversal/impresora/textos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pruebas/apoyo.h"
#include "puro/tiempo.h"
#include "transversal/impresora/apoyo_pruebas.h"

namespace transversal::impresora {
namespace {

using pruebas::json;
using puro::i128;

// format(x, ',.0f') of CPython over integers and floats of every size: the
// rounding of the float's exact value, ties to even, the sign of -0.
TEST(FormatoMiles, ComoPython) {
  const auto casos = ::pruebas::leer_casos("transversal/impresora/casos/miles.tsv");
  // A loop over no rows would pass without checking anything, so an empty or badly cut table has
  // to fail here.
  ASSERT_GT(casos.size(), 300u);
  for (const auto& c : casos) {
    ASSERT_EQ(c.size(), 2u);
    const auto n = a_numero(json(c[0]));
    ASSERT_TRUE(n) << c[0];
    EXPECT_EQ(formato_miles(*n), c[1]) << c[0];
    // The same row serves the money text too: turning the commas of "1,234,567" into dots gives
    // the digits of "Gs. 1.234.567". Texts without separators, such as "nan", pass through
    // unchanged.
    std::string puntos = c[1];
    std::replace(puntos.begin(), puntos.end(), ',', '.');
    EXPECT_EQ(*texto_monto(json(c[0])), "Gs. " + puntos) << c[0];
  }
}

TEST(TextoMonto, ValoresYErrores) {
  EXPECT_EQ(*texto_monto(json("true")), "Gs. 1");
  EXPECT_EQ(*texto_monto(json("false")), "Gs. 0");
  EXPECT_EQ(*texto_monto(json("-0.4")), "Gs. -0");
  // 2^53 + 1 lies halfway between the floats ending in 992 and 994; the tie goes to the even one,
  // 992.
  EXPECT_EQ(*texto_monto(json("9007199254740993")), "Gs. 9.007.199.254.740.992");
  EXPECT_EQ(*texto_monto(json("Infinity")), "Gs. inf");
  const struct {
    const char* valor;
    ErrorRenderizado error;
  } errores[] = {
      {"null", {"TypeError", "unsupported format string passed to NoneType.__format__"}},
      {"[1]", {"TypeError", "unsupported format string passed to list.__format__"}},
      {"{}", {"TypeError", "unsupported format string passed to dict.__format__"}},
      {"\"1000\"", {"ValueError", "unsupported format string passed to str.__format__"}},
  };
  for (const auto& e : errores) EXPECT_EQ(texto_monto(json(e.valor)).error(), e.error) << e.valor;
}

TEST(TextoCantidad, EnterosYFloats) {
  // The two large floats must come out as exact integers: repr would write 1e16 + 2 as
  // "1.0000000000000002e+16". The sum is itself exact, since floats of that size are 2 apart.
  const struct {
    Numero x;
    const char* texto;
  } casos[] = {
      {i128{2}, "2"}, {i128{-7}, "-7"}, {2.0, "2"}, {2.5, "2.5"}, {-0.0, "0"}, {0.25, "0.25"},
      {1e20, "100000000000000000000"}, {1e16 + 2, "10000000000000002"},
      {std::numeric_limits<double>::infinity(), "inf"}, {std::nan(""), "nan"},
  };
  for (const auto& c : casos) EXPECT_EQ(texto_cantidad(c.x), c.texto);
}

TEST(TextoCantidadBase, UnidadesYPlurales) {
  // The rows fix the scale of each unit: 1,000,000 base units make one kg or one litro, 1,000 make
  // one g, ml or unidad. The singular is for exactly 1, so 0 and -1 both take "unidades".
  const struct {
    int64_t n;
    const char* unidad;
    const char* texto;
  } casos[] = {
      {1500000, "kg", "1,5 kg"},      {250000, "g", "250 g"},       {2000, "unidad", "2 unidades"},
      {1000, "unidad", "1 unidad"},   {750000, "litro", "0,75 litros"}, {1234500000, "kg", "1.234,5 kg"},
      {-500000, "kg", "-0,5 kg"},     {0, "unidad", "0 unidades"},  {1000000, "litro", "1 litro"},
      {-1000, "unidad", "-1 unidades"}, {1, "ml", "0,001 ml"},      {1234567890000, "g", "1.234.567.890 g"},
  };
  for (const auto& c : casos) EXPECT_EQ(*texto_cantidad_base(c.n, c.unidad), c.texto) << c.n << " " << c.unidad;
  auto r = texto_cantidad_base(1, "docena");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().clase, puro::ErrorCantidad::Clase::CantidadInvalida);
}

TEST(CantidadDeLinea, DeLaBaseODeLaCantidad) {
  // A null cantidad_base or an empty vendido_por sends the line back to cantidad, so the last row
  // gives "0 x" although it has a base quantity. A base of true counts as one base unit, a
  // thousandth of a unidad. The padding shows only in " 2 x": "12" already fills the two places
  // and "1,5" exceeds them.
  const struct {
    const char* linea;
    const char* de_linea;     // cantidad_de_linea
    const char* con_unidad;   // cantidad_con_unidad, "" when it fails
  } casos[] = {
      {R"({"cantidad": 2})", "2 x", ""},
      {R"({})", "0 x", ""},
      {R"({"cantidad": 1.5})", "1.5 x", ""},
      {R"({"cantidad": true})", "1 x", ""},
      {R"({"cantidad": 3.0})", "3 x", ""},
      {R"({"cantidad_base": 1500000, "vendido_por": "kg"})", "1,5 kg", "1,5 kg"},
      {R"({"cantidad_base": 2000, "vendido_por": "unidad"})", "2 x", " 2 x"},
      {R"({"cantidad_base": 12000, "vendido_por": "unidad"})", "12 x", "12 x"},
      {R"({"cantidad_base": 1500, "vendido_por": "unidad"})", "1,5 x", "1,5 x"},
      {R"({"cantidad_base": true, "vendido_por": "unidad"})", "0,001 x", "0,001 x"},
      {R"({"cantidad_base": null, "vendido_por": "kg", "cantidad": 3})", "3 x", ""},
      {R"({"cantidad_base": 1500, "vendido_por": "", "cantidad": 0})", "0 x", ""},
  };
  for (const auto& c : casos) {
    const ValorJson l = json(c.linea);
    EXPECT_EQ(*cantidad_de_linea(l), c.de_linea) << c.linea;
    if (*c.con_unidad) EXPECT_EQ(*cantidad_con_unidad(l), c.con_unidad) << c.linea;
  }
}

TEST(CantidadDeLinea, Errores) {
  // A bad value is quoted as Python's str writes it: the text 2 appears without quotes, while the
  // text inside a list keeps them, as in ['kg']. A vendido_por of the wrong type is a ValueError,
  // but a text naming no unit is a CantidadInvalida.
  const struct {
    const char* linea;
    ErrorRenderizado error;
  } casos[] = {
      {R"({"cantidad": "2"})", {"TypeError", "cantidad no numérica: 2"}},
      {R"({"cantidad": [1]})", {"TypeError", "cantidad no numérica: [1]"}},
      {R"({"cantidad_base": 2.5, "vendido_por": "kg"})", {"ValueError", "cantidad_base no entera: 2.5"}},
      {R"({"cantidad_base": "2", "vendido_por": "kg"})", {"ValueError", "cantidad_base no entera: 2"}},
      {R"({"cantidad_base": 2, "vendido_por": 7})", {"ValueError", "unidad desconocida: 7"}},
      {R"({"cantidad_base": 2, "vendido_por": ["kg"]})", {"ValueError", "unidad desconocida: ['kg']"}},
      {R"({"cantidad_base": 2, "vendido_por": "docena"})", {"CantidadInvalida", "Unidad desconocida: 'docena'"}},
  };
  for (const auto& c : casos) EXPECT_EQ(cantidad_de_linea(json(c.linea)).error(), c.error) << c.linea;

  // Only the unit-aware form asks for its two keys.
  EXPECT_EQ(cantidad_con_unidad(json(R"({"vendido_por": "kg"})")).error(),
            (ErrorRenderizado{"KeyError", "'cantidad_base'"}));
  EXPECT_EQ(cantidad_con_unidad(json(R"({"cantidad_base": 1})")).error(),
            (ErrorRenderizado{"KeyError", "'vendido_por'"}));
  // A key holding null is present, so the failure is about its value and is no KeyError.
  EXPECT_EQ(cantidad_con_unidad(json(R"({"cantidad_base": 1, "vendido_por": null})")).error(),
            (ErrorRenderizado{"ValueError", "unidad desconocida: None"}));
}

TEST(SumarNumeros, ComoSumDePython) {
  const double inf = std::numeric_limits<double>::infinity();
  const i128 max64 = std::numeric_limits<int64_t>::max();
  // Near 1e16 floats are 2 apart, which separates the two ways of adding. In {0.75, 1e16, -1e16} a
  // plain sum loses the 0.75 and ends at 0; the compensated one returns it. In the row that first
  // leaves 64 bits, the integers come back to 1, then 1 + 0.75 = 1.75, adding 1e16 rounds to 1e16
  // + 2, and taking 1e16 away leaves 2.0 where compensation would give 1.75.
  const struct {
    std::vector<Numero> xs;
    Numero suma;
  } casos[] = {
      {{}, i128{0}},
      {{i128{1}, 2.5, i128{3}}, 6.5},
      {{0.1, 0.2, 0.3}, 0.6},                    // compensated; a plain sum gives 0.6000000000000001
      {{0.75, 1e16, -1e16}, 0.75},
      {{1e16, i128{1}, i128{1}, -1e16}, 2.0},  // integers after the first float are compensated too
      {{i128{1}, i128{2}}, i128{3}},
      {{max64, i128{1}}, max64 + 1},            // leaves 64 bits, exact
      {{max64, i128{1}, -max64, 0.75, 1e16, -1e16}, 2.0},  // then plain float additions
      {{puro::kI128Max, i128{1}}, puro::kI128Max},  // saturates
      {{inf, -inf}, std::nan("")},
      {{1e308, 1e308, -1e308}, inf},
  };
  for (const auto& c : casos) {
    const Numero s = sumar_numeros(c.xs);
    // An integer 3 and a float 3.0 are different results here. The check also guarantees that the
    // std::get calls below ask for the alternative that is held.
    ASSERT_EQ(s.index(), c.suma.index());
    if (const double* x = std::get_if<double>(&s)) {
      const double e = std::get<double>(c.suma);
      // NaN is unequal to itself, so it needs its own check.
      if (std::isnan(e)) {
        EXPECT_TRUE(std::isnan(*x));
      } else {
        EXPECT_EQ(*x, e);
      }
    } else {
      EXPECT_TRUE(std::get<i128>(s) == std::get<i128>(c.suma));
    }
  }
}

TEST(RedondearCentesimos, ComoRoundDePython) {
  // 0.125 * 100 is exactly 12.5 and goes to the even 12; -0.125 mirrors it. 1e300 * 100 is still
  // finite but far beyond 128 bits, so it stops at the maximum.
  const struct {
    Numero x;
    i128 n;
  } casos[] = {{0.1, 10}, {0.125, 12}, {i128{1}, 100}, {0.105, 10}, {-0.125, -12}, {0.135, 14}, {1e300, puro::kI128Max}};
  for (const auto& c : casos) EXPECT_TRUE(*redondear_centesimos(c.x) == c.n);
  // Here the product itself overflows to infinity, which is an error and does not saturate.
  EXPECT_EQ(redondear_centesimos(1e307).error(), (ErrorRenderizado{"OverflowError", "cannot convert float infinity to integer"}));
}

TEST(NumeroAJson, EnterosAnchosSonFloats) {
  EXPECT_EQ(numero_a_json(i128{2}), ValorJson::Entero(2));
  // The signed range is not symmetric: 2^63 is one too many and becomes a float, while -2^63 still
  // fits and stays an integer.
  EXPECT_EQ(numero_a_json(static_cast<i128>(1) << 63), ValorJson::Float(9.223372036854776e18));
  EXPECT_EQ(numero_a_json(-(static_cast<i128>(1) << 63)), ValorJson::Entero(std::numeric_limits<int64_t>::min()));
  EXPECT_EQ(numero_a_json(1.5), ValorJson::Float(1.5));
  EXPECT_EQ(numero_a_json(std::nan("")), ValorJson::Null());
  EXPECT_EQ(numero_a_json(-std::numeric_limits<double>::infinity()), ValorJson::Null());
}

TEST(AhoraTexto, HoraDeParaguay) {
  // 00:07 UTC on 6 March 2026 is 21:07 of the 5th in Asunción (-03).
  puro::tiempo::HoraFijaDelHilo fija({{2026, 3, 6}, 7 * 60, 0});
  // The fixed clock must be in place before this call, or the text would follow the real time.
  EXPECT_EQ(ahora_texto(), "05/03/2026 21:07");
}

TEST(NombreDeImpresora, NombreOInterno) {
  const auto nombre = [](const char* d) -> std::string {
    const ValorJson v = json(d);
    const ValorJson* n = nombre_de_impresora(&v);
    // The repr tells a name that is null ("None") from no name at all ("ausente"). The pointer
    // leads into v, so the text is made before v goes out of scope.
    return n ? repr_valor(*n) : "ausente";
  };
  EXPECT_EQ(nombre(R"({"nombre_impresora": "", "nombre_interno": "Bar"})"), "'Bar'");
  EXPECT_EQ(nombre(R"({"nombre_impresora": "Barra", "nombre_interno": "Bar"})"), "'Barra'");
  EXPECT_EQ(nombre(R"({"nombre_impresora": null, "nombre_interno": null})"), "None");
  // 0 is falsy and there is no nombre_interno to fall back on.
  EXPECT_EQ(nombre(R"({"nombre_impresora": 0})"), "ausente");
  EXPECT_EQ(nombre("{}"), "ausente");
  EXPECT_EQ(nombre_de_impresora(nullptr), nullptr);
}

}  // namespace
}  // namespace transversal::impresora
