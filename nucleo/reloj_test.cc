/*
 * Opens a connection on a temporary database and checks that SQLite's current time follows the
 * thread's fixed time while the HoraFijaDelHilo object lives, and the system clock once it is
 * gone. The connection is opened before the time is fixed, so a clock captured at opening would
 * fail here.
 */
#include "nucleo/reloj.h"

#include <gtest/gtest.h>

#include <thread>

#include "nucleo/conexion.h"
#include "nucleo/filas.h"
#include "pruebas/apoyo.h"

namespace nucleo {
namespace {

using puro::tiempo::FechaHora;

// 04:05:06 is 4 * 3600 + 5 * 60 + 6 = 14706 seconds into the day. The nanoseconds are there to
// show the cut to 123 milliseconds.
FechaHora el_1_de_mayo() { return FechaHora{{2024, 5, 1}, 4 * 3600 + 5 * 60 + 6, 123456789}; }

// A failed query is recorded as a test failure and gives an empty row, as does a result without
// rows, so the caller can go on.
FilaPy leer(ConexionBd& s, const char* sql) {
  auto r = leer_una_fila(s.conexion, sql);
  EXPECT_TRUE(r.ok());
  return r.ok() && r->has_value() ? **r : FilaPy{};
}

TEST(Reloj, LaConexionSigueLaHoraFijaDelHilo) {
  pruebas::CarpetaTemporal dir;
  auto s = abrir_conexion(dir / "pos.db");
  ASSERT_TRUE(s.ok());
  const char* sql =
      "SELECT current_timestamp AS ts, current_date AS d, current_time AS t, datetime('now') AS dt, "
      "strftime('%Y-%m-%d %H:%M:%f', 'now') AS f, julianday('now') = julianday('2024-05-01 04:05:06.123') AS jd";
  {
    puro::tiempo::HoraFijaDelHilo fija(el_1_de_mayo());
    EXPECT_EQ(ahora_utc(), el_1_de_mayo());
    FilaPy f = leer(*s, sql);
    EXPECT_EQ(f.celda("ts"), ValorSql::texto("2024-05-01 04:05:06"));
    EXPECT_EQ(f.celda("d"), ValorSql::texto("2024-05-01"));
    EXPECT_EQ(f.celda("t"), ValorSql::texto("04:05:06"));
    EXPECT_EQ(f.celda("dt"), ValorSql::texto("2024-05-01 04:05:06"));
    EXPECT_EQ(f.celda("f"), ValorSql::texto("2024-05-01 04:05:06.123"));
    // SQLite holds date-times in whole milliseconds, so both sides of the comparison give the same
    // double and the equality answers 1.
    EXPECT_EQ(f.celda("jd"), ValorSql::entero(1));

    // Column defaults read the same clock.
    ASSERT_TRUE(s->conexion
                    .ejecutar_lote("CREATE TABLE t (x, alta DATETIME DEFAULT CURRENT_TIMESTAMP);"
                                   "INSERT INTO t (x) VALUES (1)")
                    .ok());
    EXPECT_EQ(leer(*s, "SELECT alta FROM t").celda("alta"), ValorSql::texto("2024-05-01 04:05:06"));

    // Another thread without a fixed time sees the real clock.
    std::string otro;
    // Joined inside the block, so this thread's time is still fixed while the other one reads its
    // own.
    std::thread([&] {
      auto o = abrir_conexion(dir / "pos.db");
      ASSERT_TRUE(o.ok());
      otro = *leer(*o, "SELECT current_date AS d").celda("d").si_texto();
    }).join();
    EXPECT_NE(otro, "2024-05-01");
  }
  // Once the fixed time ends, the connection is back on the system clock.
  FilaPy f = leer(*s, "SELECT CAST(strftime('%s', 'now') AS INTEGER) AS ahora");
  int64_t sistema = puro::tiempo::segundos_desde_epoca(ahora_utc());
  ASSERT_NE(f.celda("ahora").si_entero(), nullptr);
  // The two clocks are read one after the other, so the seconds may differ slightly.
  EXPECT_NEAR(static_cast<double>(*f.celda("ahora").si_entero()), static_cast<double>(sistema), 5.0);
}

}  // namespace
}  // namespace nucleo
