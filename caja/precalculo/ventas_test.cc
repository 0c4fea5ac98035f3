/*
 * Runs the sales readers against a small database holding hand-written summary rows and live
 * sales, and compares their answers with totals worked out by hand. Summary figures are made to
 * differ from the live sales they cover, so a total shows which source was read. The clock is held
 * in July 2024, which makes July the current month, read live, and the earlier months open to
 * summaries. Exact fractions, shifts and numbers are printed as text before comparing, so a
 * failure shows readable values. The last two tests need no database and check the money and cell
 * helpers alone.
 */
#include "caja/precalculo/ventas.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "caja/precalculo/apoyo_pruebas.h"
#include "caja/precalculo/trabajo.h"

namespace caja::precalculo {
namespace {

using apoyo::BaseResumida;
using apoyo::medianoche;
using nucleo::ErrorNegocio;
using nucleo::ValorSql;
using puro::tiempo::Fecha;

// The result is dereferenced without a check, so d must not be zero.
FraccionPy fr(int64_t n, int64_t d = 1) { return *puro::fraccion::nueva(puro::Entero(n), puro::Entero(d)); }

// Prints the exact fraction, leaving out a denominator of 1, so no rounding can hide a difference:
// 20003/2 stays apart from 10001.
std::string ver(const FraccionPy& f) {
  return f.numerador.str() + (f.denominador == 1 ? "" : "/" + f.denominador.str());
}
// No shift prints as "-", so a summary's id_turno 0 that was not turned into no shift would show
// up as "0".
std::string ver(const std::optional<int64_t>& turno) { return turno ? std::to_string(*turno) : "-"; }
// The prefix tells an integer from a float of equal value: "int 7" against "float 7.0". The
// integer goes through the big integer type because it may need 128 bits, which std::to_string
// does not take.
std::string ver(const py::NumeroExacto& n) {
  if (const auto* i = n.como_int()) return "int " + puro::desde_i128(*i).str();
  return "float " + py::numero_a_texto(n);
}

// Gives each test its own database with the clock already held; the tests fill in sales and
// summary rows before they read.
class Ventas : public ::testing::Test {
 protected:
  // Declared before the database on purpose: members are built in order and destroyed in reverse,
  // so the held time covers the whole life of b.
  puro::tiempo::HoraFijaDelHilo hora{apoyo::kJulio};
  BaseResumida b;

  // Runs one reader in a session of its own, which closes on return. A failed read is recorded
  // with its error and yields an empty value, so the test goes on to its comparisons instead of
  // stopping here.
  template <class F>
  auto leer(F&& f) {
    auto s = b.sesion();
    auto r = f(s);
    EXPECT_TRUE(r) << r.error();
    return std::move(r).valor_o(typename decltype(r)::Valor{});
  }
  TotalesVentas totales(const std::string& desde, const std::string& hasta) {
    return leer([&](nucleo::ConexionBd& s) { return totales_de_ventas(s, desde, hasta); });
  }
};

TEST_F(Ventas, LosTotalesSumanResumenesYVivoExactos) {
  b.venta("2024-03-20 15:00:00", 99999);  // under its day's summary: not read
  const int64_t v = b.venta("2024-03-21 15:00:00", 10000, "pagada", "NULL", "0", 250);
  b.linea(v, 1, 1000, "unidad", 10000, 333);
  b.linea(v, 2, 1000, "unidad", 0, 0);
  b.venta("2024-03-21 16:00:00", 5000, "cancelada");
  b.venta("2024-04-10 15:00:00", 5000);  // under the month's summary
  b.venta("2024-05-02 15:00:00", 1000, "pagada", "NULL", "1500.5");
  b.venta("2024-06-10 15:00:00", 1000, "cancelada");
  // Summary rows go in after the sales, because a sale written later into a summarised month makes
  // the triggers drop that month's row. The values are cobros, total, comisión, propina, líneas,
  // cmv and movimientos, with money in hundredths.
  b.dia("2024-03-20", "1, 150, 30, 0, 2, 500, 0");
  b.mes("2024-04", "10, 123456700, 100, 0, 20, 1000, 0");
  const std::string desde = medianoche("2024-03-20");
  TotalesVentas t = totales(desde, medianoche("2024-03-22"));
  EXPECT_EQ(ver(t.total), "20003/2");
  EXPECT_EQ(ver(t.comision), "14/5");
  EXPECT_EQ(ver(t.cmv), "833/100");
  EXPECT_EQ(t.cobros, 2);
  EXPECT_EQ(t.lineas, 4);
  EXPECT_FALSE(t.propina_real);
  // The sum is not whole, so it becomes a float even though an integer was asked for.
  EXPECT_EQ(ver(*fraccion_a_numero(t.total, t.cobros > 0, true)), "float 10001.5");

  // A whole past month from its row, whatever its live sales; a live REAL
  // tip stays exact and is flagged.
  t = totales(medianoche("2024-04-01"), medianoche("2024-06-01"));
  // April's row gives 123456700/100 = 1234567 and May's live sale adds 1000; April's own live sale
  // of 5000 stays out. The count is 10 + 1 in the same way.
  EXPECT_EQ(ver(t.total), "1235567");
  EXPECT_EQ(ver(*fraccion_a_numero(t.total, t.cobros > 0, true)), "int 1235567");
  EXPECT_EQ(ver(t.propina), "3001/2");
  EXPECT_TRUE(t.propina_real);
  EXPECT_EQ(t.cobros, 11);

  // A period with a cancelled sale only, and an empty one.
  for (const auto& [d, h] : {std::pair{medianoche("2024-06-10"), medianoche("2024-06-11")},
                             std::pair{desde, desde}}) {
    t = totales(d, h);
    // Comparing with a default value also checks that propina_real stays false when no paid sale
    // is read.
    EXPECT_EQ(t, TotalesVentas{}) << d << " " << h;
    EXPECT_EQ(ver(*fraccion_a_numero(t.total, t.cobros > 0, true)), "int 0");
  }
}

TEST_F(Ventas, UnMesResumidoSoloCuandoSeLoPuedeCreer) {
  b.venta("2024-04-10 15:00:00", 5000);
  b.venta("2024-04-30 15:00:00", 2500);
  b.mes("2024-04", "2, 123456700, 0, 0, 0, 0, 0");
  const std::string desde = medianoche("2024-04-01"), hasta = medianoche("2024-05-01");
  // The summary says 1234567 and the live sales add up to 5000 + 2500 = 7500, so the total tells
  // which was used. A distrusted row or a single missing trigger must send the reader back to the
  // live sales.
  const struct {
    const char* antes;
    const char* total;
  } casos[] = {
      {"", "int 1234567"},
      {"UPDATE resumen_mes SET desconfiado = 1", "int 7500"},
      {"DROP TRIGGER trg_resumen_detalle_ventas_ins", "int 7500"},
  };
  auto s = b.sesion();
  for (const auto& c : casos) {
    // The change stays uncommitted on the same connection that reads, so the reader sees it, and
    // the ROLLBACK below restores the row or trigger before the next case.
    ASSERT_TRUE(s.conexion.ejecutar_lote(std::string("BEGIN IMMEDIATE; ") + c.antes));
    const auto t = totales_de_ventas(s, desde, hasta);
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(ver(*fraccion_a_numero(t->total, t->cobros > 0, true)), c.total) << c.antes;
    ASSERT_TRUE(s.conexion.ejecutar_lote("ROLLBACK"));
  }
}

// Shared data for the readers by dish and by shift: 20 March from its day row, the rest of March
// live, April and May from their month rows. Dish 1 appears in all three sources, so its figures
// have to be merged across them.
class VentasPorPlato : public Ventas {
 protected:
  VentasPorPlato() {
    const int64_t sin_turno = b.venta("2024-03-21 15:00:00", 45000);
    b.linea(sin_turno, 1, 1000, "unidad", 45000, 500);
    const int64_t turno_4 = b.venta("2024-03-21 16:00:00", 8000, "pagada", "4");
    b.linea(turno_4, 3, 1000, "unidad", 8000, 0);
    // A cancelled sale with the same dish and shift as the one above: counting it would double
    // dish 3's line.
    b.linea(b.venta("2024-03-21 17:00:00", 8000, "cancelada", "4"), 3, 1000, "unidad", 8000, 0);
    b.dia("2024-03-20");
    b.mes("2024-04");
    b.mes("2024-05");
    // May's dish comes before April's in the order of the dishes.
    b.sql("INSERT INTO resumen_mes_plato VALUES ('2024-04', 1, 'unidad', 4, 3, 3000, 135000, 1500), "
          "('2024-04', 2, 'unidad', 0, 1, 1000, 30000, 0), ('2024-05', 1, 'kg', 0, 2, 400, 16000, 100);"
          "INSERT INTO resumen_dia_plato VALUES ('2024-03-20', 1, 'unidad', 0, 2, 2000, 90000, 1000), "
          "('2024-03-20', 1, 'kg', 4, 1, 500, 20000, 250)");
  }
  const std::string desde = medianoche("2024-03-20"), hasta = medianoche("2024-06-01");
};

TEST_F(VentasPorPlato, CadaPlatoPorModoDeVentaEnElOrdenEnQueAparece) {
  std::string visto;
  for (const auto& v : leer([&](nucleo::ConexionBd& s) { return ventas_por_plato(s, desde, hasta); }))
    visto += std::to_string(v.id_producto) + " " + v.vendido_por + ": " + std::to_string(v.lineas) + " " +
             std::to_string(v.base) + " " + std::to_string(v.ing) + " " + ver(v.costo) + "\n";
  // "1 kg" adds May and 20 March: 2 + 1 lines, 16000 + 20000, and (100 + 250)/100 = 7/2. "1
  // unidad" adds April, the day and the live line: 135000 + 90000 + 45000 = 270000. Dish 3 comes
  // last because it is met only in the live rows.
  EXPECT_EQ(visto,
            "1 kg: 3 900 36000 7/2\n"
            "1 unidad: 6 6000 270000 30\n"
            "2 unidad: 1 1000 30000 0\n"
            "3 unidad: 1 1000 8000 0\n");
}

TEST_F(VentasPorPlato, PorTurnoUnCeroResumidoEsLaVentaSinTurno) {
  std::string visto;
  for (const auto& v : leer([&](nucleo::ConexionBd& s) { return ventas_por_plato_y_turno(s, desde, hasta); }))
    visto += std::to_string(v.id_producto) + " " + v.vendido_por + " " + ver(v.id_turno) + ": " +
             std::to_string(v.lineas) + " " + std::to_string(v.base) + " " + std::to_string(v.ing) + " " +
             ver(v.costo) + "\n";
  // The day row's shift 0 and the live sale with NULL fall under one key: 2 + 1 lines and 90000 +
  // 45000 = 135000. The same dish in shift 4 keeps a row of its own.
  EXPECT_EQ(visto,
            "1 kg -: 2 400 16000 1\n"
            "1 unidad 4: 3 3000 135000 15\n"
            "2 unidad -: 1 1000 30000 0\n"
            "1 kg 4: 1 500 20000 5/2\n"
            "1 unidad -: 3 3000 135000 15\n"
            "3 unidad 4: 1 1000 8000 0\n");
}

TEST_F(VentasPorPlato, PorTurnoConLosPlatosJuntos) {
  std::string visto;
  for (const auto& v : leer([&](nucleo::ConexionBd& s) { return ventas_de_platos_por_turno(s, desde, hasta); }))
    visto += ver(v.id_turno) + ": " + std::to_string(v.ing) + " " + ver(v.costo) + "\n";
  // No shift: 30000 + 16000 + 90000 + 45000 = 181000. Shift 4: 135000 + 20000 + 8000 = 163000, at
  // a cost of 15 + 5/2 = 35/2.
  EXPECT_EQ(visto, "-: 181000 16\n4: 163000 35/2\n");
}

// What the summaries give by shift is kept on the connection that read it
// only while nothing is committed to the file: a write to a summary by that
// connection, by another of the pool or by one outside it, and a table of
// the same name in the connection's temporary schema, are all read at the
// next call.
TEST_F(VentasPorPlato, PorTurnoLosResumenesSeLeenDeNuevoTrasCualquierEscritura) {
  // One session serves every read, so anything kept on its connection is there to be reused
  // wrongly after a write.
  auto s = b.sesion();
  const auto por_turno = [&] {
    auto r = ventas_de_platos_por_turno(s, desde, hasta);
    EXPECT_TRUE(r) << r.error();
    // An open read transaction would hold its snapshot, and the next call would miss what other
    // connections committed.
    EXPECT_TRUE(s.conexion.ejecutar_lote("COMMIT"));  // the read ends, as with the session
    std::string visto;
    for (const auto& v : r.valor_o(std::vector<VentaTurno>{}))
      visto += ver(v.id_turno) + ": " + std::to_string(v.ing) + " " + ver(v.costo) + "\n";
    return visto;
  };
  // Writes through a plain SQLite handle, which the pool knows nothing about. The ASSERT leaves
  // only this lambda; the loop below still goes on to compare.
  const auto fuera = [&](const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(b.ruta().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  };
  ASSERT_EQ(por_turno(), "-: 181000 16\n4: 163000 35/2\n");
  // A second read with no write between must repeat the first answer, whether it is kept or read
  // again.
  ASSERT_EQ(por_turno(), "-: 181000 16\n4: 163000 35/2\n");
  // Writes are not undone, so each expected text builds on the cases before it and their order
  // matters. The last case hides the file's day rows behind an empty temporary table: no shift
  // loses 90010 and a cost of 10, shift 4 loses 20000 and 5/2.
  const struct {
    const char* quien;
    std::function<void(const std::string&)> escribir;
    std::string sql;
    const char* despues;
  } casos[] = {
      {"la misma conexión", [&](const std::string& sql) { ASSERT_TRUE(s.conexion.ejecutar_lote(sql)); },
       "UPDATE resumen_mes_plato SET ing = ing + 1 WHERE mes = '2024-04' AND id_producto = 1",
       "-: 181000 16\n4: 163001 35/2\n"},
      {"otra conexión del grupo",
       [&](const std::string& sql) {
         auto otra = b.sesion();
         // Session s is still open, so the pool has to hand out a second connection; without this
         // check the case could repeat the previous one.
         ASSERT_NE(otra.conexion.db(), s.conexion.db());
         ASSERT_TRUE(otra.conexion.ejecutar_lote(sql));
       },
       "UPDATE resumen_dia_plato SET ing = ing + 10 WHERE vendido_por = 'unidad'", "-: 181010 16\n4: 163001 35/2\n"},
      {"una conexión de fuera", fuera,
       "INSERT INTO resumen_mes_plato VALUES ('2024-05', 3, 'unidad', 7, 1, 1000, 500, 250)",
       "-: 181010 16\n4: 163001 35/2\n7: 500 5/2\n"},
      {"una tabla temporal que tapa la del archivo",
       [&](const std::string& sql) { ASSERT_TRUE(s.conexion.ejecutar_lote(sql)); },
       "CREATE TEMP TABLE resumen_dia_plato AS SELECT * FROM main.resumen_dia_plato WHERE 0",
       "-: 91000 6\n4: 143001 15\n7: 500 5/2\n"},
  };
  for (const auto& c : casos) {
    c.escribir(c.sql);
    EXPECT_EQ(por_turno(), c.despues) << c.quien;
  }
  // A temporary table lives as long as its connection, and would go on hiding the real one from
  // later users of it.
  ASSERT_TRUE(s.conexion.ejecutar_lote("DROP TABLE temp.resumen_dia_plato"));
}

// A sale that arrives late in a summarised month drops the month, and the
// next build makes it again: the shifts read before are not the answer.
TEST_F(Ventas, PorTurnoUnMesRehechoSeLeeDeNuevo) {
  const auto por_turno = [&] {
    std::string visto;
    for (const auto& v : leer([&](nucleo::ConexionBd& s) {
           return ventas_de_platos_por_turno(s, medianoche("2024-04-01"), medianoche("2024-05-01"));
         }))
      visto += ver(v.id_turno) + ": " + std::to_string(v.ing) + " " + ver(v.costo) + "\n";
    return visto;
  };
  b.venta("2024-03-31 15:00:00", 100);  // the build starts here: every day of April is summarised
  b.linea(b.venta("2024-04-10 15:00:00", 10000, "pagada", "4"), 1, 1000, "unidad", 10000, 500);
  ASSERT_TRUE(completar_resumen(b.ruta(), apoyo::kJulio.fecha));
  ASSERT_EQ(b.texto("SELECT count(*) FROM resumen_mes WHERE mes = '2024-04'"), "1");
  ASSERT_EQ(por_turno(), "4: 10000 5\n");
  b.linea(b.venta("2024-04-11 15:00:00", 2000, "pagada", "4"), 1, 1000, "unidad", 2000, 100);
  // The insert alone, through the triggers, has removed the month's row.
  ASSERT_EQ(b.texto("SELECT count(*) FROM resumen_mes WHERE mes = '2024-04'"), "0");
  ASSERT_TRUE(completar_resumen(b.ruta(), apoyo::kJulio.fecha));
  ASSERT_EQ(b.texto("SELECT count(*) FROM resumen_mes WHERE mes = '2024-04'"), "1");
  // April is summarised again under the same key, so only its contents tell the two builds apart:
  // 10000 + 2000, and a cost of 5 + 1.
  EXPECT_EQ(por_turno(), "4: 12000 6\n");
}

TEST_F(Ventas, CobrosPorTurnoDeMesesResumidosYDelMesEnCurso) {
  b.venta("2024-07-02 15:00:00", 7000, "pagada", "3");
  b.venta("2024-07-02 16:00:00", 2000);
  b.venta("2024-07-02 17:00:00", 0, "pagada", "0");  // no shift, as a summary's 0
  b.mes("2024-04");
  b.sql("INSERT INTO resumen_mes_turno VALUES ('2024-04', 3, 5, 1000000), ('2024-04', 0, 1, 500)");
  std::string visto;
  for (const auto& c : leer([&](nucleo::ConexionBd& s) {
         return cobros_por_turno(s, medianoche("2024-04-01"), medianoche("2024-07-16"));
       }))
    visto += ver(c.id_turno) + ": " + std::to_string(c.cobros) + " " + ver(c.total) + "\n";
  // Shift 3 adds 1000000/100 + 7000 = 17000 over 5 + 1 payments. No shift adds 500/100 + 2000 + 0
  // = 2005 over 1 + 2: the sale of 0 still counts as a payment.
  EXPECT_EQ(visto, "-: 3 2005\n3: 6 17000\n");
}

TEST_F(Ventas, LaUltimaDescripcionDeCadaProducto) {
  const int64_t v = b.venta("2024-07-02 15:00:00", 1000);
  b.linea(v, 1, 1000, "unidad", 500, 0, "'C1'");
  b.linea(v, 1, 1000, "unidad", 500, 0, "'C2'");
  // The line ids are given explicitly so that they can tie with, or exceed, the ids in the summary
  // rows below.
  b.sql("INSERT INTO detalle_ventas (id, id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, "
        "costo_total_linea, descripcion_legal) VALUES (50, " + std::to_string(v) + ", 2, 1000, 'unidad', 0, 0, "
        "'vivo'), (60, " + std::to_string(v) + ", 3, 1000, 'unidad', 0, 0, 'mayor')");
  b.dia("2024-03-20");
  b.mes("2024-04");
  b.sql("INSERT INTO resumen_mes_nombre VALUES ('2024-04', 9, '2024-04-30 15:00:00', 3, 'B');"
        "INSERT INTO resumen_dia_nombre VALUES ('2024-03-20', 9, '2024-03-20 15:00:00', 7, 'A'), "
        "('2024-03-20', 1, '2024-03-20 15:00:00', 1, 'A1'), "
        // Equal to a live line: the first met (the summary) stays.
        "('2024-03-20', 2, '2024-07-02 15:00:00', 50, 'resumen'), "
        // Same time, smaller line id: the live line wins.
        "('2024-03-20', 3, '2024-07-02 15:00:00', 10, NULL)");
  std::string visto;
  for (const auto& [id, u] : leer([&](nucleo::ConexionBd& s) {
         return ultima_descripcion_por_producto(s, medianoche("2024-03-20"), medianoche("2024-07-16"));
       }))
    visto += std::to_string(id) + ": " + py::celda_a_str(u.ult_fecha) + " " + py::celda_a_str(u.ult_id) + " " +
             py::celda_a_str(u.ult_desc) + "\n";
  // Product 1 has two lines of one sale, so the greater line id, 2, decides. For product 9 the
  // later date wins although its id is smaller, 3 against 7: the date is compared first.
  EXPECT_EQ(visto,
            "1: 2024-07-02 15:00:00 2 C2\n"
            "2: 2024-07-02 15:00:00 50 resumen\n"
            "3: 2024-07-02 15:00:00 60 mayor\n"
            "9: 2024-04-30 15:00:00 3 B\n");
}

TEST_F(Ventas, LosDiasResumidosYLoQueQuedaEnVivo) {
  b.dia("2024-03-20", "2, 300000, 0, 0, 3, 1250, 0");
  b.dia("2024-03-22", "0, 0, 0, 0, 0, 0, 0");
  b.dia("2024-07-01", "9, 900, 0, 0, 9, 9, 0");  // this month: never read
  const auto r = leer([&](nucleo::ConexionBd& s) {
    return resumen_diario_de_ventas(s, medianoche("2024-03-20"), medianoche("2024-03-23"));
  });
  // A summarised day without sales is still a day in the answer, with zeros, and not a range left
  // to read live. Only 21 March, which has no row, is left.
  ASSERT_EQ(r.dias.size(), 2u);
  EXPECT_EQ(r.dias.at({2024, 3, 20}), (DiaResumido{2, fr(3000), 3, fr(25, 2)}));
  EXPECT_EQ(r.dias.at({2024, 3, 22}), DiaResumido{});
  EXPECT_EQ(r.tramos, (std::vector<Tramo>{{medianoche("2024-03-21"), medianoche("2024-03-22")}}));

  const std::vector<Fecha> dias = {{2024, 3, 20}, {2024, 3, 21}, {2024, 7, 1}};
  const auto por_dia = leer([&](nucleo::ConexionBd& s) { return ventas_por_dia_resumidas(s, dias); });
  // 21 March is missing for want of a row and 1 July because it belongs to the current month.
  // Absence means "read it live", not "no sales".
  EXPECT_EQ(por_dia, (std::map<Fecha, CobrosDia>{{{2024, 3, 20}, CobrosDia{2, fr(3000)}}}));
  b.sql("DROP TRIGGER trg_resumen_ventas_ins");
  // With a trigger gone the answer is empty but not an error, so the caller reads every day live.
  EXPECT_TRUE(leer([&](nucleo::ConexionBd& s) { return ventas_por_dia_resumidas(s, dias); }).empty());
}

// The flags matter as much as the sum: 7 without rows is integer 0, 7 not asked for as whole is
// the float 7.0, and -5/4 is a float although a whole was asked for.
TEST(PlataDeResumen, FraccionesYNumeros) {
  const struct {
    FraccionPy suma;
    bool hay_filas, entera;
    const char* numero;
  } numeros[] = {
      {fr(20003, 2), true, true, "float 10001.5"},
      {fr(10001), true, true, "int 10001"},
      {fr(7), true, false, "float 7.0"},
      {fr(7), false, true, "int 0"},
      {fr(-5, 4), true, true, "float -1.25"},
  };
  for (const auto& n : numeros) EXPECT_EQ(ver(*fraccion_a_numero(n.suma, n.hay_filas, n.entera)), n.numero) << n.numero;
  // 2^127 is one more than the largest signed 128-bit integer; the same number less one, checked
  // below, still fits.
  const FraccionPy enorme{puro::Entero(1) << 127, 1};
  EXPECT_EQ(fraccion_a_numero(enorme, true, true).error(), ErrorNegocio::FueraDeRango());
  // Not whole, so this takes the float path and fails there instead: 2^1100/3 is beyond the
  // largest double.
  EXPECT_EQ(fraccion_a_numero({puro::Entero(1) << 1100, 3}, true, true).error(), ErrorNegocio::FueraDeRango());
  EXPECT_EQ(ver(*fraccion_a_numero({enorme.numerador - 1, 1}, true, true)), "int " + (enorme.numerador - 1).str());

  EXPECT_EQ(sumar_fracciones(fr(1, 6), fr(1, 3)), fr(1, 2));
  EXPECT_EQ(fraccion_de_centesimos(150), fr(3, 2));
  EXPECT_EQ(fraccion_de_centesimos(-100), fr(-1));

  // 0.1 must give 1/10, not the long binary fraction the double really holds. Python writes 1e16
  // as "1e+16", so the exponent form has to be read too. A text cell is refused even when it looks
  // like a number.
  const struct {
    ValorSql celda;
    const char* fraccion;  // or the error
  } celdas[] = {
      {ValorSql::nulo(), "0"},
      {ValorSql::entero(-7), "-7"},
      {ValorSql::real(0.1), "1/10"},
      {ValorSql::real(1500.5), "3001/2"},
      {ValorSql::real(1e16), "10000000000000000"},
      {ValorSql::real(INFINITY), "Valor(\"Invalid literal for Fraction: 'inf'\")"},
      {ValorSql::texto("5"), "Interno(\"ValueError: Invalid literal for Fraction: Text(\\\"5\\\")\")"},
  };
  for (const auto& c : celdas) {
    const auto f = fraccion_de_celda(c.celda);
    EXPECT_EQ(f ? ver(*f) : nucleo::forma_diagnostica(f.error()), c.fraccion) << c.fraccion;
  }
}

// Integers compare by value, so 9 is below 10, but an integer against a text compares as text, so
// 10 is below "9". Cells of different types can therefore be equal, as NULL and the text "None"
// are.
TEST(PlataDeResumen, CompararCeldas) {
  const struct {
    ValorSql a, b;
    std::strong_ordering orden;
  } casos[] = {
      {ValorSql::entero(9), ValorSql::entero(10), std::strong_ordering::less},
      {ValorSql::texto("b"), ValorSql::texto("a"), std::strong_ordering::greater},
      {ValorSql::texto("\xc3\xa9"), ValorSql::texto("z"), std::strong_ordering::greater},  // bytes, not letters
      {ValorSql::entero(10), ValorSql::texto("9"), std::strong_ordering::less},            // "10" < "9"
      {ValorSql::nulo(), ValorSql::texto("None"), std::strong_ordering::equal},
      {ValorSql::real(2.5), ValorSql::real(2.5), std::strong_ordering::equal},
  };
  for (const auto& c : casos)
    EXPECT_EQ(comparar_celdas(c.a, c.b), c.orden) << py::celda_a_str(c.a) << " " << py::celda_a_str(c.b);
}

}  // namespace
}  // namespace caja::precalculo
