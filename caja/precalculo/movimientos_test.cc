/*
 * Checks that movement totals join month summaries, day summaries and live rows without counting a
 * day twice. The fixture plants all three sources with different figures for the same days, so
 * each total tells where it was read. Most tests pass a reader to leer, which runs it on a new
 * session and turns its totals into text through ver; others hold their session to trace its
 * statements or to look at the consumption lists and the ranges left to read live.
 */
#include "caja/precalculo/movimientos.h"

#include <gtest/gtest.h>

#include <string>

#include "caja/precalculo/apoyo_pruebas.h"

namespace caja::precalculo {
namespace {

using apoyo::BaseResumida;
using apoyo::medianoche;

// The map is ordered by ingredient and then by kind, so the text does not depend on the order in
// which the sources were added.
std::string ver(const TotalesMovimientos& t) {
  std::string fuera;
  for (const auto& [clave, base] : t)
    fuera += (fuera.empty() ? "" : "; ") + std::to_string(clave.first) + " " + clave.second + " " + std::to_string(base);
  return fuera;
}

class MovimientosResumidos : public ::testing::Test {
 protected:
  // May 2024 is UTC-4 in Paraguay: 10:00 local on the 3rd is 14:00 UTC.
  MovimientosResumidos() {
    b.movimiento(1, "compra", 100, "2024-05-03 14:00:00");  // the first instant: excluded
    b.movimiento(1, "compra", 10, "2024-05-03 14:00:01");
    b.movimiento(1, "ajuste", 7, "2024-05-03 20:00:00");
    b.movimiento(1, "venta", -30, "2024-05-10 12:00:00");  // under its day's summary
    b.movimiento(1, "merma", 5, "2024-05-10 12:00:00");
    b.movimiento(1, "venta", -40, "2024-05-12 12:00:00");  // a day without summary
    b.movimiento(2, "devolucion", 2, "2024-05-20 10:00:00");
    b.movimiento(1, "compra", 1, "2024-05-20 22:00:00");  // 18:00 local: included
    b.movimiento(1, "compra", 1000, "2024-05-20 22:00:01");
    b.movimiento(1, "compra", 7, "2024-05-21 02:30:00");  // 22:30 local on the 20th
    b.movimiento(1, "compra", 10000, "2024-05-21 02:30:01");
    b.movimiento(1, "compra", 50, "2024-04-10 12:00:00");  // under April's summary
    // Both ends are included, which leaves the 12th as the one day between the 4th and the 19th
    // that must be read live.
    b.dias("2024-05-04", "2024-05-11");
    b.dias("2024-05-13", "2024-05-19");
    b.mes("2024-04");
    // These differ from the live rows on purpose: the 10th has -300 here against -30 live, and
    // April 999 against 50.
    b.sql("INSERT INTO resumen_dia_mov VALUES ('2024-05-10', 1, 'venta', 1, -300), ('2024-05-15', 3, 'compra', 2, "
          "5000);"
          "INSERT INTO resumen_mes_mov VALUES ('2024-04', 1, 'compra', 3, 999)");
  }
  template <class F>
  std::string leer(F&& f) {
    // A new session per call sees the rows planted up to then. EXPECT_TRUE is used because
    // ASSERT_TRUE cannot return from a function that gives back a string.
    auto s = b.sesion();
    auto r = f(s);
    EXPECT_TRUE(r) << r.error();
    return r ? ver(*r) : "";
  }
  puro::tiempo::HoraFijaDelHilo hora{apoyo::kJulio};
  BaseResumida b;
};

TEST_F(MovimientosResumidos, EntreDosInstantesConLosDiasEnterosDeLosResumenes) {
  // Purchases: 10 live on the 3rd plus 1 live on the 20th. Sales: -300 from the summary of the
  // 10th plus -40 live on the 12th.
  EXPECT_EQ(leer([](auto& s) { return movimientos_entre_instantes(s, "2024-05-03 14:00:00", "2024-05-20 22:00:00"); }),
            "1 compra 11; 1 venta -340; 2 devolucion 2; 3 compra 5000");
  // 22:30 local is already the 21st in UTC, and still the 20th's last part.
  EXPECT_EQ(leer([](auto& s) { return movimientos_entre_instantes(s, "2024-05-03 14:00:00", "2024-05-21 02:30:00"); }),
            "1 compra 1018; 1 venta -340; 2 devolucion 2; 3 compra 5000");
}

TEST_F(MovimientosResumidos, EnUnDiaOEnDosSeguidosTodoEnVivoDeUnaVez) {
  auto s = b.sesion();
  apoyo::Traza traza(s);
  auto r = movimientos_entre_instantes(s, "2024-05-03 14:00:00", "2024-05-03 14:00:00");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->empty());
  // Equal instants return before any statement, so not even a read transaction is opened.
  EXPECT_TRUE(traza.sentencias.empty());

  // The second end is 16:00 local on the 4th. That day has a summary, but the range covers only
  // part of it, so it is read live in the same single query.
  for (const char* hasta : {"2024-05-03 23:00:00", "2024-05-04 20:00:00"}) {
    traza.sentencias.clear();
    r = movimientos_entre_instantes(s, "2024-05-03 14:00:00", hasta);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(ver(*r), "1 compra 10") << hasta;
    ASSERT_EQ(traza.sentencias.size(), 1u) << hasta;
    EXPECT_EQ(traza.sentencias[0],
              "SELECT id_ingrediente, tipo, SUM(cantidad_base) FROM movimientos_inventario WHERE fecha > ? AND fecha "
              "<= ? AND tipo IN (?, ?, ?) GROUP BY id_ingrediente, tipo");
  }
  // "luego" sorts after the digits of the first instant, so it passes the empty-range exit and
  // reaches the date reading that fails.
  const auto mal = movimientos_entre_instantes(s, "2024-05-03 14:00:00", "luego");
  ASSERT_FALSE(mal);
  EXPECT_EQ(mal.error().clase, nucleo::ErrorNegocio::Clase::Interno);
}

TEST_F(MovimientosResumidos, PorPeriodoConMesesDiasYVivo) {
  // Purchases: 999 for April, plus 100 and 10 live from the 3rd. The end is exclusive, so the 12th
  // is the last day counted.
  EXPECT_EQ(leer([](auto& s) { return movimientos_por_ingrediente(s, medianoche("2024-04-01"), medianoche("2024-05-13")); }),
            "1 compra 1109; 1 venta -340");
}

TEST_F(MovimientosResumidos, ConsumoDeVentaPorDiaResumido) {
  b.sql("INSERT INTO resumen_dia_mov VALUES ('2024-05-11', 1, 'devolucion', 1, 500), ('2024-05-11', 1, 'compra', 1, "
        "100), ('2024-05-11', 2, 'venta', 0, 0), ('2024-05-11', 1, 'venta', 2, -1500)");
  auto s = b.sesion();
  const auto r = movimientos_de_venta_por_dia(s, medianoche("2024-05-11"), medianoche("2024-05-13"));
  ASSERT_TRUE(r) << r.error();
  // Ingredient 1: -(500 - 1500) = 1000, with its purchase ignored and the day listed once although
  // two rows name it. Ingredient 2 has a count of 0, so it keeps an entry but no day.
  EXPECT_EQ(r->consumos, (std::vector<ConsumoDeVenta>{{1, 1000, {"2024-05-11"}}, {2, 0, {}}}));
  // The sale of the 12th is not in the consumption; its day comes back as a range for the caller.
  EXPECT_EQ(r->tramos, (std::vector<Tramo>{{medianoche("2024-05-12"), medianoche("2024-05-13")}}));

  // Ingredients come in the order of their first summarised day, then of
  // their id, whatever their ids say.
  b.sql("INSERT INTO resumen_dia_mov VALUES ('2024-05-10', 3, 'venta', 1, -200), ('2024-05-11', 3, 'devolucion', 1, "
        "50)");
  auto otra = b.sesion();  // the first one reads its own snapshot to its end
  const auto desde_el_10 = movimientos_de_venta_por_dia(otra, medianoche("2024-05-10"), medianoche("2024-05-12"));
  ASSERT_TRUE(desde_el_10) << desde_el_10.error();
  // Ingredient 1 adds 300 from the 10th to its 1000. Ingredient 3 gives 200 - 50 = 150 and
  // precedes 2, whose first day is the 11th.
  EXPECT_EQ(desde_el_10->consumos, (std::vector<ConsumoDeVenta>{{1, 1300, {"2024-05-10", "2024-05-11"}},
                                                                {3, 150, {"2024-05-10", "2024-05-11"}},
                                                                {2, 0, {}}}));
}

}  // namespace
}  // namespace caja::precalculo
