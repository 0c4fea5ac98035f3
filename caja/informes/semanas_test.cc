/*
 * Tests the choice of the week first, then both weekly metrics over one set of sales. The
 * fixture's dates put sales on both sides of a week's edge, a month's end and the border between
 * summarised and live days. The expected JSON fixes row order and rounding as well as the sums.
 */
#include "caja/informes/semanas.h"

#include <gtest/gtest.h>

#include <string>

#include "caja/informes/apoyo_pruebas.h"

namespace caja::informes {
namespace {

using apoyo::de;
using apoyo::igual_con_y_sin_resumen;
using L = apoyo::BaseDeInformes::LineaVendida;
using nucleo::ErrorNegocio;
using puro::tiempo::Fecha;

// The first two cases lie one second apart around local midnight, which is 03:00 UTC in March
// 2025. In June 2024 it is 04:00 UTC, so a fixed offset would fail the winter case.
TEST(LunesDeLaSemana, EnHoraDeAsuncion) {
  const struct {
    const char* texto;
    Fecha lunes;
  } casos[] = {
      {"2025-03-10 03:00:00", {2025, 3, 10}},  // Monday 00:00 in Asunción
      {"2025-03-10 02:59:59", {2025, 3, 3}},   // still Sunday
      {"2025-03-17 02:59:59", {2025, 3, 10}},
      {"2025-03-01 15:00:00", {2025, 2, 24}},  // across the month's end
      {"2024-06-10 03:30:00", {2024, 6, 3}},   // winter, UTC-4: Sunday 23:30
      {"2025-03-10T03:00:00+00:00", {2025, 3, 10}},
  };
  for (const auto& c : casos) {
    const auto r = lunes_de_la_semana(c.texto);
    ASSERT_TRUE(r) << c.texto << ": " << r.error();
    EXPECT_EQ(*r, c.lunes) << c.texto;
  }
  // A time stamp without seconds is refused, not completed, while the ISO form with an offset
  // above is accepted.
  EXPECT_EQ(lunes_de_la_semana("2025-03-10 15:00").error(),
            ErrorNegocio::Valor("time data '2025-03-10 15:00' does not match format '%Y-%m-%d %H:%M:%S'"));
  EXPECT_EQ(apoyo::js(nucleo::ValorRespuesta::dict(*fila_de_semana({2025, 2, 24}))),
            R"({"semana_desde": "24/02/2025", "semana_hasta": "02/03/2025"})");
}

// 17 and 24 February and 10 March 2025 are Mondays. February is summarised,
// March live.
class Semanas : public ::testing::Test {
 protected:
  puro::tiempo::HoraFijaDelHilo hora = apoyo::mediodia();
  apoyo::BaseDeInformes b;
  int64_t plato = b.plato("Milanesa", 0);

  Semanas() {
    // This sale falls before the default period, which starts on 14 February, so its 3000 and its
    // cost must not show up there.
    b.venta_en_turno("2025-02-12 15:00:00", 3000, 0, {{plato, 1000, 3000, "999"}});
    b.venta_en_turno("2025-02-19 15:00:00", 10000, 0, {{plato, 1000, 10000, "250"}});    // Wednesday
    b.venta_en_turno("2025-02-23 23:00:00", 5000, 0, {{plato, 1000, 5000, "12345"}});    // Sunday 20:00
    // By its UTC date this is a Monday, but it counts for the week of the 17th: 10000 + 5000 +
    // 2500 = 17500.
    b.venta_en_turno("2025-02-24 01:30:00", 2500, 0, {{plato, 1000, 2500, "5"}});        // Sunday 22:30
    // A sale of 0 with a line cost of 0 checks that a week exists because something was sold, not
    // because of its amount.
    b.venta_en_turno("2025-02-25 15:00:00", 0, 0, {{plato, 1000, 0, "0"}});              // Tuesday
    b.venta_en_turno("2025-03-02 15:00:00", 7000, 0, {{plato, 1000, 7000, "150"}});      // Sunday
    // Two lines in one sale: cobros counts 1, while the cost adds both, 1.00 + 0.01 = 1.01.
    b.venta_en_turno("2025-03-12 15:00:00", 1234, 0, {{plato, 1000, 600, "100"}, {plato, 1000, 634, "1"}});
    // The cancelled sale would add 1000 to the week of 24 February if the state were not filtered.
    b.venta("2025-02-26 15:00:00", 1000, "cancelada");
  }
};

TEST_F(Semanas, VentasDeLunesADomingo) {
  // Wednesday to Tuesday: two weeks, each named whole.
  EXPECT_EQ(igual_con_y_sin_resumen(b, ventas_semanal, {{}, Fecha{2025, 2, 19}, Fecha{2025, 2, 25}}),
            R"([{"semana_desde": "17/02/2025", "semana_hasta": "23/02/2025", "cobros": 3, "vendido": 17500.0}, )"
            R"({"semana_desde": "24/02/2025", "semana_hasta": "02/03/2025", "cobros": 1, "vendido": 0.0}])");
}

TEST_F(Semanas, UnaSemanaQueCruzaElMesYLasSemanasSinVentas) {
  // Summarised February days and live March days in one week.
  EXPECT_EQ(igual_con_y_sin_resumen(b, ventas_semanal, {{}, Fecha{2025, 2, 24}, Fecha{2025, 3, 2}}),
            R"([{"semana_desde": "24/02/2025", "semana_hasta": "02/03/2025", "cobros": 2, "vendido": 7000.0}])");
  // From 14 February: the week of 10 February and that of 3 March have no
  // sale, so no row.
  const auto r = ventas_semanal(b.ruta(), {});
  EXPECT_EQ(de(r), R"([{"semana_desde": "17/02/2025", "semana_hasta": "23/02/2025", "cobros": 3, "vendido": 17500.0}, )"
                   R"({"semana_desde": "24/02/2025", "semana_hasta": "02/03/2025", "cobros": 2, "vendido": 7000.0}, )"
                   R"({"semana_desde": "10/03/2025", "semana_hasta": "16/03/2025", "cobros": 1, "vendido": 1234.0}])");
  EXPECT_EQ(de(r, "nombre"), R"x("ventas por semana (lunes a domingo, hora de Asunción)")x");
  EXPECT_EQ(de(r, "motivo_exclusion"), R"("ninguna: cada venta nace con fecha_venta")");
  // A period without sales is an empty list, not an error.
  EXPECT_EQ(de(ventas_semanal(b.ruta(), {{}, Fecha{2025, 1, 1}, Fecha{2025, 1, 31}})), "[]");
}

// Costs are given in hundredths: 250 + 12345 + 5 = 12600 makes 126.0 for the first week, and 0 +
// 150 makes 1.5 for the second.
TEST_F(Semanas, CostoTeorico) {
  EXPECT_EQ(igual_con_y_sin_resumen(b, costo_semanal),
            R"([{"semana_desde": "17/02/2025", "semana_hasta": "23/02/2025", "costo_teorico": 126.0}, )"
            R"({"semana_desde": "24/02/2025", "semana_hasta": "02/03/2025", "costo_teorico": 1.5}, )"
            R"({"semana_desde": "10/03/2025", "semana_hasta": "16/03/2025", "costo_teorico": 1.01}])");
  // A week whose only line cost nothing still has its row.
  EXPECT_EQ(de(costo_semanal(b.ruta(), {{}, Fecha{2025, 2, 25}, Fecha{2025, 2, 25}})),
            R"([{"semana_desde": "24/02/2025", "semana_hasta": "02/03/2025", "costo_teorico": 0.0}])");
  EXPECT_EQ(de(costo_semanal(b.ruta(), {}), "no_mide"),
            R"x("costo REAL (con conteos): depende de qué conteos cayeron en cada semana, sin ventana propia por )x"
            R"x(semana (contrato §5)")x");
}

TEST_F(Semanas, DatosQueDetienenLaMetrica) {
  b.sql("PRAGMA ignore_check_constraints = ON; INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, "
        "vendido_por, precio_cobrado, costo_total_linea, importe) SELECT max(id), " + std::to_string(plato) +
        ", 1000, 'unidad', 0, 'mucho', 0 FROM ventas WHERE estado = 'pagada'");
  EXPECT_EQ(de(costo_semanal(b.ruta(), {})), R"(Interno("TypeError: costo_total_linea es None"))");
  // The sales metric does not read the sale lines, so the bad cost leaves it working.
  EXPECT_EQ(de(ventas_semanal(b.ruta(), {})).substr(0, 2), "[{");

  // As text this stamp still falls inside the period, so the row is selected and its parsing
  // fails.
  b.venta("2025-03-13 15:00", 1000);
  EXPECT_EQ(de(ventas_semanal(b.ruta(), {})),
            R"(Valor("time data '2025-03-13 15:00' does not match format '%Y-%m-%d %H:%M:%S'"))");
  // The bad sale is still stored, yet the error is about the period: that check comes before any
  // row is read.
  EXPECT_EQ(de(ventas_semanal(b.ruta(), {368, {}, {}})), R"(Valor("el período no puede superar 366 días"))");
}

}  // namespace
}  // namespace caja::informes
