/*
 * Checks the four service-time metrics against a small database that each test fills by hand. A
 * test inserts records at chosen minutes, runs the metric over the default period and compares the
 * rows as text, then compares excluidas on its own. Records that must be left out sit beside those
 * that count, so a wrong filter shows up as a changed average, an extra row or a different
 * excluidas. The March 2025 dates match the default period only because the fixture fixes the
 * clock.
 */
#include "caja/informes/tiempos.h"

#include <gtest/gtest.h>

#include <string>

#include "caja/informes/apoyo_pruebas.h"

namespace caja::informes {
namespace {

using apoyo::de;

class Tiempos : public ::testing::Test {
 protected:
  // Declared before the database, because members are built in this order: the fixed time is
  // already in force when the database is created and is released after it.
  puro::tiempo::HoraFijaDelHilo hora = apoyo::mediodia();
  apoyo::BaseDeInformes b;
  std::string n(int64_t id) { return std::to_string(id); }
};

// The averages can be followed by hand. Ana has 3.5 and 1440.5 minutes, 1444 / 2 = 722.0; Zoe has
// 1 and 2, so 1.5; beto has 7 twice, so 7.0. All three have two calls, which leaves the order to
// the name alone.
TEST_F(Tiempos, LlamadoAtendidoPorPersona) {
  const int64_t zoe = b.usuario("Zoe", "mozo"), beto = b.usuario("beto", "mozo"), ana = b.usuario("Ana", "mozo");
  const int64_t s = b.sesion("1");
  // Zoe and beto tie at two: BINARY order puts every capital first.
  b.llamado(s, "atendido", "2025-03-10 15:00:00", beto, "2025-03-10 15:07:00");
  b.llamado(s, "atendido", "2025-03-10 16:00:00", beto, "2025-03-10 16:07:00");
  b.llamado(s, "atendido", "2025-03-10 15:00:00", zoe, "2025-03-10 15:01:00");
  b.llamado(s, "atendido", "2025-03-10 15:00:00", zoe, "2025-03-10 15:02:00");
  b.llamado(s, "atendido", "2025-03-10 15:00:00", ana, "2025-03-10 15:03:30");
  b.llamado(s, "atendido", "2025-03-15 23:00:00", ana, "2025-03-16 23:00:30");  // answered after the period: counts
  b.llamado(s, "atendido", "2025-02-13 23:00:00", ana, "2025-03-10 23:00:00");  // created before it: not
  // Calls left out and counted: no person (a device without a staff
  // session), no resolution time.
  b.llamado(s, "atendido", "2025-03-10 15:00:00", 0, "2025-03-10 15:03:00");
  b.llamado(s, "atendido", "2025-03-10 15:00:00", ana);
  // Never counted: other states, and a person no longer there.
  b.llamado(s, "pendiente", "2025-03-10 15:00:00");
  b.llamado(s, "vencido", "2025-03-10 15:00:00", 0, "2025-03-10 15:30:00");
  b.llamado(s, "deshecho", "2025-03-10 15:00:00", ana, "2025-03-10 15:30:00");
  // Foreign keys are off so that the row can name user 999, who does not exist. It has both a
  // person id and a resolution time, so it does not raise excluidas, and with no user to name it
  // gives no row either.
  b.sql("PRAGMA foreign_keys = OFF; INSERT INTO llamados (id_sesion, estado, fecha_creacion, id_usuario_resuelve, "
        "fecha_resolucion) VALUES (" + n(s) + ", 'atendido', '2025-03-10 15:00:00', 999, '2025-03-10 15:03:00')");

  const auto r = llamado_a_atendido_por_persona(b.ruta(), {});
  EXPECT_EQ(de(r), "[{\"id_usuario\": " + n(ana) + R"(, "usuario": "Ana", "cantidad": 2, "promedio_min": 722.0}, )" +
                       "{\"id_usuario\": " + n(zoe) + R"(, "usuario": "Zoe", "cantidad": 2, "promedio_min": 1.5}, )" +
                       "{\"id_usuario\": " + n(beto) + R"(, "usuario": "beto", "cantidad": 2, "promedio_min": 7.0}])");
  EXPECT_EQ(de(r, "excluidas"), "2");
  EXPECT_EQ(de(r, "nombre"), R"x("llamado → atendido por persona (hasta que el mozo marca atendido)")x");
}

TEST_F(Tiempos, ListoEntregadoIgnoraLoQueNacioEntregado) {
  const int64_t ana = b.usuario("Ana", "mozo");
  const int64_t s = b.sesion("1");
  const int64_t linea = b.pedido_con_linea(s, "2025-03-10 15:00:00", b.producto("Pizza"));
  b.listo(linea, "entregado", "2025-03-10 15:20:00", ana, "2025-03-10 15:24:00");
  // Were this record counted, Ana would show two records and (4 + 0) / 2 = 2.0 instead of one and
  // 4.0.
  b.listo(linea, "entregado", "2025-03-10 15:20:00", ana, "2025-03-10 15:20:00", 1);
  b.listo(linea, "entregado", "2025-03-10 15:20:00", 0, "2025-03-10 15:20:00", 1);  // neither row nor excluded
  b.listo(linea, "entregado", "2025-03-10 15:20:00", 0, "2025-03-10 15:24:00");
  b.listo(linea, "pendiente", "2025-03-10 15:20:00");
  const auto r = listo_a_entregado_por_persona(b.ruta(), {});
  EXPECT_EQ(de(r), "[{\"id_usuario\": " + n(ana) + R"(, "usuario": "Ana", "cantidad": 1, "promedio_min": 4.0}])");
  // The one excluded record is the delivery at 15:24 without a person; the pending one is in
  // neither figure.
  EXPECT_EQ(de(r, "excluidas"), "1");
}

TEST_F(Tiempos, PermanenciaPorMesaComoTexto) {
  const int64_t p = b.producto("Pizza");
  const auto cerrada = [&](const char* mesa, const char* abre, const char* cierra, const char* tipo = "mesa",
                           bool pidio = true) {
    // The order is placed at the opening minute, so a session with pidio false differs from the
    // others only in having no order.
    const int64_t s = b.sesion(mesa, tipo, "cerrada", abre, cierra);
    if (pidio) b.pedido_con_linea(s, abre, p);
  };
  cerrada("9", "2025-03-10 15:00:00", "2025-03-10 16:00:00");
  cerrada("10", "2025-03-10 15:00:00", "2025-03-10 15:30:00");
  cerrada("2", "2025-03-10 15:00:00", "2025-03-10 15:10:00");
  cerrada("2", "2025-03-11 15:00:00", "2025-03-11 15:20:00");
  cerrada("3", "2025-03-11 15:00:00", "2025-03-11 18:00:00", "mesa", false);  // never ordered
  cerrada("LLEVAR", "2025-03-11 15:00:00", "2025-03-11 15:05:00", "llevar");
  cerrada("4", "2025-03-11 15:00:00", "");  // closed without its time: excluded
  cerrada("5", "2025-03-11 15:00:00", "", "mesa", false);
  b.pedido_con_linea(b.sesion("6"), "2025-03-11 15:00:00", p);  // still open
  const auto r = permanencia_por_mesa(b.ruta(), {});
  // Table 2 averages 10 and 20 minutes to 15.0. Table 10 stands before table 9, where an order by
  // table number would give 2, 9, 10.
  EXPECT_EQ(de(r), R"([{"mesa": "2", "ocupaciones": 2, "permanencia_promedio_min": 15.0}, )"
                   R"({"mesa": "10", "ocupaciones": 1, "permanencia_promedio_min": 30.0}, )"
                   R"({"mesa": "9", "ocupaciones": 1, "permanencia_promedio_min": 60.0}])");
  // Only table 4. Table 5 lacks its closing time too, but it never ordered, so it is no occupation
  // to begin with.
  EXPECT_EQ(de(r, "excluidas"), "1");
}

TEST_F(Tiempos, TardanzaDeLosPlatosQueSePreparan) {
  const int64_t s = b.sesion("1");
  const int64_t pizza = b.producto("Pizza"), sopa = b.producto("Sopa", "1"), gaseosa = b.producto("Gaseosa", "0");
  const auto terminada = [&](int64_t producto, const char* pedido, const char* terminado) {
    // The extra columns are pieces of SQL, so texts carry their own quotes and a missing time is
    // the word NULL.
    b.pedido_con_linea(s, pedido, producto,
                       {{"estado_linea", "'terminado'"}, {"terminado_en", terminado ? apoyo::lit(terminado) : "NULL"}});
  };
  terminada(pizza, "2025-03-10 15:00:00", "2025-03-10 15:12:00");
  terminada(sopa, "2025-03-10 15:00:00", "2025-03-10 15:12:00");
  terminada(sopa, "2025-03-10 15:00:00", "2025-03-10 15:20:00");
  terminada(gaseosa, "2025-03-10 15:00:00", "2025-03-10 15:01:00");  // not prepared: no row
  terminada(gaseosa, "2025-03-10 15:00:00", nullptr);                // but counted when it lacks its time
  terminada(pizza, "2025-03-10 15:00:00", nullptr);
  b.pedido_con_linea(s, "2025-03-10 15:00:00", pizza, {{"terminado_en", "'2025-03-10 15:02:00'"}});  // not finished
  const auto r = tardanza_por_plato(b.ruta(), {});
  // Sopa averages 12 and 20 minutes to 16.0 and goes before Pizza with 12.0, the slowest first.
  EXPECT_EQ(de(r), "[{\"id_producto\": " + n(sopa) + R"(, "plato": "Sopa", "lineas": 2, "promedio_min": 16.0}, )" +
                       "{\"id_producto\": " + n(pizza) + R"(, "plato": "Pizza", "lineas": 1, "promedio_min": 12.0}])");
  // One Gaseosa and one Pizza line without a time. The filter on prepared dishes applies to the
  // rows, not to this count.
  EXPECT_EQ(de(r, "excluidas"), "2");
}

TEST_F(Tiempos, PeriodoVacio) {
  // The four metrics share one signature, so the list can hold them as plain function pointers.
  // Without records each must give an empty list and a zero, not a null.
  for (auto f : {llamado_a_atendido_por_persona, listo_a_entregado_por_persona, permanencia_por_mesa,
                 tardanza_por_plato}) {
    const auto r = f(b.ruta(), {});
    EXPECT_EQ(de(r), "[]");
    EXPECT_EQ(de(r, "excluidas"), "0");
  }
}

}  // namespace
}  // namespace caja::informes
