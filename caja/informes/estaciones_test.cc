/*
 * Checks the four station metrics against a small test database with the clock held fixed. One
 * fixture holds a clock and an empty database; a second adds stations, dishes and sales in a
 * summarised and a live month, plus a deleted dish and a deleted station. The expected answers are
 * compared as whole texts, so row order, number format and null names are checked along with the
 * amounts. The workload report builds its own orders, since it reads orders, rush requests and
 * notices instead of sales.
 */
#include "caja/informes/estaciones.h"

#include <gtest/gtest.h>

#include <string>

#include "caja/informes/apoyo_pruebas.h"
#include "caja/informes/csv.h"

namespace caja::informes {
namespace {

using apoyo::de;
using apoyo::igual_con_y_sin_resumen;
using L = apoyo::BaseDeInformes::LineaVendida;
using nucleo::ErrorNegocio;
using puro::tiempo::Fecha;

// Used to splice generated ids into both SQL and expected JSON.
std::string n(int64_t x) { return std::to_string(x); }

// The clock is declared before the database, so it is already fixed when the database is built and
// stays so until after it is destroyed. The default periods in the tests depend on that date.
class Estaciones : public ::testing::Test {
 protected:
  puro::tiempo::HoraFijaDelHilo hora = apoyo::mediodia();
  apoyo::BaseDeInformes b;
};

// February is summarised, March live; the default period runs from 14
// February to today.
class TotalesPorEstacion : public Estaciones {
 protected:
  // Members initialise in declaration order: the stations must come before the dishes that take
  // their ids. A station of 0 makes a dish without one, as with Agua.
  int64_t parrilla = b.estacion("Parrilla"), bar = b.estacion("Bar"), vieja = b.estacion("Vieja");
  int64_t milanesa = b.plato("Milanesa", parrilla), asado = b.plato("Asado", parrilla, "kg"),
          cerveza = b.plato("Cerveza", bar), agua = b.plato("Agua", 0), viejo = b.plato("Viejo", vieja),
          borrado = b.plato("Borrado", bar);

  // Each sold line gives the dish, base quantity, amount charged, frozen cost in hundredths and,
  // for weighed dishes, the unit. The deletions come last, with foreign keys off, because sales
  // still point at the dish.
  TotalesPorEstacion() {
    b.venta_en_turno("2025-02-15 15:00:00", 90000, 0, {{milanesa, 2000, 90000, "3600000"}});
    // The deleted dish carries an odd amount, 99999, so that it would show at once in the bar's
    // total if it were counted. The bar must get only 30000 here and 10000 in March.
    b.venta_en_turno("2025-02-20 15:00:00", 30000, 0, {{cerveza, 3000, 30000, "1200050"}, {borrado, 1000, 99999, "7"}});
    b.venta_en_turno("2025-02-25 15:00:00", 5000, 0, {{viejo, 1000, 5000, "100"}});
    b.venta_en_turno("2025-03-10 15:00:00", 60000, 0, {{asado, 1500000, 60000, "2412345", "kg"}});
    b.venta_en_turno("2025-03-11 15:00:00", 10000, 0, {{cerveza, 1000, 10000, "400000"}});
    // The amount equals the bar's 40000 on purpose, to test the order of ties.
    b.venta_en_turno("2025-03-12 15:00:00", 40000, 0, {{agua, 1000, 40000, "0"}});
    b.venta_en_turno("2025-02-01 15:00:00", 70000, 0, {{milanesa, 1000, 70000, "1"}});  // before the period
    // The dish is gone from productos, and the station row of `viejo`.
    b.sql("PRAGMA foreign_keys = OFF; DELETE FROM productos WHERE id = " + n(borrado) +
          "; DELETE FROM estaciones WHERE id = " + n(vieja));
  }
};

// Runs the three total-based metrics over the default period. The deleted station keeps its id in
// the answer but has a null name, unlike the group without a station.
TEST_F(TotalesPorEstacion, VentasCostoYGanancia) {
  const std::string sin = R"({"id_estacion": null, "estacion": "Todas / sin estación", )";
  const std::string p = R"({"id_estacion": )" + n(parrilla) + R"(, "estacion": "Parrilla", )";
  const std::string ba = R"({"id_estacion": )" + n(bar) + R"(, "estacion": "Bar", )";
  const std::string vi = R"({"id_estacion": )" + n(vieja) + R"(, "estacion": null, )";
  // No station ties with the bar and comes first; a station without
  // weighed sales shows kg 0.0.
  EXPECT_EQ(igual_con_y_sin_resumen(b, ventas_por_estacion),
            "[" + p + R"("vendido": 150000.0, "unidades": 2.0, "kg": 1.5}, )" + sin +
                R"("vendido": 40000.0, "unidades": 1.0, "kg": 0.0}, )" + ba +
                R"("vendido": 40000.0, "unidades": 4.0, "kg": 0.0}, )" + vi +
                R"("vendido": 5000.0, "unidades": 1.0, "kg": 0.0}])");
  // Costs add up in hundredths: the grill has 3600000 + 2412345 = 6012345, shown as 60123.45, and
  // the bar 1200050 + 400000 = 1600050, shown as 16000.5. The group without a station cost nothing
  // and now falls to the end.
  EXPECT_EQ(igual_con_y_sin_resumen(b, costo_por_estacion),
            "[" + p + R"("costo_teorico": 60123.45}, )" + ba + R"("costo_teorico": 16000.5}, )" + vi +
                R"("costo_teorico": 1.0}, )" + sin + R"("costo_teorico": 0.0}])");
  // Sorting by profit gives 40000.0 without a station before the bar's 40000 − 16000.5 = 23999.5,
  // so the tie seen in the sales is gone.
  EXPECT_EQ(igual_con_y_sin_resumen(b, ganancia_por_estacion),
            "[" + p + R"("vendido": 150000.0, "costo_teorico": 60123.45, "utilidad_bruta_teorica": 89876.55}, )" + sin +
                R"("vendido": 40000.0, "costo_teorico": 0.0, "utilidad_bruta_teorica": 40000.0}, )" + ba +
                R"("vendido": 40000.0, "costo_teorico": 16000.5, "utilidad_bruta_teorica": 23999.5}, )" + vi +
                R"("vendido": 5000.0, "costo_teorico": 1.0, "utilidad_bruta_teorica": 4999.0}])");

  const auto r = ganancia_por_estacion(b.ruta(), {});
  EXPECT_EQ(de(r, "nombre"), R"x("utilidad bruta teórica por estación (vendido − costo congelado, sin gastos)")x");
  EXPECT_EQ(de(r, "excluidas"), "0");
  EXPECT_EQ(de(r, "motivo_exclusion"), R"("ninguna")");
  // The reason is a fixed text and appears even though nothing is excluded.
  EXPECT_EQ(de(costo_por_estacion(b.ruta(), {}), "motivo_exclusion"),
            R"x("ninguna: cada línea de venta nace con su costo congelado y su producto (que trae la estación, si )x"
            R"x(tiene una asignada)")x");
}

TEST_F(TotalesPorEstacion, UnPlatoMovidoLlevaSusVentasPasadas) {
  // The summaries are filled before the dish moves, so the test covers sales already summarised
  // under the old station.
  ASSERT_TRUE(precalculo::completar_resumen(b.ruta(), {2025, 3, 15}));
  b.sql("UPDATE productos SET id_estacion = " + n(bar) + " WHERE id = " + n(milanesa));
  // The period now includes 1 February, so the bar gets both Milanesa sales and the February beer:
  // 3600000 + 1 + 1200050 = 4800051 hundredths, or 48000.51. The grill has no row, because its
  // only other dish sold in March.
  EXPECT_EQ(de(costo_por_estacion(b.ruta(), {{}, Fecha{2025, 2, 1}, Fecha{2025, 2, 28}})),
            R"([{"id_estacion": )" + n(bar) + R"(, "estacion": "Bar", "costo_teorico": 48000.51}, {"id_estacion": )" +
                n(vieja) + R"(, "estacion": null, "costo_teorico": 1.0}])");
}

// A period that starts and ends on the same day covers that whole day. Only the weighed dish sold
// then, so units are 0.0 and 1500000 base is 1.5 kg.
TEST_F(TotalesPorEstacion, ComoCsv) {
  const auto r = ventas_por_estacion(b.ruta(), {{}, Fecha{2025, 3, 10}, Fecha{2025, 3, 10}});
  ASSERT_TRUE(r) << r.error();
  // The file starts with a UTF-8 byte order mark, separates fields with semicolons and ends lines
  // with CRLF.
  EXPECT_EQ(metrica_a_csv(*r, buscar_metrica("ventas-estacion")->columnas_de_personas).valor_o("error"),
            "\xEF\xBB\xBFid_estacion;estacion;vendido;unidades;kg\r\n" + n(parrilla) + ";Parrilla;60000.0;0.0;1.5\r\n");
}

// The four functions share one signature, which lets a single loop hold them to the same
// behaviour: no records give an empty list, not an error, and 368 days is over the limit of 366.
TEST_F(Estaciones, PeriodoVacioYErrores) {
  for (auto metrica : {ventas_por_estacion, costo_por_estacion, ganancia_por_estacion, rendimiento_por_estacion}) {
    const auto r = metrica(b.ruta(), {});
    EXPECT_EQ(de(r), "[]");
    EXPECT_EQ(de(r, "excluidas"), "0");
    EXPECT_EQ(de(metrica(b.ruta(), {368, {}, {}})), R"(Valor("el período no puede superar 366 días"))");
  }
}

// Covers each way a line, rush request or notice can enter or miss the report. Every count uses
// the date of its own record, except the lateness, which goes by the order's date.
TEST_F(Estaciones, Rendimiento) {
  const int64_t parrilla = b.estacion("Parrilla"), bar = b.estacion("Bar"), postres = b.estacion("Postres"),
                vieja = b.estacion("Vieja");
  // The last argument of Cerveza marks it as a dish that isn't prepared, which keeps it out of the
  // lateness.
  const int64_t bife = b.plato("Bife", parrilla), cerveza = b.plato("Cerveza", bar, "unidad", "0"),
                agua = b.plato("Agua", 0), flan = b.plato("Flan", postres), viejo = b.plato("Viejo", vieja);
  const int64_t s = b.sesion("1");
  // Values are spliced into SQL as they stand, so text needs its own quotes; an empty time becomes
  // NULL, a finished line without its time.
  const auto terminado = [](const std::string& en) -> std::vector<std::pair<std::string, std::string>> {
    return {{"estado_linea", "'terminado'"}, {"terminado_en", en.empty() ? "NULL" : "'" + en + "'"}};
  };
  // The grill: four lines, a cancelled one among them; lateness of the two
  // finished lines that have their time (10 and 20 minutes).
  b.pedido_con_linea(s, "2025-03-10 15:00:00", bife, terminado("2025-03-10 15:10:00"));
  // With the 10 minutes of the order above, the average is (10 + 20) / 2 = 15.0.
  b.pedido_con_linea(s, "2025-03-10 16:00:00", bife, terminado("2025-03-10 16:20:00"));
  // Counts as a line but not in the average; taken as zero minutes, it would pull the result down
  // to 10.0.
  b.pedido_con_linea(s, "2025-03-10 17:00:00", bife, terminado(""));
  b.pedido_con_linea(s, "2025-03-10 18:00:00", bife, {{"estado_linea", "'cancelado'"}});
  // The bar's beer is not prepared: no lateness, though finished with a time.
  b.pedido_con_linea(s, "2025-03-11 15:00:00", cerveza, terminado("2025-03-11 15:05:00"));
  b.pedido_con_linea(s, "2025-03-11 15:00:00", cerveza);
  b.pedido_con_linea(s, "2025-03-11 15:00:00", agua);
  // The station of this dish is deleted further down, leaving an id without a name.
  b.pedido_con_linea(s, "2025-03-11 15:00:00", viejo);
  b.pedido_con_linea(s, "2025-01-11 15:00:00", bife);  // before the period
  // Rush requests and sold-out notices of the period on lines ordered
  // before it: the desserts have no line of the period.
  const int64_t linea_flan = b.pedido_con_linea(s, "2025-01-11 15:00:00", flan);
  // Of the three rush requests on this line, the grill counts two. The third is left out for its
  // January date and not for its state, which the statement doesn't look at.
  const int64_t linea_bife = b.pedido_con_linea(s, "2025-01-11 15:00:00", bife);
  b.sql("INSERT INTO apuros (id_detalle, estado, fecha_creacion) VALUES (" + n(linea_flan) +
        ", 'cerrado', '2025-03-12 15:00:00'), (" + n(linea_bife) + ", 'cerrado', '2025-03-12 15:00:00'), (" +
        n(linea_bife) + ", 'cerrado', '2025-03-12 15:05:00'), (" + n(linea_bife) + ", 'vigente', '2025-01-12 15:05:00')");
  b.agotado(flan, linea_flan, "2025-03-12 15:00:00");
  b.agotado(flan, linea_flan, "2025-03-13 15:00:00");
  // This notice names Agua but hangs on the dessert's line. It counts for the group without a
  // station, because notices are grouped by their own product.
  b.agotado(agua, linea_flan, "2025-03-13 15:00:00");
  b.sql("PRAGMA foreign_keys = OFF; DELETE FROM estaciones WHERE id = " + n(vieja));

  // Equal line counts keep the order in which the rows were first met: the
  // lines statement groups by station id, NULL first.
  const auto r = rendimiento_por_estacion(b.ruta(), {});
  // The desserts come last with 0 lines, yet keep 1 rush request and 2 notices. The deleted
  // station and the group without one have the same text but separate rows.
  EXPECT_EQ(de(r),
            R"([{"id_estacion": )" + n(parrilla) +
                R"(, "estacion": "Parrilla", "lineas": 4, "apuros": 2, "agotados": 0, "tardanza_promedio_min": 15.0}, )"
                R"({"id_estacion": )" + n(bar) +
                R"(, "estacion": "Bar", "lineas": 2, "apuros": 0, "agotados": 0, "tardanza_promedio_min": null}, )"
                R"({"id_estacion": null, "estacion": "Todas / sin estación", "lineas": 1, "apuros": 0, "agotados": 1, )"
                R"("tardanza_promedio_min": null}, {"id_estacion": )" + n(vieja) +
                R"(, "estacion": "Todas / sin estación", "lineas": 1, "apuros": 0, "agotados": 0, )"
                R"("tardanza_promedio_min": null}, {"id_estacion": )" + n(postres) +
                R"(, "estacion": "Postres", "lineas": 0, "apuros": 1, "agotados": 2, "tardanza_promedio_min": null}])");
  EXPECT_EQ(de(r, "motivo_exclusion"),
            R"x("líneas terminadas sin `terminado_en` (antes de la migración 72): no entran a la tardanza (D116)")x");
  // Stays 0 although one finished line lacked its time: such lines are explained in the reason,
  // not counted.
  EXPECT_EQ(de(r, "excluidas"), "0");
}

// The dropped table is read by the third statement, so two reads have already succeeded. Their
// rows must be discarded and the error returned alone.
TEST_F(Estaciones, UnaLecturaQueFallaEsElErrorEntero) {
  b.sql("DROP TABLE avisos_agotado");
  EXPECT_EQ(de(rendimiento_por_estacion(b.ruta(), {})), R"(Interno("no such table: avisos_agotado"))");
}

}  // namespace
}  // namespace caja::informes
