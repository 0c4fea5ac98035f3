/*
 * Checks the shift metrics and their two helpers, the batched shift lookup and the ordering by
 * opening date. The sales and profit tests share one set of sales, chosen so that each kind of
 * group appears: closed by another person, still open, without a shift and with an id that does
 * not exist. The performance test builds its own shifts and places events on the edges of their
 * windows. The last tests take the helpers alone and then the errors of the period and of the
 * database.
 */
#include "caja/informes/turnos.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "caja/informes/apoyo_pruebas.h"
#include "caja/precalculo/apoyo_pruebas.h"

namespace caja::informes {
namespace {

using apoyo::de;
using apoyo::igual_con_y_sin_resumen;
using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using puro::tiempo::Fecha;

std::string n(int64_t x) { return std::to_string(x); }

class MetricasDeTurno : public ::testing::Test {
 protected:
  // The clock comes first because members are built in order, and the users below need the
  // database that follows it.
  puro::tiempo::HoraFijaDelHilo hora = apoyo::mediodia();
  apoyo::BaseDeInformes b;
  int64_t ana = b.usuario("Ana", "cajero"), beto = b.usuario("Beto", "cajero"), carla = b.usuario("Carla", "cajero");
};

// February is summarised, March live.
class VentasPorTurno : public MetricasDeTurno {
 protected:
  int64_t milanesa = b.plato("Milanesa", 0), cerveza = b.plato("Cerveza", 0);
  // Closed by someone other than its opener.
  int64_t t1 = b.turno("cerrado", {{"fecha_apertura", "'2025-02-20 12:00:00'"}, {"fecha_cierre", "'2025-02-20 22:00:00'"},
                                   {"id_usuario", n(ana)}, {"id_usuario_cierra", n(beto)}});
  // Opened at the same time: one still open, one closed with no closer.
  int64_t t2 = b.turno("abierto", {{"fecha_apertura", "'2025-03-10 12:00:00'"}, {"id_usuario", n(carla)}});
  // It ties with t2 on the opening time, so the expected order of the two comes from their ids.
  // With no closer recorded, the cashier shown is the opener, Ana.
  int64_t t3 = b.turno("cerrado", {{"fecha_apertura", "'2025-03-10 12:00:00'"}, {"fecha_cierre", "'2025-03-10 20:00:00'"},
                                   {"id_usuario", n(ana)}});

  VentasPorTurno() {
    // The shift t1 has one sale in each month, so its total has to join both: 150000 + 2500 =
    // 152500 in two payments, with costs 6000000 + 33 that come out as 60000.33.
    b.venta_en_turno("2025-02-20 15:00:00", 150000, t1, {{milanesa, 1000, 150000, "6000000"}});
    b.venta_en_turno("2025-03-05 15:00:00", 2500, t1, {{cerveza, 1000, 2500, "33"}});
    // Two dishes in one sale: one payment, but two costs to add, 4000000 + 567890, shown as
    // 45678.9.
    b.venta_en_turno("2025-03-10 15:00:00", 120000, t2,
                     {{milanesa, 1000, 100000, "4000000"}, {cerveza, 1000, 20000, "567890"}});
    b.venta_en_turno("2025-03-10 16:00:00", 30000, t3, {{milanesa, 1000, 30000, "1000000"}});
    // With the two sales that follow, this makes the group without a shift: 8000 + 2000 + 1000 =
    // 11000 in three payments, at a cost of 100 + 0 + 50, shown as 1.5.
    b.venta_en_turno("2025-02-21 15:00:00", 8000, 0, {{cerveza, 1000, 8000, "100"}});
    b.venta_en_turno("2025-03-11 15:00:00", 2000, 0, {{cerveza, 1000, 2000, "0"}});
    // Shift 0 is no shift, live as once summarised.
    b.sql("UPDATE ventas SET id_turno_caja = 0 WHERE id = " +
          n(b.venta_en_turno("2025-02-22 15:00:00", 1000, 0, {{cerveza, 1000, 1000, "50"}})));
    b.venta_en_turno("2025-03-12 15:00:00", 5000, 999, {{cerveza, 1000, 5000, "250"}});  // no such shift
    // A cancelled sale must not appear in any group; its 70000 would stand out in every total.
    b.venta("2025-03-12 16:00:00", 70000, "cancelada");
  }
};

TEST_F(VentasPorTurno, LoCobradoDeCadaTurnoElMasNuevoPrimero) {
  // Shifts with an opening date come first, newest to oldest. Then come the two without one, "Sin
  // turno" ahead of 999, because they keep the id order they had before the sort.
  EXPECT_EQ(igual_con_y_sin_resumen(b, ventas_por_turno),
            R"([{"id_turno_caja": )" + n(t2) +
                R"(, "estado_turno": "abierto", "cajero": "Carla", "fecha_apertura": "2025-03-10 12:00:00", )"
                R"("fecha_cierre": null, "cobros": 1, "vendido": 120000.0}, {"id_turno_caja": )" + n(t3) +
                R"(, "estado_turno": "cerrado", "cajero": "Ana", "fecha_apertura": "2025-03-10 12:00:00", )"
                R"("fecha_cierre": "2025-03-10 20:00:00", "cobros": 1, "vendido": 30000.0}, {"id_turno_caja": )" +
                n(t1) + R"(, "estado_turno": "cerrado", "cajero": "Beto", "fecha_apertura": "2025-02-20 12:00:00", )"
                R"("fecha_cierre": "2025-02-20 22:00:00", "cobros": 2, "vendido": 152500.0}, )"
                R"({"id_turno_caja": null, "estado_turno": null, "cajero": "Sin turno", "fecha_apertura": null, )"
                R"("fecha_cierre": null, "cobros": 3, "vendido": 11000.0}, )"
                R"({"id_turno_caja": 999, "estado_turno": null, "cajero": null, "fecha_apertura": null, )"
                R"("fecha_cierre": null, "cobros": 1, "vendido": 5000.0}])");
  const auto r = ventas_por_turno(b.ruta(), {});
  EXPECT_EQ(de(r, "motivo_exclusion"),
            R"("ninguna: la venta sin turno queda en su propio grupo \"Sin turno\", no desaparece")");
  // Without sales in the period there are no rows at all, not even an empty "Sin turno".
  EXPECT_EQ(de(ventas_por_turno(b.ruta(), {{}, Fecha{2025, 1, 1}, Fecha{2025, 1, 31}})), "[]");
}

TEST_F(VentasPorTurno, GananciaDesdeLosMontosExactos) {
  // Each profit is the sale amount less the exact cost: 120000 - 45678.9 = 74321.1 for t2, and
  // 11000 - 1.5 = 10998.5 for the sales without a shift.
  EXPECT_EQ(igual_con_y_sin_resumen(b, ganancia_por_turno),
            R"([{"id_turno_caja": )" + n(t2) +
                R"(, "cajero": "Carla", "fecha_apertura": "2025-03-10 12:00:00", "vendido": 120000.0, )"
                R"("costo_teorico": 45678.9, "utilidad_bruta_teorica": 74321.1}, {"id_turno_caja": )" + n(t3) +
                R"(, "cajero": "Ana", "fecha_apertura": "2025-03-10 12:00:00", "vendido": 30000.0, )"
                R"("costo_teorico": 10000.0, "utilidad_bruta_teorica": 20000.0}, {"id_turno_caja": )" + n(t1) +
                R"(, "cajero": "Beto", "fecha_apertura": "2025-02-20 12:00:00", "vendido": 152500.0, )"
                R"("costo_teorico": 60000.33, "utilidad_bruta_teorica": 92499.67}, )"
                R"({"id_turno_caja": null, "cajero": "Sin turno", "fecha_apertura": null, "vendido": 11000.0, )"
                R"("costo_teorico": 1.5, "utilidad_bruta_teorica": 10998.5}, )"
                R"({"id_turno_caja": 999, "cajero": null, "fecha_apertura": null, "vendido": 5000.0, )"
                R"("costo_teorico": 2.5, "utilidad_bruta_teorica": 4997.5}])");
  EXPECT_EQ(de(ganancia_por_turno(b.ruta(), {}), "nombre"),
            R"x("utilidad bruta teórica por turno (D130: los conteos no se hacen por turno, sin columna real)")x");
}

TEST_F(MetricasDeTurno, RendimientoEnLaVentanaDeCadaTurno) {
  const auto cerrado = [&](const char* apertura, const char* cierre, int64_t abre, int64_t cierra, const char* real,
                           const char* sistema) {
    // The values are pieces of SQL, so the dates are quoted here and the amounts are passed as
    // bare numbers.
    std::vector<std::pair<std::string, std::string>> mas = {{"fecha_apertura", "'" + std::string(apertura) + "'"},
                                                            {"fecha_cierre", "'" + std::string(cierre) + "'"},
                                                            {"monto_cierre_real", real},
                                                            {"monto_cierre_sistema", sistema}};
    // A 0 leaves the column out of the insert, which is how a shift without an opener or closer is
    // made.
    if (abre) mas.emplace_back("id_usuario", n(abre));
    if (cierra) mas.emplace_back("id_usuario_cierra", n(cierra));
    return b.turno("cerrado", mas);
  };
  // Counted 500000 against 498000 expected gives +2000. It is closed by Beto, so the row names him
  // and not Ana, who opened it.
  const int64_t r1 = cerrado("2025-03-01 12:00:00", "2025-03-01 20:00:00", ana, beto, "500000", "498000");
  // Less was counted than expected, so the result is negative: 100000 - 100250 = -250. No closer
  // is given and Ana, the opener, is named.
  const int64_t r2 = cerrado("2025-03-02 12:00:00", "2025-03-02 13:00:00", ana, 0, "100000", "100250");
  // Still open, so its window runs to the period's end, and with no counted amount its
  // resultado_arqueo is null.
  const int64_t r3 = b.turno("abierto", {{"fecha_apertura", "'2025-03-14 12:00:00'"}, {"id_usuario", n(carla)}});
  // No opener, and a counted amount that is a real.
  const int64_t r4 = cerrado("2025-03-03 12:00:00", "2025-03-03 13:00:00", 0, 0, "1000", "1000");
  // With the check constraints ignored, the column accepts a real. The difference 0.125 must then
  // be rounded to 0.12, while the integer shifts keep their whole numbers.
  b.sql("PRAGMA ignore_check_constraints = ON; UPDATE turnos_caja SET monto_cierre_real = 1000.125 WHERE id = " +
        n(r4));
  cerrado("2025-02-01 12:00:00", "2025-02-01 20:00:00", ana, 0, "1", "1");  // before the period

  const int64_t s = b.sesion("1"), plato = b.plato("Sopa", 0);
  // Serves only as the line the apuros refer to. Its January date shows that they are counted by
  // their own date and not by that of the order.
  const int64_t linea = b.pedido_con_linea(s, "2025-01-10 15:00:00", plato);
  // The first two fall within r1. The third is at its closing second and stays out, which leaves
  // 2. The fourth falls in the open shift r3, and the fifth comes after the period's end, so r3
  // counts 1.
  for (const char* fecha : {"2025-03-01 13:00:00", "2025-03-01 19:59:59", "2025-03-01 20:00:00", "2025-03-15 10:00:00",
                            "2025-03-16 04:00:00"})
    b.sql("INSERT INTO apuros (id_detalle, estado, fecha_creacion) VALUES (" + n(linea) + ", 'cerrado', '" + fecha +
          "')");
  // Waits of 3 and 6 minutes average 4.5 for r1; the pending call below must not change that.
  b.llamado(s, "atendido", "2025-03-01 14:00:00", beto, "2025-03-01 14:03:00");
  b.llamado(s, "atendido", "2025-03-01 15:00:00", beto, "2025-03-01 15:06:00");
  b.llamado(s, "pendiente", "2025-03-01 16:00:00");

  const auto r = rendimiento_por_turno(b.ruta(), {});
  // Oldest opening first: r4 comes before r3 although it was inserted later, so the order cannot
  // come from the ids.
  EXPECT_EQ(de(r), R"([{"id_turno_caja": )" + n(r1) +
                       R"(, "cajero": "Beto", "estado": "cerrado", "fecha_apertura": "2025-03-01 12:00:00", )"
                       R"("apuros": 2, "llamado_atendido_promedio_min": 4.5, "resultado_arqueo": 2000}, )"
                       R"({"id_turno_caja": )" + n(r2) +
                       R"(, "cajero": "Ana", "estado": "cerrado", "fecha_apertura": "2025-03-02 12:00:00", )"
                       R"("apuros": 0, "llamado_atendido_promedio_min": null, "resultado_arqueo": -250}, )"
                       R"({"id_turno_caja": )" + n(r4) +
                       R"(, "cajero": null, "estado": "cerrado", "fecha_apertura": "2025-03-03 12:00:00", )"
                       R"("apuros": 0, "llamado_atendido_promedio_min": null, "resultado_arqueo": 0.12}, )"
                       R"({"id_turno_caja": )" + n(r3) +
                       R"(, "cajero": "Carla", "estado": "abierto", "fecha_apertura": "2025-03-14 12:00:00", )"
                       R"("apuros": 1, "llamado_atendido_promedio_min": null, "resultado_arqueo": null}])");
  EXPECT_EQ(de(r, "no_mide"),
            R"x("apuros/llamados de un turno que sigue abierto más allá del período: se cortan al borde del período, )x"
            R"x(no al cierre real (todavía no pasó)")x");
  EXPECT_EQ(de(rendimiento_por_turno(b.ruta(), {{}, Fecha{2025, 1, 1}, Fecha{2025, 1, 31}})), "[]");
}

TEST_F(MetricasDeTurno, BuscaLosTurnosDeACuatrocientos) {
  // The ids 5 and 420 fall in the first and second group of 400, so the result must join the finds
  // of several statements.
  b.turno("abierto", {{"id", "5"}, {"fecha_apertura", "'2025-03-01 12:00:00'"}, {"id_usuario", n(ana)}});
  b.turno("abierto", {{"id", "420"}, {"fecha_apertura", "'2025-03-02 12:00:00'"}});
  std::vector<int64_t> ids;
  for (int64_t i = 1; i <= 801; ++i) ids.push_back(i);
  auto sesion = nucleo::abrir_conexion(b.ruta());
  ASSERT_TRUE(sesion);
  // Records the statements run on this connection, so it has to exist before the first lookup.
  precalculo::apoyo::Traza traza(*sesion);
  const auto r = turnos_por_id(*sesion, ids);
  ASSERT_TRUE(r) << r.error();
  // 801 ids need 400 + 400 + 1, so three statements.
  EXPECT_EQ(traza.sentencias.size(), 3u);
  // Joins the four cells in their stored order, which also pins the positions the metrics read
  // them by.
  const auto datos = [&](int64_t id) {
    std::string t;
    for (const ValorSql& c : r->at(id)) t += py::celda_a_str(c) + "|";
    return t;
  };
  // The other 799 ids get no entry, not one filled with Nulls.
  EXPECT_EQ(r->size(), 2u);
  EXPECT_EQ(datos(5), "Ana|2025-03-01 12:00:00|abierto|None|");
  EXPECT_EQ(datos(420), "None|2025-03-02 12:00:00|abierto|None|");
  // An empty list gives an empty map without running a statement, so the count below is still
  // three.
  EXPECT_TRUE(turnos_por_id(*sesion, {})->empty());
  EXPECT_EQ(traza.sentencias.size(), 3u);
}

TEST(OrdenarPorApertura, ElMasNuevoPrimeroYSinFechaAlFinal) {
  std::vector<std::pair<ValorSql, ValorRespuesta>> filas;
  // Each row carries its original position as its value, since the size is read before the row is
  // added. The result can then be read as a permutation.
  for (const char* fecha : {"2025-03-10 12:00:00", "", "2025-03-12 08:00:00", "2025-03-10 12:00:00", "", "2025-03-11"})
    filas.emplace_back(*fecha ? ValorSql::texto(fecha) : ValorSql::nulo(),
                       ValorRespuesta::entero(static_cast<int64_t>(filas.size())));
  // The newest is row 2. Row 5 has a date without a time and still falls between the 12th and the
  // 10th; the equal rows 0 and 3, and the Nulls 1 and 4, keep their order.
  EXPECT_EQ(apoyo::js(ValorRespuesta::lista(ordenar_por_apertura(std::move(filas)))), "[2, 5, 0, 3, 1, 4]");
}

TEST_F(MetricasDeTurno, ErroresDelPeriodoYDeLaBase) {
  // All three metrics must refuse a period that starts after it ends, with the same message.
  for (auto metrica : {ventas_por_turno, ganancia_por_turno, rendimiento_por_turno})
    EXPECT_EQ(de(metrica(b.ruta(), {{}, Fecha{2025, 3, 16}, Fecha{2025, 3, 10}})),
              R"x(Valor("la fecha 'desde' (16/03/2025) es posterior a 'hasta' (10/03/2025)"))x");
  // The sale needs a shift id: without one there would be nothing to look up, and the dropped
  // table would go unnoticed.
  b.venta_en_turno("2025-03-10 15:00:00", 100, 7);
  b.sql("DROP TABLE turnos_caja");
  // The sales are read without trouble and the lookup fails afterwards; the whole metric must
  // return that error instead of rows with no shift data.
  EXPECT_EQ(de(ventas_por_turno(b.ruta(), {})), R"(Interno("no such table: turnos_caja"))");
}

}  // namespace
}  // namespace caja::informes
