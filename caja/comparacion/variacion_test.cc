/*
 * Exercises the comparison of two figures and the lines built on it, largely by comparing the JSON
 * they write. Small helpers build optional numbers, unwrap results and serialize a Variacion, so
 * that a case reads as inputs and expected text. Integer and float inputs are kept apart on
 * purpose in the cases, since "30" and "30.0" are different outputs. Error results are checked
 * directly, without the unwrapping helper.
 */
#include "caja/comparacion/variacion.h"

#include <gtest/gtest.h>

#include <string>

#include "caja/valor_json.h"

namespace caja::comparacion {
namespace {

using nucleo::ValorRespuesta;
using Dict = ValorRespuesta::Dict;

// Returning an optional lets a table row mix numbers with kNada without conversions.
std::optional<NumeroExacto> I(int64_t n) { return NumeroExacto::Int(n); }
std::optional<NumeroExacto> F(double x) { return NumeroExacto::Float(x); }
const std::optional<NumeroExacto> kNada;

std::string j(const Variacion& v) { return valor_a_json(variacion_a_dict(v)); }

// Records a failure and carries on with an empty Variacion, because a fatal gtest assertion cannot
// be used in a function that returns a value. The error message is read just when the expectation
// fails.
Variacion ok(Res<Variacion> r) {
  EXPECT_TRUE(r) << r.error().mensaje;
  return r ? std::move(r).valor() : Variacion{};
}

// Covers both arithmetic paths. 3 against 2.0 mixes the kinds, takes the float path and writes
// "1.0", while two Ints write a plain "30". 0.1 against 0.3 gives -0.2 because the float noise is
// rounded off. Against a NaN base the difference is NaN and the change is null, with the same
// reason as a zero base.
TEST(Variacion, DiferenciaCambioYMotivo) {
  const struct {
    std::optional<NumeroExacto> a, b;
    std::string dif, var_pct, motivo;
  } casos[] = {
      {I(150), I(120), "30", "0.25", "null"},
      {I(1), I(3), "-2", "-0.6667", "null"},
      {I(5), I(0), "5", "null", "\"sin ventas en el período de comparación\""},
      {I(5), I(-2), "7", "null", "\"sin ventas en el período de comparación\""},
      {kNada, I(10), "null", "null", "\"sin datos en el período de comparación\""},
      {I(10), kNada, "null", "null", "\"sin datos en el período de comparación\""},
      {F(0.1), F(0.3), "-0.2", "-0.6667", "null"},
      {I(3), F(2.0), "1.0", "0.5", "null"},
      {F(1.0), F(0.0), "1.0", "null", "\"sin ventas en el período de comparación\""},
      {F(1.0), F(std::nan("")), "NaN", "null", "\"sin ventas en el período de comparación\""},
  };
  for (const auto& c : casos) {
    const Variacion v = ok(variacion(c.a, c.b, "Gs.", "observado", "f"));
    const std::string texto = j(v);
    // The searched text runs from "dif" to the closing brace, so it also proves that no "dif_pp"
    // or "por_dia" follows.
    EXPECT_NE(texto.find("\"dif\": " + c.dif + ", \"var_pct\": " + c.var_pct + ", \"motivo_sin_pct\": " + c.motivo +
                         ", \"unidad\": \"Gs.\", \"metodo\": \"observado\", \"fuente\": \"f\"}"),
              std::string::npos)
        << texto;
  }
  // Subtracting -1 from the largest 128-bit integer goes one past the range, which must surface as
  // an error and not wrap around.
  auto desborde = variacion(NumeroExacto::Int(puro::kI128Max), I(-1), "u", "observado", "f");
  ASSERT_FALSE(desborde);
  EXPECT_EQ(desborde.error().clase, nucleo::ErrorNegocio::Clase::FueraDeRango);
}

TEST(Variacion, SusDosFormasEscritas) {
  Variacion v = ok(variacion(I(150), I(120), "Gs.", "observado", "f"));
  EXPECT_EQ(j(v), R"({"a": 150, "b": 120, "dif": 30, "var_pct": 0.25, "motivo_sin_pct": null, "unidad": "Gs.", )"
                  R"("metodo": "observado", "fuente": "f"})");
  // Eight is the size without the two optional keys.
  EXPECT_EQ(variacion_a_dict(v).si_dict()->size(), 8u);
  EXPECT_EQ(valor_a_json(variacion_a_fila("Pizza", ok(variacion(kNada, I(3), "u", "observado", "f")))),
            R"({"fila": "Pizza", "a": null, "b": 3, "dif": null, "var_pct": null, "metodo": "observado", )"
            R"("motivo": "sin datos en el período de comparación"})");
}

TEST(Variacion, MargenEnPuntosYBaseCero) {
  EXPECT_EQ(j(ok(linea_de_margen(F(62.5), F(60.0), "f"))),
            R"({"a": 62.5, "b": 60.0, "dif": 2.5, "var_pct": null, )"
            R"("motivo_sin_pct": "un margen se compara en puntos porcentuales, no en %", "unidad": "%", )"
            R"("metodo": "observado", "fuente": "f", "dif_pp": 2.5})");
  // With B missing there is no difference, so the missing-data reason survives and "dif_pp" is
  // still written, as null.
  EXPECT_EQ(j(ok(linea_de_margen(F(62.5), kNada, "f"))),
            R"({"a": 62.5, "b": null, "dif": null, "var_pct": null, )"
            R"("motivo_sin_pct": "sin datos en el período de comparación", "unidad": "%", )"
            R"("metodo": "observado", "fuente": "f", "dif_pp": null})");

  const struct {
    std::optional<NumeroExacto> b;
    std::string motivo;
  } casos[] = {{I(0), "nota"}, {I(-5), "nota"}, {F(0.0), "nota"}, {F(0.0001), ""}, {kNada, std::string(kSinDatos)}};
  for (const auto& c : casos) {
    const Variacion v = ok(linea_con_base_cero(I(4), c.b, "u", "f", "nota"));
    EXPECT_EQ(v.motivo_sin_pct.value_or(""), c.motivo) << j(v);
    EXPECT_EQ(v.metodo, "observado");
  }
  // Without a note the line falls back to the reason given by variacion.
  EXPECT_EQ(ok(linea_con_base_cero(I(4), I(0), "u", "f", std::nullopt)).motivo_sin_pct, std::string(kSinVentas));
}

// 3100000 over 31 days and 2800000 over 28 both come to 100000.0 a day, so a difference of 300000
// between the periods vanishes in the daily line.
TEST(Variacion, PorDiaSoloConLargosDistintos) {
  ParametrosComparacion p;
  p.a.dias = 31;
  p.b.dias = 28;
  p.largo_distinto = true;
  const Variacion v = ok(agregar_por_dia(ok(variacion(I(3100000), I(2800000), "Gs.", "observado", "f")), p));
  ASSERT_TRUE(v.por_dia);
  EXPECT_EQ(j(*v.por_dia), R"({"a": 100000.0, "b": 100000.0, "dif": 0.0, "var_pct": 0.0, "motivo_sin_pct": null, )"
                           R"("unidad": "Gs./día", "metodo": "observado", "fuente": "f"})");
  EXPECT_NE(j(v).find(R"("fuente": "f", "por_dia": {"a": 100000.0)"), std::string::npos);
  // como_float returns a pointer to the double, and [0] reads it: 10 / 31 = 0.3225... is rounded
  // to 0.32.
  EXPECT_EQ(ok(agregar_por_dia(ok(variacion(I(10), I(3), "Gs.", "observado", "f")), p)).por_dia->a->como_float()[0],
            0.32);
  // A missing side leaves the line without a daily figure even though the lengths differ.
  EXPECT_FALSE(ok(agregar_por_dia(ok(variacion(I(1), kNada, "Gs.", "observado", "f")), p)).por_dia);
  p.largo_distinto = false;
  EXPECT_EQ(j(ok(agregar_por_dia(ok(variacion(I(1), I(2), "Gs.", "observado", "f")), p))).find("por_dia"),
            std::string::npos);
}

// With the zero default, B's lack of "ventas" reads as 0. Without it, a key absent from A and a
// null map for B both give none, and "vent" must not match the longer key "ventas".
TEST(Variacion, ValoresDeAmbosPeriodos) {
  const MapaDeCifras a{{"ventas", NumeroExacto::Int(10)}}, b{{"ticket", NumeroExacto::Int(4)}};
  const auto [va, vb] = valores_de_ambos_periodos(&a, &b, "ventas", true);
  EXPECT_EQ(*va->como_int(), 10);
  EXPECT_EQ(*vb->como_int(), 0);
  const auto [ta, tb] = valores_de_ambos_periodos(&a, nullptr, "ticket", false);
  EXPECT_FALSE(ta);
  EXPECT_FALSE(tb);
  EXPECT_FALSE(valores_de_ambos_periodos(&a, &b, "vent", false).first);
}

TEST(Variacion, MedidasDeUnParDeFilas) {
  // One measure is a sum with a fixed unit; the other is not additive and takes its unit from the
  // row. Together they show both sides of the missing-row rule.
  const DefinicionCorte por_clave{"ventas-estacion", {"id_estacion"},
                                  {{"vendido", "Gs.", true}, {"tardanza", std::nullopt, false}}, Emparejar::Clave};
  const Dict a{{"vendido", ValorRespuesta::entero(500)}, {"tardanza", ValorRespuesta::calculado(3.5)},
               {"unidad", ValorRespuesta::texto("min")}};
  // This row has no "unidad", so the "min" expected below has to come from A's row.
  const Dict b{{"vendido", ValorRespuesta::entero(0)}, {"tardanza", ValorRespuesta::calculado(2.0)}};
  auto ambos = comparar_medidas_de_filas(por_clave, "f", &a, &b, std::nullopt);
  ASSERT_TRUE(ambos);
  ASSERT_EQ(ambos->size(), 2u);
  EXPECT_EQ((*ambos)[0].first, "vendido");
  EXPECT_EQ((*ambos)[0].second.motivo_sin_pct, std::string(kEnCero));
  EXPECT_EQ((*ambos)[1].second.unidad, "min");
  EXPECT_FALSE((*ambos)[1].second.motivo_sin_pct);

  // B's row missing: the sum reads 0 there, the average none.
  auto sin_b = comparar_medidas_de_filas(por_clave, "f", &a, nullptr, std::nullopt);
  ASSERT_TRUE(sin_b);
  EXPECT_EQ(*(*sin_b)[0].second.dif->como_int(), 500);
  EXPECT_EQ((*sin_b)[0].second.motivo_sin_pct, std::string(kEnCero));
  EXPECT_EQ((*sin_b)[1].second.motivo_sin_pct, std::string(kSinDatos));

  // Pairing by order turns off the zero default, so even the additive "vendido" has no A value and
  // takes the given reason. B's row is the one consulted for the unit, and as it names none the
  // unit is empty.
  DefinicionCorte por_orden = por_clave;
  por_orden.emparejar = Emparejar::Orden;
  auto sin_par = comparar_medidas_de_filas(por_orden, "f", nullptr, &b, std::string("sin semana par en el otro período"));
  ASSERT_TRUE(sin_par);
  for (const auto& [clave, v] : *sin_par) {
    EXPECT_FALSE(v.a) << clave;
    EXPECT_EQ(v.motivo_sin_pct, "sin semana par en el otro período");
  }
  EXPECT_EQ((*sin_par)[1].second.unidad, "");
}

// The 2501 and 2503 rows fix rounding of halves to even, the second with float units. Zero units
// and a null cost yield no average, shown as "-".
TEST(Variacion, CostoRealMedioYMargenReal) {
  const struct {
    Dict fila;
    std::string esperado;
  } casos[] = {
      {{{"costo_real", ValorRespuesta::entero(2500)}, {"unidades", ValorRespuesta::entero(2)}}, "1250"},
      {{{"costo_real", ValorRespuesta::entero(2501)}, {"unidades", ValorRespuesta::entero(2)}}, "1250"},
      {{{"costo_real", ValorRespuesta::entero(2503)}, {"unidades", ValorRespuesta::calculado(2.0)}}, "1252"},
      {{{"costo_real", ValorRespuesta::entero(2500)}, {"unidades", ValorRespuesta::entero(0)}}, "-"},
      {{{"costo_real", ValorRespuesta::nulo()}, {"unidades", ValorRespuesta::entero(2)}}, "-"},
  };
  for (const auto& c : casos) {
    auto r = costo_real_medio(&c.fila);
    ASSERT_TRUE(r);
    // The result holds an optional: *r tells whether there is an average and **r is the number.
    EXPECT_EQ(*r ? py::numero_a_texto(**r) : "-", c.esperado);
  }
  auto sin_fila = costo_real_medio(nullptr);
  ASSERT_TRUE(sin_fila);
  EXPECT_FALSE(*sin_fila);
  // A NaN cost counts as a present number, so it passes the checks and fails when the quotient is
  // turned into an integer.
  const Dict nan{{"costo_real", ValorRespuesta::calculado(std::nan(""))}, {"unidades", ValorRespuesta::entero(2)}};
  auto error = costo_real_medio(&nan);
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error().mensaje, "cannot convert float NaN to integer");

  const Dict con_margen{{"margen_real", ValorRespuesta::entero(9000)}, {"motivo", ValorRespuesta::nulo()}};
  const Dict sin_a{{"margen_real", ValorRespuesta::nulo()}, {"motivo", ValorRespuesta::texto("falta A")}};
  const Dict sin_b{{"margen_real", ValorRespuesta::nulo()}, {"motivo", ValorRespuesta::texto("falta B")}};
  EXPECT_EQ(ok(variacion_margen_real(nullptr, &sin_b)).motivo_sin_pct, "falta B");
  EXPECT_EQ(ok(variacion_margen_real(&sin_a, &sin_b)).motivo_sin_pct, "falta A; falta B");
  // The one row present has a null reason, so nothing replaces the general missing-data text.
  EXPECT_EQ(ok(variacion_margen_real(&con_margen, nullptr)).motivo_sin_pct, std::string(kSinDatos));
  const Variacion ambos = ok(variacion_margen_real(&con_margen, &con_margen));
  EXPECT_EQ(ambos.fuente, "contabilidad._cadena_de_costo (dos conteos, costo promedio de HOY)");
  EXPECT_EQ(ambos.unidad, "Gs.");
  EXPECT_EQ(*ambos.dif->como_int(), 0);
}

}  // namespace
}  // namespace caja::comparacion
