/*
 * Runs the counting metrics and franja_de_hora against a small database built anew for each test,
 * under a fixed clock. A test inserts rows through the fixture, calls a metric and compares its
 * rows as JSON text, so key order, number format and row order are all part of what is checked. An
 * empty period {} means the default window before the fixed clock: the March 2025 rows fall inside
 * it and the January ones outside. Ids come from the database and are spliced into the expected
 * text.
 */
#include "caja/informes/conteos.h"

#include <gtest/gtest.h>

#include <string>

#include "caja/informes/apoyo_pruebas.h"

namespace caja::informes {
namespace {

using apoyo::de;
using nucleo::ErrorNegocio;
using puro::tiempo::Fecha;

class Conteos : public ::testing::Test {
 protected:
  // Declared before b, so the clock is already fixed when the database is built and stays fixed
  // until it is gone. Without it the default window would follow the real date and lose the March
  // 2025 rows.
  puro::tiempo::HoraFijaDelHilo hora = apoyo::mediodia();
  apoyo::BaseDeInformes b;
};

TEST_F(Conteos, VentasPorMesaJuntaSinMesaYSoloCuentaLasPagadas) {
  const int64_t cinco = b.sesion("5");
  // The session carries the text "LLEVAR" as its table, so the expected "Sin mesa" shows that the
  // type decides and not the text.
  const int64_t llevar = b.sesion("LLEVAR", "llevar");
  b.venta("2025-03-10 15:00:00", 100000);                       // no session
  b.venta("2025-03-10 16:00:00", 50000, "pagada", llevar);      // take-away
  b.venta("2025-03-11 15:00:00", 200000, "pagada", cinco);
  // An open and a cancelled sale with a total of 999 would show up at once in vendido if the state
  // filter let them through.
  b.venta("2025-03-11 16:00:00", 999, "abierta", cinco);
  b.venta("2025-03-11 17:00:00", 999, "cancelada");
  // 100000 without a session plus 50000 of take-away make the 150000 of "Sin mesa". ROUND returns
  // a real number, hence the ".0".
  EXPECT_EQ(de(ventas_por_mesa(b.ruta(), {})),
            R"([{"mesa": "5", "cobros": 1, "vendido": 200000.0}, {"mesa": "Sin mesa", "cobros": 2, "vendido": 150000.0}])");

  const auto r = ventas_por_mesa(b.ruta(), {});
  EXPECT_EQ(de(r, "nombre"), R"x("vendido por mesa (D130.1: la mesa de la sesión, ventas.id_sesion)")x");
  EXPECT_EQ(de(r, "excluidas"), "0");
  EXPECT_EQ(de(r, "motivo_exclusion"),
            R"("ninguna: las cuentas sin mesa y la venta sin cuenta, de antes de la migración 21, van en \"Sin mesa\", )"
            R"(no desaparecen")");
  // A period without sales keeps its four other keys.
  const auto vacio = ventas_por_mesa(b.ruta(), {{}, Fecha{2025, 1, 1}, Fecha{2025, 1, 2}});
  EXPECT_EQ(de(vacio), "[]");
  EXPECT_EQ(de(vacio, "no_mide"), de(r, "no_mide"));
}

TEST_F(Conteos, LlamadosPorMesa) {
  const int64_t uno = b.sesion("1"), dos = b.sesion("2"), llevar = b.sesion("LLEVAR", "llevar");
  // Three states on one table separate the two counts: llamados 3, atendidos 1.
  for (const char* estado : {"atendido", "pendiente", "vencido"}) b.llamado(dos, estado, "2025-03-10 15:00:00");
  b.llamado(uno, "atendido", "2025-03-10 15:00:00");
  // An undone call still counts as a call but not as attended, which gives table 1 its 2 and 1.
  b.llamado(uno, "deshecho", "2025-03-01 15:00:00");
  b.llamado(llevar, "pendiente", "2025-03-10 15:00:00");
  b.llamado(uno, "atendido", "2025-01-10 15:00:00");  // before the period
  EXPECT_EQ(de(llamados_por_mesa(b.ruta(), {})),
            R"([{"mesa": "2", "llamados": 3, "atendidos": 1}, {"mesa": "1", "llamados": 2, "atendidos": 1}, )"
            R"({"mesa": "Sin mesa", "llamados": 1, "atendidos": 0}])");
}

TEST_F(Conteos, AgotadosPorPlato) {
  const int64_t s = b.sesion("1");
  const int64_t pizza = b.producto("Pizza"), empanada = b.producto("Empanada"), sopa = b.producto("Sopa");
  // Every notice hangs from this one pizza line, yet the counts follow the dish named in the
  // notice itself.
  const int64_t linea = b.pedido_con_linea(s, "2025-03-10 15:00:00", pizza);
  b.agotado(pizza, linea, "2025-03-10 15:00:00");
  b.agotado(pizza, linea, "2025-03-12 18:30:00");
  // Sopa is inserted before Empanada, so their tie at one notice comes out in name order only if
  // the statement sorts by name.
  b.agotado(sopa, linea, "2025-03-11 15:00:00");
  b.agotado(empanada, linea, "2025-03-09 15:00:00");
  b.agotado(empanada, linea, "2025-01-09 15:00:00");  // before the period
  EXPECT_EQ(de(agotados_por_plato(b.ruta(), {})),
            "[{\"id_producto\": " + std::to_string(pizza) +
                R"(, "plato": "Pizza", "veces": 2, "ultimo": "2025-03-12 18:30:00"}, {"id_producto": )" +
                std::to_string(empanada) +
                R"(, "plato": "Empanada", "veces": 1, "ultimo": "2025-03-09 15:00:00"}, {"id_producto": )" +
                std::to_string(sopa) + R"(, "plato": "Sopa", "veces": 1, "ultimo": "2025-03-11 15:00:00"}])");
}

TEST_F(Conteos, VentasPorPersonaConSuGrupoSinPersona) {
  const int64_t ana = b.usuario("Ana", "mozo");
  b.venta("2025-03-10 15:00:00", 30000, "pagada", 0, ana);
  b.venta("2025-03-10 15:00:00", 20000, "pagada", 0, ana);
  b.venta("2025-03-10 16:00:00", 40000);
  // Foreign keys are switched off because the insert names user 999, who has no row. The state is
  // left out too, so the expected 5000 also relies on the column's default being 'pagada'.
  b.sql("PRAGMA foreign_keys = OFF; INSERT INTO ventas (fecha_venta, total, id_usuario) VALUES ('2025-03-10 "
        "17:00:00', 5000, 999)");  // a user no longer there
  // Rows run from most to least sold: 30000 + 20000 = 50000 for Ana, then 40000, then 5000.
  EXPECT_EQ(de(ventas_por_persona(b.ruta(), {})),
            "[{\"id_usuario\": " + std::to_string(ana) +
                R"(, "usuario": "Ana", "cobros": 2, "vendido": 50000.0}, )"
                R"({"id_usuario": null, "usuario": "Sin persona asignada", "cobros": 1, "vendido": 40000.0}, )"
                R"({"id_usuario": 999, "usuario": null, "cobros": 1, "vendido": 5000.0}])");
}

TEST_F(Conteos, PedidosPorFranjaEnHoraDeAsuncion) {
  const int64_t s = b.sesion("1");
  b.pedido(s, "2025-03-11 02:30:00");  // 23:30 of the 10th
  b.pedido(s, "2025-03-10 16:45:00");  // 13:45
  b.pedido(s, "2025-03-12 16:00:00");
  b.sql("INSERT INTO pedidos (id_sesion, fecha_pedido, estado) VALUES (" + std::to_string(s) +
        ", '2025-03-12 03:10:00', 'cancelado')");  // 00:10, cancelled orders count too
  // The two orders at 13:00 are from different days and share a slot, since the date plays no part
  // in the grouping. The midnight slot comes first although its order is later than the others.
  EXPECT_EQ(de(pedidos_por_franja(b.ruta(), {})),
            R"([{"franja": "00:00-01:00", "pedidos": 1}, {"franja": "13:00-14:00", "pedidos": 2}, )"
            R"({"franja": "23:00-00:00", "pedidos": 1}])");

  // Winter of 2024 was UTC-4: the same UTC hour is an hour earlier.
  b.pedido(s, "2024-06-10 17:45:00");
  // 17:45 UTC less four hours is 13:45. Using the same day for both ends still covers that whole
  // day.
  EXPECT_EQ(de(pedidos_por_franja(b.ruta(), {{}, Fecha{2024, 6, 10}, Fecha{2024, 6, 10}})),
            R"([{"franja": "13:00-14:00", "pedidos": 1}])");
}

TEST_F(Conteos, FranjaDeHora) {
  // Cases cover the wrap at midnight, an exact local midnight (03:00 UTC), the ISO form with an
  // offset, and a fraction of a second just before the hour changes.
  const struct {
    const char* texto;
    const char* franja;
  } casos[] = {
      {"2025-03-11 02:30:00", "23:00-00:00"},
      {"2025-03-10 16:45:00", "13:00-14:00"},
      {"2025-03-10 03:00:00", "00:00-01:00"},
      {"2025-03-10T16:45:00+00:00", "13:00-14:00"},
      {"2024-06-10 04:59:59.123", "00:00-01:00"},
  };
  // A failed conversion becomes the text "error", which matches no slot, so the case fails with
  // its input printed.
  for (const auto& c : casos) EXPECT_EQ(franja_de_hora(c.texto).valor_o("error"), c.franja) << c.texto;
  EXPECT_EQ(franja_de_hora("ayer").error(),
            ErrorNegocio::Valor("time data 'ayer' does not match format '%Y-%m-%d %H:%M:%S'"));

  // The metric fails with the same error, whole.
  const int64_t s = b.sesion("1");
  b.pedido(s, "2025-03-10 16:45:00");
  // This stamp lacks its seconds. It follows a good one, so the check shows that the metric
  // returns the error and not the count so far.
  b.pedido(s, "2025-03-10 16:45");
  EXPECT_EQ(pedidos_por_franja(b.ruta(), {{}, Fecha{2025, 3, 10}, Fecha{2025, 3, 10}}).error(),
            ErrorNegocio::Valor("time data '2025-03-10 16:45' does not match format '%Y-%m-%d %H:%M:%S'"));
}

TEST_F(Conteos, ApurosPorPlatoYFranja) {
  const int64_t s = b.sesion("1");
  // Byte order puts "Z" before "p" and both before "Ñ". A sort ignoring case or following the
  // Spanish alphabet would give a different result, so these names pin the comparison.
  const int64_t pizza = b.producto("pizza"), zapallo = b.producto("Zapallo"), noquis = b.producto("Ñoquis");
  b.apuro(s, pizza, "2025-03-10 15:05:00");  // pizza 12:00 twice
  // 15:05 and 15:55 UTC on two days are 12:05 and 12:55 local time, hence one group with 2
  // requests.
  b.apuro(s, pizza, "2025-03-11 15:55:00");
  b.apuro(s, pizza, "2025-03-10 22:00:00");  // pizza 19:00
  b.apuro(s, noquis, "2025-03-10 22:10:00");  // Ñoquis 19:00
  b.apuro(s, zapallo, "2025-03-10 22:20:00");  // Zapallo 19:00
  // Among the groups with one request, the earlier hour goes ahead of the dish name, so this one
  // precedes those at 19:00.
  b.apuro(s, zapallo, "2025-03-10 12:00:00");  // Zapallo 09:00
  b.apuro(s, zapallo, "2025-01-10 12:00:00");  // before the period
  const std::string p = std::to_string(pizza), z = std::to_string(zapallo), n = std::to_string(noquis);
  EXPECT_EQ(de(apuros_por_plato_y_franja(b.ruta(), {})),
            "[{\"id_producto\": " + p + R"(, "plato": "pizza", "franja": "12:00-13:00", "apuros": 2}, )" +
                "{\"id_producto\": " + z + R"(, "plato": "Zapallo", "franja": "09:00-10:00", "apuros": 1}, )" +
                "{\"id_producto\": " + z + R"(, "plato": "Zapallo", "franja": "19:00-20:00", "apuros": 1}, )" +
                "{\"id_producto\": " + p + R"(, "plato": "pizza", "franja": "19:00-20:00", "apuros": 1}, )" +
                "{\"id_producto\": " + n + R"(, "plato": "Ñoquis", "franja": "19:00-20:00", "apuros": 1}])");
}

TEST_F(Conteos, TicketPromedioRedondeaAlPar) {
  // With no sales the total is the integer 0, without a decimal part, and the average is null.
  EXPECT_EQ(de(ticket_promedio_por_cobro(b.ruta(), {})), R"([{"cobros": 0, "total": 0, "ticket_promedio": null}])");
  b.venta("2025-03-10 15:00:00", 50000);
  b.venta("2025-03-10 16:00:00", 50001);
  // If this cancelled sale counted, there would be 3 sales and a total of 170001.
  b.venta("2025-03-10 17:00:00", 70000, "cancelada");
  // The exact average is 50000.5. Rounding halves up would give 50001, so this pair of totals
  // tells the two rules apart.
  EXPECT_EQ(de(ticket_promedio_por_cobro(b.ruta(), {})),
            R"([{"cobros": 2, "total": 100001, "ticket_promedio": 50000}])");
  // Brings the total to 100003 over 3 sales, 33334.33 each, which checks an ordinary rounding next
  // to the tie above.
  b.venta("2025-03-10 18:00:00", 2);
  EXPECT_EQ(de(ticket_promedio_por_cobro(b.ruta(), {})),
            R"([{"cobros": 3, "total": 100003, "ticket_promedio": 33334}])");
}

}  // namespace
}  // namespace caja::informes
