/*
 * Runs both stock metrics against a small database under a fixed clock and compares the answers as
 * JSON text, so field order, row order and number format are all checked. Each test adds
 * ingredients, counts, movements or summary rows through the shared fixture, then queries by path.
 * Many rows are decoys with large amounts that would visibly change the result if a filter let
 * them in. Ingredient ids follow the order of insertion and appear in the expected text, so adding
 * an ingredient earlier in a test shifts them.
 */
#include "caja/informes/inventario.h"

#include <gtest/gtest.h>

#include <string>

#include "caja/informes/apoyo_ingredientes.h"

namespace caja::informes {
namespace {

using apoyo::de;
using nucleo::ErrorNegocio;
using puro::tiempo::Fecha;

// The clock is declared before the database, so it is already fixed while the database is built
// and is released after it.
class Inventario : public ::testing::Test {
 protected:
  puro::tiempo::HoraFijaDelHilo hora = apoyo::mediodia();
  apoyo::BaseDeIngredientes b;
  // The period's first and last instants (today is 15 March 2025, UTC-3).
  static constexpr const char* kInicio = "2025-02-14 03:00:00";
  // The end is exclusive: a row stamped exactly kFin is outside the period, while one stamped
  // kInicio is inside.
  static constexpr const char* kFin = "2025-03-16 03:00:00";
};

// The id of a movement as the SQL value of conteos_linea.id_movimiento.
std::string id(int64_t n) { return std::to_string(n); }

// Covers which lines add to the deviation, which count only as excluidas and which count nowhere,
// with sessions placed on both edges of the period.
TEST_F(Inventario, DesviosDeConteoSumanLoQueAjustaronLasLineasAprobadasYAplicadas) {
  const int64_t harina = b.ingrediente("Harina", "kg"), huevos = b.ingrediente("Huevos", "unidad"),
                sal = b.ingrediente("Sal", "g"), azucar = b.ingrediente("Azucar", "kg"),
                yerba = b.ingrediente("Yerba", "kg");
  // The expected JSON has literal ids, so a change in numbering stops the test here with a clear
  // reason.
  ASSERT_EQ(harina, 1);
  ASSERT_EQ(sal, 3);
  const int64_t aprobado = b.conteo("aprobada", "2025-03-10 15:00:00");
  // Observed 750000 against a stock of 1000000: the adjustment of -250000 is -0.25 kg.
  b.linea_de_conteo(aprobado, harina, "750000", "1000000", id(b.movimiento(harina, "ajuste", -250000, "2025-03-10 15:00:00")));
  b.linea_de_conteo(aprobado, huevos, "13000", "10000", id(b.movimiento(huevos, "ajuste", 3000, "2025-03-10 15:00:00")));
  // Adds to conteos but leaves the deviation at 0.
  b.linea_de_conteo(aprobado, sal, "500", "500");       // applied without an adjustment
  // The one line that makes excluidas 1.
  b.linea_de_conteo(aprobado, azucar, "100", "NULL");   // displaced before it was applied
  // Without an observed quantity it is neither a deviation nor an exclusion.
  b.linea_de_conteo(aprobado, yerba, "NULL", "NULL");   // never observed
  // Reviewed at the period's first instant, opened long before; its line
  // points to a movement that is gone.
  const int64_t al_empezar = b.conteo("aprobada", kInicio, "2025-01-05 12:00:00");
  // Foreign keys are turned off so that the line can name movement 999, which does not exist. The
  // LEFT JOIN must keep it, which brings Sal to 2 conteos.
  b.sql("PRAGMA foreign_keys = OFF; INSERT INTO conteos_linea (id_sesion, id_ingrediente, cantidad_observada_base, "
        "stock_al_aplicar_base, id_movimiento) VALUES (" + id(al_empezar) + ", " + id(sal) + ", 1, 1, 999)");
  // Opened in the period, reviewed at its end: outside.
  const int64_t al_terminar = b.conteo("aprobada", kFin, "2025-03-10 12:00:00");
  // Were the end inclusive, Huevos would gain 1000 units.
  b.linea_de_conteo(al_terminar, huevos, "1", "1", id(b.movimiento(huevos, "ajuste", 1000000, "2025-03-16 03:00:00")));
  // Were the end inclusive, excluidas would be 2.
  b.linea_de_conteo(al_terminar, azucar, "1", "NULL");
  // Counts that were not approved count nowhere, not even as excluidas.
  for (const char* estado : {"en_curso", "pendiente_revision", "rechazada", "desplazada"}) {
    // Each state gets an applied line and a displaced one, to test the state filter of both
    // statements.
    const int64_t s = b.conteo(estado, "2025-03-11 15:00:00");
    b.linea_de_conteo(s, harina, "1", "1", id(b.movimiento(harina, "ajuste", -1000000, "2025-03-11 15:00:00")));
    b.linea_de_conteo(s, azucar, "1", "NULL");
  }

  // With no dates given, the period is the default one that runs from kInicio to kFin.
  const auto r = desvios_de_conteo(b.ruta(), {});
  EXPECT_EQ(de(r), R"x([{"id_ingrediente": 2, "ingrediente": "Huevos", "unidad": "unidad", "conteos": 1, )x"
                   R"x("desvio_aplicado": 3.0}, {"id_ingrediente": 1, "ingrediente": "Harina", "unidad": "kg", )x"
                   R"x("conteos": 1, "desvio_aplicado": -0.25}, {"id_ingrediente": 3, "ingrediente": "Sal", "unidad": )x"
                   R"x("g", "conteos": 2, "desvio_aplicado": 0.0}])x");
  EXPECT_EQ(de(r, "excluidas"), "1");
  EXPECT_EQ(de(r, "nombre"),
            R"x("desvío de conteo por ingrediente (lo que los conteos aprobados corrigieron sobre el stock teórico)")x");
  EXPECT_EQ(de(r, "no_mide"), R"x("la causa del desvío (D21: informa, no acusa), ni los ingredientes que nadie contó")x");
  EXPECT_EQ(de(r, "motivo_exclusion"),
            R"x("observaciones aprobadas que no se reconciliaron porque otra posterior las desplazó (D67): el mismo )x"
            R"x(déficit no se cobra dos veces")x");

  // One session was opened on 5 January but reviewed in February, so an empty answer here shows
  // that the review time decides.
  const auto vacio = desvios_de_conteo(b.ruta(), {{}, Fecha{2025, 1, 1}, Fecha{2025, 1, 31}});
  EXPECT_EQ(de(vacio), "[]");
  EXPECT_EQ(de(vacio, "excluidas"), "0");
}

// Names go in reverse alphabetical order, so sorting by id would put Carne before Arroz, and so
// would sorting by signed value; only size and then name gives the expected order.
TEST_F(Inventario, DesviosDelMismoTamanoVanPorNombre) {
  const int64_t s = b.conteo("aprobada", "2025-03-10 15:00:00");
  for (const auto& [nombre, base] : {std::pair{"Carne", 500000}, {"Batata", 200000}, {"Arroz", -500000}}) {
    const int64_t i = b.ingrediente(nombre);
    b.linea_de_conteo(s, i, "1", "1", id(b.movimiento(i, "ajuste", base, "2025-03-10 15:00:00")));
  }
  EXPECT_EQ(de(desvios_de_conteo(b.ruta(), {})),
            R"x([{"id_ingrediente": 3, "ingrediente": "Arroz", "unidad": "kg", "conteos": 1, "desvio_aplicado": -0.5}, )x"
            R"x({"id_ingrediente": 1, "ingrediente": "Carne", "unidad": "kg", "conteos": 1, "desvio_aplicado": 0.5}, )x"
            R"x({"id_ingrediente": 2, "ingrediente": "Batata", "unidad": "kg", "conteos": 1, )x"
            R"x("desvio_aplicado": 0.2}])x");
}

// No day is summarised here, so every figure comes from the movements themselves.
TEST_F(Inventario, UsoTeoricoEnVivoNetoDeDevolucionesPorDiaLocal) {
  const int64_t harina = b.ingrediente("Harina", "kg"), huevos = b.ingrediente("Huevos", "unidad"),
                sal = b.ingrediente("Sal", "g"), aceite = b.ingrediente("Aceite", "litro"),
                leche = b.ingrediente("Leche", "ml");
  ASSERT_EQ(leche, 5);
  b.movimiento(harina, "venta", -300000, "2025-03-10 15:00:00");
  // 300000 + 500000 is 800000 over two days: 0.8 kg in total and 0.4 a day.
  b.movimiento(harina, "venta", -500000, "2025-03-11 15:00:00");
  // Waste and purchases inside the period must not alter the use.
  b.movimiento(harina, "merma", -999999, "2025-03-11 15:00:00");
  b.movimiento(harina, "compra", 999999, "2025-03-11 15:00:00");
  // One second before kInicio.
  b.movimiento(harina, "venta", -999999, "2025-02-14 02:59:59");  // before the period
  b.movimiento(harina, "venta", -999999, kFin);                     // after it
  for (const char* dia : {"2025-03-10 15:00:00", "2025-03-11 15:00:00", "2025-03-12 15:00:00"})
    b.movimiento(huevos, "venta", -1000, dia);
  // The net is 2000, and the return falls on a day that already had a sale, so the days stay at 3
  // and the average is 667 base units.
  b.movimiento(huevos, "devolucion", 1000, "2025-03-12 16:00:00");
  b.movimiento(sal, "venta", -2, "2025-03-10 15:00:00");
  // 5 base units over 2 days is 2.5, which rounds to 3 and shows as 0.003.
  b.movimiento(sal, "venta", -3, "2025-03-11 15:00:00");
  b.movimiento(aceite, "venta", -1000, "2025-03-10 15:00:00");  // given back whole
  b.movimiento(aceite, "devolucion", 1000, "2025-03-10 16:00:00");
  // 01:30 UTC on the 13th is 22:30 of the 12th in Paraguay: one day.
  b.movimiento(leche, "venta", -100, "2025-03-12 15:00:00");
  b.movimiento(leche, "venta", -100, "2025-03-13 01:30:00");

  const auto r = uso_teorico_por_ingrediente(b.ruta(), {});
  EXPECT_EQ(de(r), R"x([{"id_ingrediente": 2, "ingrediente": "Huevos", "unidad": "unidad", "uso_total": 2.0, )x"
                   R"x("dias_con_uso": 3, "uso_por_dia_con_uso": 0.667}, {"id_ingrediente": 1, "ingrediente": )x"
                   R"x("Harina", "unidad": "kg", "uso_total": 0.8, "dias_con_uso": 2, "uso_por_dia_con_uso": 0.4}, )x"
                   R"x({"id_ingrediente": 5, "ingrediente": "Leche", "unidad": "ml", "uso_total": 0.2, )x"
                   R"x("dias_con_uso": 1, "uso_por_dia_con_uso": 0.2}, {"id_ingrediente": 3, "ingrediente": "Sal", )x"
                   R"x("unidad": "g", "uso_total": 0.005, "dias_con_uso": 2, "uso_por_dia_con_uso": 0.003}])x");
  EXPECT_EQ(de(r, "excluidas"), "0");
  EXPECT_EQ(de(r, "motivo_exclusion"), R"x("ninguna: cada movimiento de venta nace con cantidad y fecha")x");
  EXPECT_EQ(de(r, "no_mide"),
            R"x("el consumo real: eso lo da el conteo (D66). Es lo que las recetas dicen que salió al mandar a )x"
            R"x(cocina, neto de lo que una cancelación devolvió")x");
}

// February is a past month: its summarised days come from resumen_dia_mov,
// whatever the movements of those days say.
TEST_F(Inventario, UsoTeoricoDeLosDiasResumidosYDelRestoEnVivo) {
  const int64_t zapallo = b.ingrediente("Zapallo", "unidad"), cebolla = b.ingrediente("Cebolla", "unidad"),
                harina = b.ingrediente("Harina", "kg"), borrado = b.ingrediente("Borrado", "kg");
  // If this movement were read as well as its day's summary, Harina would not come to exactly 0.4.
  b.movimiento(harina, "venta", -777, "2025-02-20 15:00:00");  // under the summary of its day
  // The 22nd has no summary, so this one is read live although its month is past.
  b.movimiento(harina, "venta", -100000, "2025-02-22 15:00:00");
  b.movimiento(cebolla, "venta", -2000, "2025-03-10 15:00:00");
  b.dia_resumido("2025-02-20");
  b.dia_resumido("2025-02-21");
  // Harina nets 400000 - 100000 from the summaries plus 100000 live, 400000 in all. Its days are
  // the 20th, the 21st (a return only) and the 22nd, so the average is 133333. Zapallo's 'compra'
  // row must add neither use nor a day.
  b.sql("INSERT INTO resumen_dia_mov VALUES ('2025-02-20', " + id(harina) + ", 'venta', 2, -400000), ('2025-02-21', " +
        id(harina) + ", 'devolucion', 1, 100000), ('2025-02-21', " + id(zapallo) + ", 'venta', 1, -2000), "
        "('2025-02-20', " + id(zapallo) + ", 'compra', 1, 5000), ('2025-02-20', " + id(borrado) +
        ", 'venta', 1, -1000)");
  // The summary row now has no ingredient to name it and has to be skipped without an error.
  b.sql("DELETE FROM ingredientes WHERE id = " + id(borrado));  // its summary stays

  // Zapallo, summarised, is met before Cebolla, live: the name decides.
  EXPECT_EQ(de(uso_teorico_por_ingrediente(b.ruta(), {})),
            R"x([{"id_ingrediente": 2, "ingrediente": "Cebolla", "unidad": "unidad", "uso_total": 2.0, )x"
            R"x("dias_con_uso": 1, "uso_por_dia_con_uso": 2.0}, {"id_ingrediente": 1, "ingrediente": "Zapallo", )x"
            R"x("unidad": "unidad", "uso_total": 2.0, "dias_con_uso": 1, "uso_por_dia_con_uso": 2.0}, )x"
            R"x({"id_ingrediente": 3, "ingrediente": "Harina", "unidad": "kg", "uso_total": 0.4, "dias_con_uso": 3, )x"
            R"x("uso_por_dia_con_uso": 0.133333}])x");

  // A summary row that counts nothing adds no day: use without days cannot
  // be spread over them.
  b.sql("INSERT INTO resumen_dia_mov VALUES ('2025-02-20', " + id(cebolla) + ", 'venta', 0, -5000)");
  // Cebolla has 5000 of use and no days, and that fails the whole metric, although Harina has good
  // data for the same day.
  EXPECT_EQ(de(uso_teorico_por_ingrediente(b.ruta(), {{}, Fecha{2025, 2, 20}, Fecha{2025, 2, 20}})),
            "Interno(\"ZeroDivisionError: Fraction(5000, 0)\")");
}

// Dates are compared as text in the statement, so "2025-03-10 mediodía" falls within the period
// and fails only when its local day is worked out.
TEST_F(Inventario, UsoTeoricoConUnaFechaIlegibleFallaEntero) {
  const int64_t harina = b.ingrediente("Harina", "kg");
  b.movimiento(harina, "venta", -1000, "2025-03-10 15:00:00");
  b.movimiento(harina, "venta", -1000, "2025-03-10 mediodía");
  const auto r = uso_teorico_por_ingrediente(b.ruta(), {});
  // Stops the test here if there is no error, since the next line reads it.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().clase, ErrorNegocio::Clase::Valor) << r.error();
}

}  // namespace
}  // namespace caja::informes
