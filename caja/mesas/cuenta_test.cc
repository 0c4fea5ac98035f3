/*
 * Builds one table session in a test database and checks the figures that armar_cuenta returns for
 * it, per diner and for the session as a whole. The fixture's SetUp writes the session, diners,
 * lines and a pending call, and the tests read the bill back by key. Expected values are compared
 * as JSON text, so 1525 and 1525.0 are different results. The second test switches the tip on
 * before asking for the bill, then covers rounding, the diner filter and an unknown session.
 */
#include "caja/mesas/cuenta.h"

#include <gtest/gtest.h>

#include "caja/mesas/apoyo_pruebas.h"

namespace caja::mesas::cuenta {
namespace {

using apoyo::clave;
using apoyo::js;
using apoyo::n;

// The rows add up to 3525: Ana 3000 with 2000 of it paid, Beto 500, and 25 on a line of no diner.
// Every expected figure below derives from these amounts, so changing a line here means
// recomputing both tests.
class Cuenta : public ::testing::Test, public apoyo::BaseDeMesas {
 protected:
  void SetUp() override {
    ASSERT_EQ(ejecutar("INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Sopa', 1000), (2, 'Queso', 1000);"
                       "INSERT INTO sesiones_mesa (mesa) VALUES ('5');"),
              "");
    sesion = entero("SELECT max(id) FROM sesiones_mesa");
    ASSERT_EQ(ejecutar("INSERT INTO comensales (id_sesion, etiqueta, numero_cuenta, ruc_solicitado, "
                       "razon_social_solicitada) VALUES (" + n(sesion) + ", 'Ana', 3, '80012345-6', 'Ana SA'), (" +
                       n(sesion) + ", 'Beto', NULL, NULL, NULL)"),
              "");
    ana = entero("SELECT min(id) FROM comensales");
    // Both diners come from one INSERT, Ana first, so Beto's id is the next one.
    beto = ana + 1;
    const int64_t p = pedido(sesion);
    // Quantities are in base units: 2000 of a "unidad" product are 2 pieces, so 2 x 1000 = 2000.
    linea(p, 1, 2000, "unidad", {{"id_comensal", n(ana)}, {"estado_pago", "'pagado'"}});
    linea(p, 1, 1000, "unidad", {{"id_comensal", n(ana)}});
    // For "kg" 500000 base units are 0.5, so the amount is 0.5 x 1000 = 500.
    linea(p, 2, 500000, "kg", {{"id_comensal", n(beto)}, {"estado_linea", "'terminado'"}});
    // Would add 1000 to Beto if cancelled lines counted; his expected subtotal stays 500.
    linea(p, 1, 1000, "unidad", {{"id_comensal", n(beto)}, {"estado_linea", "'cancelado'"}});
    const int64_t suelta = linea(p, 1, 1000);
    // The charged price now differs from the product's 1000, which shows that the bill uses
    // precio_cobrado. An amount of 25 also gives a tip of exactly 2.5 at 10 %, the tie that the
    // rounding test needs.
    ASSERT_EQ(ejecutar("UPDATE detalle_pedido SET precio_cobrado = 25 WHERE id = " + n(suelta)), "");
    ASSERT_EQ(ejecutar("INSERT INTO llamados (id_sesion, tipo, estado) VALUES (" + n(sesion) + ", 'cobro', 'pendiente')"), "");
  }
  int64_t sesion = 0, ana = 0, beto = 0;
};

TEST_F(Cuenta, PorComensalConLoPagadoYLoPendiente) {
  auto c = armar_cuenta(ruta(), sesion, std::nullopt);
  ASSERT_TRUE(c) << c.error().mensaje;
  const auto& comensales = *clave(*c, "comensales").si_lista();
  // Has to stop the test on a mismatch, since the entries are indexed right after.
  ASSERT_EQ(comensales.size(), 3u);
  // Amounts are the line amounts as the database computes them (floats).
  // Diner id order, then the lines of no diner; the cancelled line is gone.
  EXPECT_EQ(js(clave(comensales[0], "etiqueta")), "\"Ana\"\n");
  EXPECT_EQ(js(clave(comensales[0], "receptor")), "{\"documento\":\"80012345-6\",\"razon_social\":\"Ana SA\"}\n");
  EXPECT_EQ(js(clave(comensales[1], "receptor")), "null\n");
  EXPECT_EQ(js(clave(comensales[2], "id_comensal")), "null\n");
  EXPECT_EQ(js(clave(comensales[2], "comensal")), "\"Sin asignar\"\n");
  EXPECT_EQ(clave(comensales[1], "lineas").si_lista()->size(), 1u);

  const std::pair<std::string, std::string> ana_cifras[] = {
      {"subtotal", "3000.0"}, {"pagado", "2000.0"}, {"pendiente", "1000.0"}, {"taxa_servicio", "0"},
      {"propina_a_cobrar", "0"}, {"total", "3000.0"}, {"a_cobrar", "1000.0"}, {"numero_cuenta", "3"},
  };
  for (const auto& [k, esperado] : ana_cifras) EXPECT_EQ(js(clave(comensales[0], k)), esperado + "\n") << k;
  const auto& queso = (*clave(comensales[1], "lineas").si_lista())[0];
  // The id is taken from the bill itself because the database assigns it. js ends its text with a
  // newline, which substr cuts off so that the id fits inside the expected object.
  EXPECT_EQ(js(queso), "{\"cantidad\":0.5,\"cantidad_base\":500000,\"estado\":\"terminado\",\"id_detalle\":" +
                           js(clave(queso, "id_detalle")).substr(0, js(clave(queso, "id_detalle")).size() - 1) +
                           ",\"importe\":500.0,\"pagado\":false,\"precio_unitario\":1000,\"producto\":\"Queso\","
                           "\"vendido_por\":\"kg\"}\n");

  // Three lines are unpaid: Ana's second, Beto's and the loose one, 1000 + 500 + 25 = 1525.
  const std::pair<std::string, std::string> arriba[] = {
      {"subtotal", "3525.0"}, {"pagado", "2000.0"}, {"pendiente", "1525.0"}, {"total", "3525.0"},
      {"falta_cobrar", "1525"}, {"renglones_sin_cobrar", "3"}, {"falta_atender", "1"}, {"moneda", "\"PYG\""},
      {"propina_activa", "false"}, {"id_sesion", n(sesion)},
  };
  for (const auto& [k, esperado] : arriba) EXPECT_EQ(js(clave(*c, k)), esperado + "\n") << k;
  // Pins the number of top-level keys, so adding or dropping one has to be reflected here.
  EXPECT_EQ(c->si_dict()->size(), 16u);
}

TEST_F(Cuenta, PropinaRedondeadaComoPythonYFiltroDeComensal) {
  ASSERT_EQ(ejecutar("UPDATE configuracion_local SET propina_activa = 1, taxa_servicio_porcentaje = 0.1"), "");
  // Filtering by Beto must shorten only the list of diners; the top-level figures still cover
  // 3525.
  auto c = armar_cuenta(ruta(), sesion, beto);
  ASSERT_TRUE(c) << c.error().mensaje;
  const auto& comensales = *clave(*c, "comensales").si_lista();
  ASSERT_EQ(comensales.size(), 1u);
  EXPECT_EQ(js(clave(comensales[0], "etiqueta")), "\"Beto\"\n");
  EXPECT_EQ(js(clave(comensales[0], "taxa_servicio")), "50\n");
  EXPECT_EQ(js(clave(comensales[0], "a_cobrar")), "550.0\n");
  // The whole session stays on top: 0.1 * 3525 = 352.5, rounded to even.
  EXPECT_EQ(js(clave(*c, "taxa_servicio")), "352\n");
  // The tip still to charge is worked out on the unpaid 1525, not on the whole 3525; rounding
  // halves up would give 153.
  EXPECT_EQ(js(clave(*c, "propina_a_cobrar")), "152\n");  // 152.5
  EXPECT_EQ(js(clave(*c, "total")), "3877.0\n");

  auto todo = armar_cuenta(ruta(), sesion, std::nullopt);
  ASSERT_TRUE(todo);
  const auto& suelta = (*clave(*todo, "comensales").si_lista())[2];
  EXPECT_EQ(js(clave(suelta, "taxa_servicio")), "2\n");  // round(2.5)
  EXPECT_EQ(js(clave(suelta, "total")), "27.0\n");

  auto nada = armar_cuenta(ruta(), 999, std::nullopt);
  ASSERT_FALSE(nada);
  EXPECT_EQ(nada.error().mensaje, "Sesión 999 no existe");
}

}  // namespace
}  // namespace caja::mesas::cuenta
