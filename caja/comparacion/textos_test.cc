/*
 * Checks the exact wording and number format of the comparison texts, mostly through tables of
 * input and expected string. The expected texts are compared whole, so a change in spacing, key
 * order or number style fails here. Values are built in memory, with no fixture shared between the
 * tests.
 */
#include "caja/comparacion/textos.h"

#include <gtest/gtest.h>

#include <string>

#include "caja/valor_json.h"

namespace caja::comparacion {
namespace {

using nucleo::ValorRespuesta;
using py::NumeroExacto;

// A row's failure message prints the value as JSON, which identifies the case. Hundredths show the
// float style: 1250 becomes "12.5" and 1200 becomes "12.0", not "12". The integer 1 << 130 lies
// beyond 128 bits and gives an empty text, as a list or a dict does.
TEST(TextoDeValor, ComoElStrDePython) {
  const struct {
    ValorRespuesta v;
    std::string esperado;
  } casos[] = {
      {ValorRespuesta::nulo(), "None"},
      {ValorRespuesta::booleano(true), "True"},
      {ValorRespuesta::texto("Pizza"), "Pizza"},
      {ValorRespuesta::calculado(2.5), "2.5"},
      {ValorRespuesta::entero(-7), "-7"},
      {ValorRespuesta::centesimos(1250), "12.5"},
      {ValorRespuesta::centesimos(1200), "12.0"},
      {ValorRespuesta::entero(puro::Entero(1) << 130), ""},
      {ValorRespuesta::lista({}), ""},
      {ValorRespuesta::dict({}), ""},
  };
  for (const auto& c : casos) EXPECT_EQ(texto_de_valor(&c.v), c.esperado) << valor_a_json(c.v);
  EXPECT_EQ(texto_de_valor(nullptr), "");
}

// The rows sit around the points where the notation changes. 0.000123456789 has exponent -4 and
// stays in fixed notation, while 0.00001 has exponent -5 and becomes "1e-05". 999999.5 rounds up
// to seven integer digits, one more than the six significant ones, so it turns into "1e+06".
TEST(FormatoG, ComoElFormatDePythonSobreElFloat) {
  const struct {
    NumeroExacto x;
    std::string esperado;
  } casos[] = {
      {NumeroExacto::Float(2.0), "2"},
      {NumeroExacto::Float(2.5), "2.5"},
      // The binary value of 1.000005 lies below the tie.
      {NumeroExacto::Float(1.000005), "1.00001"},
      {NumeroExacto::Float(123456.7), "123457"},
      {NumeroExacto::Float(0.000123456789), "0.000123457"},
      {NumeroExacto::Float(-0.5), "-0.5"},
      {NumeroExacto::Float(1e16), "1e+16"},
      {NumeroExacto::Float(0.00001), "1e-05"},
      {NumeroExacto::Float(999999.5), "1e+06"},
      {NumeroExacto::Int(0), "0"},
      {NumeroExacto::Int(1234567), "1.23457e+06"},
  };
  for (const auto& c : casos) EXPECT_EQ(formato_g(c.x), c.esperado) << c.esperado;
}

// "desvi" sorts just before the prefix and "margen:1" after it, so both ends of the scanned range
// are tested. The bare "desvio:" counts as a match. Order is that of text, not of numbers, which
// puts "desvio:10" ahead of "desvio:9"; the last key appears twice because both maps hold it.
TEST(ClavesDeDesvio, LasDeAYLuegoLasDeB) {
  const MapaDeCifras a{{"desvio:", NumeroExacto::Int(1)}, {"desvio:9", NumeroExacto::Int(1)},
                       {"desvi", NumeroExacto::Int(1)}, {"margen:1", NumeroExacto::Int(1)},
                       {"desvio:10", NumeroExacto::Int(1)}};
  const MapaDeCifras b{{"desvio:9", NumeroExacto::Int(2)}, {"ventas", NumeroExacto::Int(2)}};
  EXPECT_EQ(claves_de_desvio(a, b), (std::vector<std::string_view>{"desvio:", "desvio:10", "desvio:9", "desvio:9"}));
}

TEST(TextosDeGanancia, SufijoDeCorteYCobertura) {
  EXPECT_EQ(sufijo_desde_corte(std::nullopt), "");
  EXPECT_EQ(sufijo_desde_corte(puro::tiempo::Fecha{2026, 3, 1}), " (desde el 01/03/2026)");

  // Builds a statement holding just the coverage dict, taking the two counts as values so that a
  // row can pass a float, a null or a text.
  const auto estado = [](ValorRespuesta con, ValorRespuesta sin) {
    return ValorRespuesta::Dict{
        {"cmv_real_cobertura", ValorRespuesta::dict({{"con_dos_conteos", std::move(con)},
                                                     {"sin_dos_conteos", std::move(sin)}})}};
  };
  const std::string parcial = " ingredientes con dos conteos -- falta cubrir el resto para que la utilidad y el "
                              "margen reales no mezclen un costo parcial con ventas totales";
  // Ends at the open parenthesis, so each row supplies its own counts and the closing text.
  const std::string sin_conteos = "sin dos conteos aprobados en el período: el costo real no se sabe y no se estima (";
  const struct {
    ValorRespuesta::Dict estado;
    std::string esperado;
  } casos[] = {
      {estado(ValorRespuesta::entero(3), ValorRespuesta::entero(2)), "A: costo real parcial: 3 de 5" + parcial},
      {estado(ValorRespuesta::entero(0), ValorRespuesta::entero(4)), "A: " + sin_conteos + "0 de 4 ingredientes con dos conteos)"},
      {estado(ValorRespuesta::entero(-2), ValorRespuesta::entero(5)), "A: costo real parcial: -2 de 3" + parcial},
      {estado(ValorRespuesta::calculado(3.0), ValorRespuesta::entero(4)),
       "A: " + sin_conteos + "3.0 de 4 ingredientes con dos conteos)"},
      {estado(ValorRespuesta::nulo(), ValorRespuesta::texto("x")), "A: " + sin_conteos + " de 0 ingredientes con dos conteos)"},
      {{}, "A: " + sin_conteos + " de 0 ingredientes con dos conteos)"},
  };
  for (const auto& c : casos) EXPECT_EQ(texto_de_cobertura_real("A", c.estado), c.esperado);
}

// Compares the whole JSON string, so it also fixes that the key and label come before the figure.
// 5 against 4 gives a difference of 1 and a change of 1 / 4 = 0.25.
TEST(TextosDeGanancia, LineaComoDict) {
  auto v = variacion(py::NumeroExacto::Int(5), py::NumeroExacto::Int(4), "Gs.", "observado", "f");
  ASSERT_TRUE(v);
  EXPECT_EQ(valor_a_json(linea_de_ganancia_a_valor({"ventas", "Ventas (sin propina)", *v})),
            R"x({"clave": "ventas", "etiqueta": "Ventas (sin propina)", "a": 5, "b": 4, "dif": 1, "var_pct": 0.25, )x"
            R"("motivo_sin_pct": null, "unidad": "Gs.", "metodo": "observado", "fuente": "f"})");
}

}  // namespace
}  // namespace caja::comparacion
