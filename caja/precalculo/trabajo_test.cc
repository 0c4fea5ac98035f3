/*
 * Runs the summary job on a separate database for each test and reads the outcome back with SQL,
 * because a run reports nothing itself. The fixture's cases pin the thread's clock, insert sales
 * and call the run directly, so the expected day counts are fixed numbers. The queued cases work
 * on another thread with the real clock, so their sales are placed relative to today. The roll-up
 * of a month is also tested alone, on day rows written by hand.
 */
#include "caja/precalculo/trabajo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include <sqlite3.h>

#include "caja/precalculo/apoyo_pruebas.h"
#include "caja/precalculo/dia.h"
#include "caja/reloj.h"

namespace caja::precalculo {
namespace {

using apoyo::BaseResumida;
using apoyo::fecha;
using apoyo::medianoche;

// 1 August 2024, 12:00 in Paraguay: July has just ended.
const puro::tiempo::FechaHora kAgosto{{2024, 8, 1}, 15 * 3600, 0};

class Trabajo : public ::testing::Test {
 protected:
  // A run left behind by another test of this process ends first.
  Trabajo() { std::lock_guard espera(cerrojo_del_trabajo()); }

  void correr() { ejecutar_precalculo(b.ruta()); }
  int64_t n(const std::string& tabla, const std::string& donde = "1") {
    return b.entero("SELECT count(*) FROM " + tabla + " WHERE " + donde);
  }
  std::string meses() { return b.filas("SELECT mes, dias, desconfiado FROM resumen_mes ORDER BY mes"); }
  // The notices of the summaries, without those of the sale sample audit.
  std::string avisos() {
    // The audit is left out because sales inserted here have no fecha_local, which it reports as a
    // difference.
    return b.filas("SELECT periodo, detalle FROM resumen_avisos WHERE periodo <> 'cubo muestra' ORDER BY id");
  }
  int64_t todas_las_filas() {
    int64_t t = 0;
    // Two periods by five suffixes: ten tables, from resumen_dia to resumen_mes_mov.
    for (const char* p : {"dia", "mes"})
      for (const char* s : {"", "_plato", "_nombre", "_turno", "_mov"}) t += n(std::string("resumen_") + p + s);
    return t;
  }

  // Declared before `b`, so the clock is already pinned while the database is built.
  puro::tiempo::HoraFijaDelHilo hora{apoyo::kJulio};
  BaseResumida b;
};

TEST_F(Trabajo, SinDatosNoGuardaNadaYSinArchivoNoLoCrea) {
  correr();
  EXPECT_EQ(todas_las_filas(), 0);
  const auto otra = b.ruta().parent_path() / "otra.db";
  ejecutar_precalculo(otra);
  EXPECT_FALSE(std::filesystem::exists(otra));

  // The first sale is today's: nothing until tomorrow.
  b.venta("2024-07-15 14:00:00", 1000);
  // The first day with data equals today, and the build needs one strictly before it.
  correr();
  EXPECT_EQ(todas_las_filas(), 0);
}

TEST_F(Trabajo, GuardaCadaDiaHastaAyerYLosMesesTerminados) {
  const int64_t v = b.venta("2024-03-15 15:00:00", 3000, "pagada", "2");  // data begin on the 15th
  b.linea(v, 1, 1000, "unidad", 3000, 100);
  const int64_t abril = b.venta("2024-04-20 15:00:00", 5000, "pagada", "3");
  b.linea(abril, 2, 2000, "unidad", 5000, 40, "'Pollo entero'");
  b.movimiento(1, "compra", 800, "2024-04-02 12:00:00");
  b.venta("2024-07-15 14:00:00", 1000);  // today's
  correr();
  // 17 days of March from the 15th, then April, May, June and 14 days of July. Days without sales
  // get a row too.
  EXPECT_EQ(n("resumen_dia"), 17 + 30 + 31 + 30 + 14);
  EXPECT_EQ(b.texto("SELECT min(dia) || ' ' || max(dia) FROM resumen_dia"), "2024-03-15 2024-07-14");
  // March has only 17 of its 31 days, so it is never rolled up.
  EXPECT_EQ(meses(), "2024-04|30|0; 2024-05|31|0; 2024-06|30|0");
  // Local midnight is 04:00 UTC at both ends of April. The sale of 5000 appears as 500000 because
  // totals are kept in hundredths.
  EXPECT_EQ(b.filas("SELECT ini_utc, fin_utc, cobros, total_cent, lineas, cmv_cent, movimientos FROM resumen_mes WHERE "
                    "mes = '2024-04'"),
            "2024-04-01 04:00:00|2024-05-01 04:00:00|1|500000|1|40|1");
  // Zeros pad each SELECT to eight columns so that one string compares the four detail tables.
  // March's plate line must not appear.
  EXPECT_EQ(b.filas("SELECT 'plato', id_producto, vendido_por, id_turno, lineas, base, ing, cos_cent FROM "
                    "resumen_mes_plato UNION ALL SELECT 'nombre', id_producto, ult_fecha, ult_id, ult_desc, 0, 0, 0 "
                    "FROM resumen_mes_nombre UNION ALL SELECT 'turno', id_turno, cobros, total_cent, 0, 0, 0, 0 FROM "
                    "resumen_mes_turno UNION ALL SELECT 'mov', id_ingrediente, tipo, n, base, 0, 0, 0 FROM "
                    "resumen_mes_mov"),
            "plato|2|unidad|3|1|2000|5000|40; nombre|2|2024-04-20 15:00:00|2|Pollo entero|0|0|0; "
            "turno|3|1|500000|0|0|0|0; mov|1|compra|1|800|0|0|0");

  // All of this month's past days are stored: still no month row for it.
  EXPECT_EQ(n("resumen_dia", "dia LIKE '2024-07-%'"), 14);
  correr();
  EXPECT_EQ(meses(), "2024-04|30|0; 2024-05|31|0; 2024-06|30|0");
}

TEST_F(Trabajo, UnDiaNoResumibleSeReintentaHastaQueSeArregla) {
  // 04:00 UTC is local midnight, so the data begin with the first moment of May and May can become
  // complete.
  b.venta("2024-05-01 04:00:00", 1000);
  // A line with a NULL importe spoils 10 May, and the fractional tip of 1500.5 below spoils 10
  // June.
  b.sql("INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, "
        "costo_total_linea, importe) VALUES (" + std::to_string(b.venta("2024-05-10 15:00:00", 5000)) +
        ", 1, 1000, 'unidad', 5000, 0, NULL)");
  b.venta("2024-06-10 15:00:00", 2000, "pagada", "NULL", "1500.5");
  correr();
  EXPECT_EQ(n("resumen_dia", "dia IN ('2024-05-10', '2024-06-10')"), 0);
  // The run passes over both days and stores the ones after them: 75 less 2.
  EXPECT_EQ(n("resumen_dia"), 31 + 30 + 14 - 2);
  // One missing day is enough to hold back each month.
  EXPECT_EQ(meses(), "");

  b.sql("UPDATE detalle_ventas SET importe = 5000; UPDATE ventas SET propina = 1500 WHERE propina = 1500.5");
  // Only the two repaired days are missing now; storing them completes May and June in the same
  // run.
  correr();
  EXPECT_EQ(n("resumen_dia"), 31 + 30 + 14);
  EXPECT_EQ(meses(), "2024-05|31|0; 2024-06|30|0");
  EXPECT_EQ(avisos(), "");
}

TEST_F(Trabajo, UnResumenQueNoCoincideSeMarcaConUnSoloAviso) {
  // Replaces the fixture's July clock for this test, so that July is a past month and can be
  // rolled up.
  puro::tiempo::HoraFijaDelHilo agosto(kAgosto);
  b.venta("2024-07-01 04:00:00", 1000);
  b.venta("2024-07-31 20:00:00", 4000);
  correr();
  ASSERT_EQ(meses(), "2024-07|31|0");
  // Only the stored copy changes, from 400000 to 400100; the sale stays as it was, so the recount
  // differs by 100.
  b.sql("UPDATE resumen_dia SET total_cent = total_cent + 100 WHERE dia = '2024-07-31'");
  correr();
  const std::string aviso = avisos();
  EXPECT_TRUE(aviso.starts_with("2024-07-31|totales: guardado {'cobros': 1, 'total_cent': 400100, ")) << aviso;
  EXPECT_NE(aviso.find(" / ventas {'cobros': 1, 'total_cent': 400000, "), std::string::npos) << aviso;
  EXPECT_EQ(b.filas("SELECT dia FROM resumen_dia WHERE desconfiado = 1"), "2024-07-31");
  // The mark on the day reaches its month as well.
  EXPECT_EQ(meses(), "2024-07|31|1");

  correr();
  EXPECT_EQ(avisos(), aviso);
  EXPECT_EQ(n("resumen_dia"), 31);  // a marked day is never built again in place
}

TEST_F(Trabajo, SinUnTriggerSeBorraTodoYSeAvisaUnaVez) {
  b.venta("2024-05-01 04:00:00", 1000);
  correr();
  ASSERT_GT(todas_las_filas(), 0);
  b.sql("DROP TRIGGER trg_resumen_ventas_upd");
  correr();
  EXPECT_EQ(todas_las_filas(), 0);
  // With the triggers still gone, a second run must neither store anything nor repeat the notice.
  correr();
  EXPECT_EQ(todas_las_filas(), 0);
  EXPECT_EQ(avisos(), "todo|faltan triggers trg_resumen_*: el resumen se borró y los informes van en vivo hasta que "
                      "vuelvan");
  // The audit still ran, each time.
  EXPECT_EQ(n("resumen_avisos", "periodo = 'cubo muestra'"), 3);
}

TEST_F(Trabajo, UnaCorridaQueEncuentraOtraTrabajandoTerminaEnSeguida) {
  b.venta("2024-07-01 04:00:00", 1000);
  std::promise<void> tomado, soltar;
  // The lock must be held by another thread: calling try_lock on a std::mutex the same thread
  // already owns is undefined. `tomado` makes sure it is held before the run starts, and `soltar`
  // keeps it held until the checks are done.
  std::thread otra([&] {
    std::lock_guard trabajando(cerrojo_del_trabajo());
    tomado.set_value();
    soltar.get_future().wait();
  });
  tomado.get_future().wait();
  correr();
  EXPECT_EQ(todas_las_filas(), 0);
  // Not even the audit's notice: the run returned before its first step.
  EXPECT_EQ(n("resumen_avisos"), 0);
  soltar.set_value();
  otra.join();
  correr();
  EXPECT_EQ(n("resumen_dia"), 14);
  EXPECT_EQ(b.filas("SELECT periodo, detalle FROM resumen_avisos"),
            "cubo muestra|1 diferencia(s) en lo derivado: ventas.fecha_local #1: guardado None / recalculado "
            "'2024-07-01 00:00:00'");
}

TEST(ConsolidarMes, SoloConTodosLosDiasConfiablesYUnaVez) {
  puro::tiempo::HoraFijaDelHilo hora(apoyo::kJulio);
  BaseResumida b;
  b.dias("2024-04-01", "2024-04-30");
  // Product 1 has its later sale under the lower id, so the date must decide; product 2 checks
  // that a NULL name survives. The plate row of 1 May sits exactly on the excluded end of April's
  // range.
  b.sql("UPDATE resumen_dia SET cobros = 1, total_cent = 100 WHERE dia IN ('2024-04-01', '2024-04-30');"
        "INSERT INTO resumen_dia_nombre VALUES ('2024-04-01', 1, '2024-04-01 15:00:00', 7, 'primero'), "
        "('2024-04-30', 1, '2024-04-30 15:00:00', 3, 'último'), ('2024-04-30', 2, '2024-04-30 15:00:00', 4, NULL);"
        "INSERT INTO resumen_dia_turno VALUES ('2024-04-01', 0, 1, 100), ('2024-04-30', 0, 1, 100);"
        "INSERT INTO resumen_dia_plato VALUES ('2024-05-01', 1, 'unidad', 0, 1, 1, 1, 1)");  // May's
  const auto abril = dias_del_mes("2024-04");
  const auto mes = [&] {
    return b.filas("SELECT mes, dias, cobros, total_cent FROM resumen_mes") + " / " +
           b.filas("SELECT id_producto, ult_desc FROM resumen_mes_nombre") + " / " +
           b.filas("SELECT id_turno, cobros, total_cent FROM resumen_mes_turno") + " / " +
           b.filas("SELECT count(*) FROM resumen_mes_plato");
  };

  b.sql("UPDATE resumen_dia SET desconfiado = 1 WHERE dia = '2024-04-15'");
  // Declining to roll up is a success, so the result is true while the tables stay empty.
  ASSERT_TRUE(consolidar_mes(b.ruta(), "2024-04", abril));
  EXPECT_EQ(mes(), " /  /  / 0");
  // Absent instead of distrusted, the day still leaves 29 of 30.
  b.sql("DELETE FROM resumen_dia WHERE dia = '2024-04-15'");
  ASSERT_TRUE(consolidar_mes(b.ruta(), "2024-04", abril));
  EXPECT_EQ(mes(), " /  /  / 0");

  b.dia("2024-04-15");
  ASSERT_TRUE(consolidar_mes(b.ruta(), "2024-04", abril));
  // Two days with one payment of 100 each give 2 and 200; the other 28 add nothing.
  EXPECT_EQ(mes(), "2024-04|30|2|200 / 1|último; 2|None / 0|2|200 / 0");
  // The days now disagree with the month, but an existing month row is never replaced.
  b.sql("UPDATE resumen_dia SET cobros = 5");
  ASSERT_TRUE(consolidar_mes(b.ruta(), "2024-04", abril));
  EXPECT_EQ(mes(), "2024-04|30|2|200 / 1|último; 2|None / 0|2|200 / 0");
}

// A run queued on the job's own thread reads the clock as it is: the only
// sale of the database is `dias` days before today.
void venta_hace(BaseResumida& b, int dias) {
  const auto hoy = reloj::hoy_local();
  ASSERT_TRUE(hoy);
  // Placed at local midnight of that day, so a run stores exactly `dias` days, ending yesterday.
  b.venta(*medianoche_utc(*puro::tiempo::restar_dias(*hoy, dias)), 1000);
}

TEST(Encolar, CorreEnSuHiloYQuitaSuMarca) {
  { std::lock_guard espera(cerrojo_del_trabajo()); }
  BaseResumida b;
  venta_hace(b, 2);
  const auto trabajos = b.carpeta().ruta() / "trabajos";
  std::filesystem::create_directories(trabajos);
  encolar(b.ruta(), trabajos.string());
  // Needed before reading the results, and before `b` goes away under a run still at work.
  esperar_corridas();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(trabajos), std::filesystem::directory_iterator()), 0);
  EXPECT_EQ(b.entero("SELECT count(*) FROM resumen_dia"), 2);
}

// The end of the process asks a run to stop: it ends before its next day
// (what it committed stays) instead of working on while the process ends
// around it; allowed again, the next run stores the rest.
TEST(Encolar, UnaCorridaSeDetieneAntesDelDiaSiguiente) {
  { std::lock_guard espera(cerrojo_del_trabajo()); }
  BaseResumida b;
  venta_hace(b, 30);
  // Another writer holds the database: the run waits in its first day.
  sqlite3* otra = nullptr;
  ASSERT_EQ(sqlite3_open(b.ruta().c_str(), &otra), SQLITE_OK);
  // Takes SQLite's write lock, so the run can read but cannot commit a day.
  ASSERT_EQ(sqlite3_exec(otra, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  encolar(b.ruta(), std::nullopt);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Set before the lock is released: in the other order the run could store several days before it
  // saw the flag.
  pedir_que_paren();
  sqlite3_exec(otra, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(otra);
  // The limit turns a run that does not stop into a failed test instead of a hang.
  EXPECT_TRUE(esperar_corridas_hasta(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
  EXPECT_FALSE(hay_corridas());
  // At most the day that was waiting for the lock; the bound also holds if the run had not got
  // that far.
  EXPECT_LE(b.entero("SELECT count(*) FROM resumen_dia"), 1);
  // Asked to stop, a new run does nothing at all.
  ejecutar_precalculo(b.ruta());
  EXPECT_LE(b.entero("SELECT count(*) FROM resumen_dia"), 1);
  // The flag belongs to the process: left set, it would make the runs of later tests do nothing.
  pedir_que_paren(false);
  ejecutar_precalculo(b.ruta());
  EXPECT_EQ(b.entero("SELECT count(*) FROM resumen_dia"), 30);
}

}  // namespace
}  // namespace caja::precalculo
