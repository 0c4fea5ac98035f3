/*
 * Checks the comparison of two income statements at two levels. The first tests hand statements
 * built by `estado` straight to `comparar_estados`, so each expected amount can be worked out from
 * the sales argument. The `Ganancia` fixture then runs `ganancia_comparada` over a database, with
 * the cut-off reader replaced by one that answers from the fixture's own fields. Labels, reasons
 * and JSON are compared as whole texts, so a changed accent, key order or number format fails a
 * test.
 */
#include "caja/comparacion/ganancia.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caja/comparacion/apoyo_pruebas.h"
#include "caja/contabilidad/costos.h"
#include "caja/informes/valores.h"
#include "caja/precalculo/apoyo_pruebas.h"
#include "caja/valor_json.h"

namespace caja::comparacion {
namespace {

using nucleo::ValorRespuesta;
using Dict = ValorRespuesta::Dict;

// The 12 is the sum of both coverage counts, as in `estado(..., false, 0, 12)`. The text starts
// with the period's letter so that B's version can be made by replacing one character.
const std::string kSinConteosA =
    "A: sin dos conteos aprobados en el período: el costo real no se sabe y no se estima (0 de 12 ingredientes con "
    "dos conteos)";

// Keeps the order of the entries, so comparing the result also pins the order of the keys in the
// answer. `d` must hold a dict: the pointer is dereferenced unchecked.
std::vector<std::string> claves(const ValorRespuesta& d) {
  std::vector<std::string> r;
  for (const auto& e : *d.si_dict()) r.push_back(e.clave);
  return r;
}

// Returns a reference, so `d` has to outlive the result; the tests keep `r` alive while they read
// from it.
const ValorRespuesta& de(const ValorRespuesta& d, std::string_view clave) {
  return informes::valor_de_clave(*d.si_dict(), clave);
}

// A statement with every amount; `real` false leaves the real cost out.
Dict estado(int64_t ventas, bool real, int64_t con_dos_conteos, int64_t sin_dos_conteos) {
  const auto I = [](int64_t n) { return ValorRespuesta::entero(n); };
  const ValorRespuesta nulo = ValorRespuesta::nulo();
  // Amounts follow from `ventas` by integer division: 3100000 gives a `cmv` of 775000, a gross
  // margin of 2325000 and a net profit of 2305000. With 100000 the real cost is 33333 and the real
  // margin 66667. The two percentages are constants and do not follow the sales.
  return {
      {"ingresos_brutos", I(ventas)},
      {"reintegros", I(1000)},
      {"comisiones_pasarelas", ValorRespuesta::calculado(250.5)},
      {"cmv", I(ventas / 4)},
      {"margen_bruto", I(ventas - ventas / 4)},
      {"cmv_real", real ? I(ventas / 3) : nulo},
      {"margen_bruto_real", real ? I(ventas - ventas / 3) : nulo},
      {"opex_total", I(20000)},
      {"utilidad_neta", I(ventas - ventas / 4 - 20000)},
      {"margen_bruto_pct", ValorRespuesta::calculado(75.0)},
      {"margen_bruto_real_pct", real ? ValorRespuesta::calculado(66.67) : nulo},
      {"cmv_real_cobertura", ValorRespuesta::dict({{"con_dos_conteos", I(con_dos_conteos)},
                                                   {"sin_dos_conteos", I(sin_dos_conteos)}})},
      {"cmv_real_no_mide", ValorRespuesta::texto("no mide A")},
      {"propinas_no_son_ingreso", I(5000)},
  };
}

// 31 days against 28, so the totals are not directly comparable and the per-day figures come into
// play.
ParametrosComparacion marzo_contra_febrero() { return apoyo::mes_contra_el_anterior(2026, 3); }

TEST(CompararEstados, DiezLineasConSusMotivos) {
  // Sales are chosen at 100000 a day on both sides: 3100000 / 31 and 2800000 / 28. The totals
  // differ by 300000 while the daily figures are equal. Only B has a real cost.
  auto r = comparar_estados(estado(3100000, false, 0, 12), estado(2800000, true, 12, 0), std::nullopt,
                            marzo_contra_febrero());
  ASSERT_TRUE(r) << r.error().mensaje;
  EXPECT_EQ(claves(r->respuesta),
            (std::vector<std::string>{"periodos", "filas", "margen_bruto_pct", "margen_bruto_real_pct", "cobertura_real",
                                      "costo_real_no_mide", "propinas_no_son_ingreso", "impuestos"}));
  // An assertion, not an expectation, because the lines below index up to 9.
  ASSERT_EQ(r->lineas.size(), 10u);
  ASSERT_EQ(de(r->respuesta, "filas").si_lista()->size(), 10u);
  EXPECT_EQ(r->lineas[0].etiqueta, "Ventas (sin propina)");
  EXPECT_EQ(r->lineas[1].etiqueta, "\u2212 Reintegros");
  EXPECT_EQ(r->lineas[9].clave, "utilidad_antes_de_impuestos_real");
  EXPECT_EQ(r->lineas[9].etiqueta, "= Utilidad antes de impuestos (real)");

  // Sorts the ten lines into three cases: the two that need the real cost itself explain the
  // missing counts, the real profit before taxes carries a general reason, and the rest have both
  // sides and a per-day figure.
  for (const LineaComparada& l : r->lineas) {
    const bool ambos = l.variacion.a && l.variacion.b;
    if (l.clave == "costo_real" || l.clave == "utilidad_bruta_real") {
      EXPECT_FALSE(ambos);
      EXPECT_EQ(l.variacion.motivo_sin_pct, kSinConteosA) << l.clave;
    } else if (l.clave == "utilidad_antes_de_impuestos_real") {
      EXPECT_EQ(l.variacion.motivo_sin_pct, "sin datos en el período de comparación");
      EXPECT_FALSE(l.variacion.por_dia);
    } else {
      EXPECT_TRUE(ambos) << l.clave;
      ASSERT_TRUE(l.variacion.por_dia) << l.clave;
      EXPECT_EQ(l.variacion.por_dia->unidad, "Gs./día");
    }
    EXPECT_EQ(l.variacion.fuente, "contabilidad.estado_resultados");
  }
  // 300000 / 2800000 is 0.10714, shown as the fraction 0.1071 and not as 10.71. The nested
  // `por_dia` has the same shape with its own unit.
  EXPECT_EQ(valor_a_json(de(r->respuesta, "filas").si_lista()->front()),
            R"x({"clave": "ventas", "etiqueta": "Ventas (sin propina)", "a": 3100000, "b": 2800000, "dif": 300000, )x"
            R"x("var_pct": 0.1071, "motivo_sin_pct": null, "unidad": "Gs.", "metodo": "observado", )x"
            R"x("fuente": "contabilidad.estado_resultados", "por_dia": {"a": 100000.0, "b": 100000.0, "dif": 0.0, )x"
            R"x("var_pct": 0.0, "motivo_sin_pct": null, "unidad": "Gs./día", "metodo": "observado", )x"
            R"x("fuente": "contabilidad.estado_resultados"}})x");
  // A margin has `dif_pp` in place of a relative change, and no `por_dia`, even though the periods
  // differ in length.
  EXPECT_EQ(valor_a_json(de(r->respuesta, "margen_bruto_pct")),
            R"({"a": 75.0, "b": 75.0, "dif": 0.0, "var_pct": null, )"
            R"("motivo_sin_pct": "un margen se compara en puntos porcentuales, no en %", "unidad": "%", )"
            R"("metodo": "observado", "fuente": "contabilidad.estado_resultados", "dif_pp": 0.0})");
  // `si_texto()` gives a pointer to the string, so `[0]` is the whole text and not its first
  // character.
  EXPECT_EQ(de(de(r->respuesta, "margen_bruto_real_pct"), "motivo_sin_pct").si_texto()[0],
            "sin datos en el período de comparación");
  EXPECT_EQ(valor_a_json(de(r->respuesta, "cobertura_real")),
            R"({"a": {"con_dos_conteos": 0, "sin_dos_conteos": 12}, "b": {"con_dos_conteos": 12, "sin_dos_conteos": 0}})");
  EXPECT_EQ(valor_a_json(de(r->respuesta, "costo_real_no_mide")), "\"no mide A\"");
  const std::string propinas = valor_a_json(de(r->respuesta, "propinas_no_son_ingreso"));
  EXPECT_EQ(propinas.find("por_dia"), std::string::npos) << propinas;
  EXPECT_EQ(valor_a_json(de(r->respuesta, "impuestos")), "\"los impuestos no están en el sistema\"");
}

TEST(CompararEstados, CorteSinRealEnAmbosYVentasEnCero) {
  ParametrosComparacion p = marzo_contra_febrero();
  p.b.dias = 31;
  p.largo_distinto = false;
  Dict a = estado(100000, true, 12, 0), b = estado(0, false, 3, 9);
  a.push_back({"opex_total", ValorRespuesta::nulo()});  // the last entry counts
  auto r = comparar_estados(a, b, puro::tiempo::Fecha{2026, 3, 1}, p);
  ASSERT_TRUE(r) << r.error().mensaje;
  EXPECT_EQ(r->lineas[1].etiqueta, "\u2212 Reintegros (desde el 01/03/2026)");
  EXPECT_EQ(r->lineas[0].variacion.motivo_sin_pct, "sin ventas en el período de comparación");
  EXPECT_FALSE(r->lineas[0].variacion.por_dia);
  // A is fully covered (12 of 12), so the reason names B alone, with 3 of 3 + 9 ingredients.
  EXPECT_EQ(r->lineas[5].variacion.motivo_sin_pct,
            "B: costo real parcial: 3 de 12 ingredientes con dos conteos -- falta cubrir el resto para que la "
            "utilidad y el margen reales no mezclen un costo parcial con ventas totales");
  // Without operating expenses the tenth line is the real gross profit.
  EXPECT_EQ(py::numero_a_texto(*r->lineas[9].variacion.a), "66667");

  auto ambos = comparar_estados(estado(1, false, 0, 12), estado(1, false, 0, 12), std::nullopt, p);
  ASSERT_TRUE(ambos);
  // Both periods lack the real cost, so the two reasons are joined by "; ", A first. `substr(1)`
  // drops the leading "A".
  EXPECT_EQ(ambos->lineas[6].variacion.motivo_sin_pct, kSinConteosA + "; B" + kSinConteosA.substr(1));
}

// Over the database: both statements, then the cut-off date.
class Ganancia : public ::testing::Test {
 protected:
  Ganancia() {
    // The lambda reads `falla` and `corte` when it is called, so a test can change them after
    // construction. A set `falla` wins over the date.
    contabilidad::costos::usar_lector_de_corte(
        [this](const std::filesystem::path&) -> puro::Resultado<std::optional<Fecha>, std::string> {
          if (falla) return puro::falla(*falla);
          return corte;
        });
  }
  // The installed reader holds `this`; resetting it keeps later tests from calling into a
  // destroyed fixture.
  ~Ganancia() override { contabilidad::costos::usar_lector_de_corte({}); }

  puro::tiempo::HoraFijaDelHilo hora{precalculo::apoyo::kJulio};
  precalculo::apoyo::BaseResumida b;
  std::optional<Fecha> corte = Fecha{2024, 5, 20};
  std::optional<std::string> falla;
};

TEST_F(Ganancia, ComparaLosEstadosDeLaBase) {
  b.linea(b.venta("2024-06-10 15:00:00", 45000), 1, 1000, "unidad", 45000, 1000000);
  b.linea(b.venta("2024-05-10 15:00:00", 30000), 2, 1000, "unidad", 30000, 500000);
  // The comparison period takes June's 30 days from 1 May, so it ends on 30 May, as checked below.
  auto p = armar_periodos({2024, 6, 1}, {2024, 6, 30}, "mes", "espejo", std::nullopt, std::nullopt);
  ASSERT_TRUE(p);
  auto r = ganancia_comparada(b.ruta(), *p);
  ASSERT_TRUE(r) << r.error().mensaje;
  const auto& filas = *de(*r, "filas").si_lista();
  ASSERT_EQ(filas.size(), 10u);
  EXPECT_EQ(valor_a_json(de(filas[0], "a")), "45000");
  EXPECT_EQ(valor_a_json(de(filas[0], "b")), "30000");
  // The cost of 1000000 given to `b.linea` comes back as 10000.0: it is stored in hundredths.
  EXPECT_EQ(valor_a_json(de(filas[3], "a")), "10000.0");
  EXPECT_EQ(valor_a_json(de(filas[1], "etiqueta")), "\"\u2212 Reintegros (desde el 20/05/2024)\"");
  // Falls back to an empty text so that a missing reason fails the expectations instead of
  // dereferencing null. `rfind(..., 0) == 0` means "starts with".
  const std::string motivo = de(filas[5], "motivo_sin_pct").si_texto() ? *de(filas[5], "motivo_sin_pct").si_texto() : "";
  EXPECT_EQ(motivo.rfind("A: sin dos conteos aprobados", 0), 0u) << motivo;
  EXPECT_NE(motivo.find("; B: sin dos conteos aprobados"), std::string::npos) << motivo;
  EXPECT_EQ(valor_a_json(de(de(*r, "periodos"), "b")), R"({"desde": "01/05/2024", "hasta": "30/05/2024", "dias": 30})");

  // The same call that just succeeded now fails, and the reader's message must arrive unchanged.
  falla = "kelp.db: disk I/O error";
  auto sin_corte = ganancia_comparada(b.ruta(), *p);
  ASSERT_FALSE(sin_corte);
  EXPECT_EQ(sin_corte.error().clase, nucleo::ErrorNegocio::Clase::Interno);
  EXPECT_EQ(sin_corte.error().mensaje, "kelp.db: disk I/O error");
}

}  // namespace
}  // namespace caja::comparacion
