/*
 * Follows a cancelled line from the cash desk's cancellation to the kitchen's acknowledgement, the
 * kitchen's suggestion and the final reconciliation. SetUp seeds two open tables and one order on
 * table 9, and each test adds the lines it needs. Tests of the cancelling itself go through
 * cancelar_linea; those of the later steps insert lines that are already cancelled, so they don't
 * depend on it. Refusals are checked by comparing a text of the affected tables before and after.
 */
#include "caja/mesas/cancelaciones.h"

#include <gtest/gtest.h>

#include "caja/db/cancelaciones.h"
#include "caja/formas.h"
#include "caja/mesas/apoyo_pruebas.h"
#include "caja/mesas/cocina.h"
#include "caja/mesas/titulos.h"
#include "nucleo/api.h"

namespace caja::mesas {
namespace {

using apoyo::a_las;
using apoyo::clave;
using apoyo::js;
using apoyo::n;
using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;
using puro::ValorPy;


// Ana's table 9 and table 5, both open. Sopa goes to the kitchen; Gaseosa
// (se_prepara 0) does not. Caja works the cash desk, Coci the kitchen.
class Cancelaciones : public ::testing::Test {
 protected:
  // Sopa has NULL in se_prepara on purpose: a product without the flag must be treated as one for
  // the kitchen, while Gaseosa's 0 keeps it out.
  void SetUp() override {
    ana = b.usuario("Ana", "mozo");
    caja = b.usuario("Caja", "cajero");
    coci = b.usuario("Coci", "produccion");
    ASSERT_EQ(b.ejecutar("INSERT INTO productos (id, nombre_plato, precio_venta, se_prepara) VALUES (1, 'Sopa', 9000, "
                         "NULL), (2, 'Gaseosa', 5000, 0);"
                         "INSERT INTO sesiones_mesa (id, mesa, tipo, id_usuario) VALUES (1, '9', 'mesa', " +
                         n(ana) + "), (2, '5', 'mesa', NULL)"),
              "");
    // Order on session 1 (table 9), to which most tests attach their lines.
    nueve = b.pedido(1);
  }
  // Cancels as the cashier, who therefore is expected both as the one who cancelled and as the one
  // who resolved dishes and requests.
  Res<ValorRespuesta> cancelar(int64_t id, const ValorPy& motivo) {
    return cancelar_linea(b.ruta(), id, motivo, Quien{caja, "cajero"});
  }
  // `c` is pasted into the SELECT, so it may be a whole expression, such as several columns joined
  // with ||. A nullable column needs quote() there, since one NULL makes the whole joined text
  // NULL.
  std::string columna(int64_t id_detalle, const std::string& c) {
    return b.texto("SELECT " + c + " FROM detalle_pedido WHERE id = " + n(id_detalle));
  }
  // Every line, dish and request as one text, to see that nothing moved.
  std::string todo() {
    // quote() keeps rows with NULL cells in the text: without it the joined value would be NULL
    // and group_concat would skip the row. The coalesce calls do the same for tables with no rows.
    // The order lines have none, so a test needs at least one line before it calls this.
    return b.texto(
        "SELECT (SELECT group_concat(id || estado_linea || quote(notas) || quote(fecha_cancela) || reconciliado || "
        "quote(sugerencia_cocina_gasto) || quote(cancelacion_vista_en), '|') FROM detalle_pedido) || ' ' || "
        "coalesce((SELECT group_concat(id || estado, '|') FROM platos_listos), '') || ' ' || coalesce((SELECT "
        "group_concat(id || estado, '|') FROM solicitudes_cancelacion), '') || ' ' || (SELECT count(*) FROM "
        "movimientos_inventario)");
  }

  apoyo::BaseDeMesas b;
  int64_t ana = 0, caja = 0, coci = 0, nueve = 0;
};

TEST_F(Cancelaciones, LaCajaCancelaUnaLineaQueSeEstabaCocinando) {
  // Shifts: 1 closed, 2 open on a bank account, 3 open on cash, 4 closed.
  ASSERT_EQ(b.ejecutar("INSERT INTO cuentas_financieras (id, nombre, tipo) VALUES (90, 'Caja de prueba', 'efectivo'), "
                       "(91, 'Banco', 'banco');"
                       "INSERT INTO turnos_caja (id, id_cuenta, monto_apertura, estado) VALUES (1, 90, 0, 'cerrado'), "
                       "(2, 91, 0, 'abierto'), (3, 90, 0, 'abierto'), (4, 90, 0, 'cerrado')"),
            "");
  // Already cooking and with notes, so the previous state, the appended reason and the write-off
  // suggestion all have something to show.
  const int64_t l = b.linea(nueve, 1, 1000, "unidad", {{"estado_linea", "'en_preparacion'"}, {"notas", "'sin sal'"}});
  const int64_t otra = b.linea(nueve, 1, 1000);  // keeps the table open
  // One row that is still waiting and one that is settled, for dishes and for requests: only the
  // waiting ones may change.
  ASSERT_EQ(b.ejecutar("INSERT INTO platos_listos (id_detalle, estado) VALUES (" + n(l) + ", 'pendiente'), (" + n(l) +
                       ", 'entregado');"
                       "INSERT INTO solicitudes_cancelacion (id_detalle, id_usuario, motivo, estado) VALUES (" +
                       n(l) + ", " + n(ana) + ", 'se enfrió', 'rechazada'), (" + n(l) + ", " + n(ana) +
                       ", 'lo pidió mal', 'pendiente');"
                       "INSERT INTO apuros (id_detalle) VALUES (" + n(l) + ")"),
            "");
  {
    // The fixed time lasts as long as this block, so all the timestamps written by the
    // cancellation can be compared exactly.
    const auto hora = a_las(12, 30);
    auto r = cancelar(l, ValorPy::Str("se quemó"));
    ASSERT_TRUE(r) << r.error();
    // The keys come out in alphabetical order here, not in the order in which anular_linea adds
    // them.
    EXPECT_EQ(js(*r), "{\"estado\":\"cancelado\",\"estado_previo\":\"en_preparacion\",\"gasto_insumo_sugerido\":true,"
                      "\"id_detalle\":" +
                          n(l) + ",\"reconciliado\":false}\n");
  }
  // The "3 4" are the shift columns. Shift 2 has a lower id but sits on a bank account, so the
  // cash shift is 3; the highest id is 4, even though that shift is closed. estado_pago stays
  // "pendiente": cancelling does not touch the payment state.
  EXPECT_EQ(columna(l, "estado_linea || ' ' || estado_previo_cancelacion || ' ' || reconciliado || ' ' || "
                       "fecha_cancela || ' ' || id_usuario_cancela || ' ' || rol_cancela || ' ' || id_turno_cancela "
                       "|| ' ' || ultimo_turno_al_cancelar || ' ' || estado_pago"),
            "cancelado en_preparacion 0 2025-03-01 12:30:00 " + n(caja) + " cajero 3 4 pendiente");
  EXPECT_EQ(columna(l, "notas"), "sin sal | CANCELADO: se quemó");
  // The inner ORDER BY puts the rows in insertion order: the waiting dish is undone and signed by
  // the cashier, the delivered one has no resolver.
  EXPECT_EQ(b.texto("SELECT group_concat(estado || ' ' || quote(id_usuario_resuelve) || ' ' || quote(rol_resuelve) || "
                    "' ' || quote(fecha_resolucion), '|') FROM (SELECT * FROM platos_listos ORDER BY id)"),
            "deshecho " + n(caja) + " 'cajero' '2025-03-01 12:30:00'|entregado NULL NULL NULL");
  // The request rejected earlier stays rejected; the pending one is approved by the same
  // cancellation.
  EXPECT_EQ(b.texto("SELECT group_concat(estado || ' ' || quote(id_usuario_resuelve) || ' ' || quote(rol_resuelve) || "
                    "' ' || quote(fecha_resolucion), '|') FROM (SELECT * FROM solicitudes_cancelacion ORDER BY id)"),
            "rechazada NULL NULL NULL|aprobada " + n(caja) + " 'cajero' '2025-03-01 12:30:00'");
  EXPECT_EQ(b.texto("SELECT estado FROM apuros"), "cerrado");
  // The second line is still unpaid and uncancelled, so the session must not close.
  EXPECT_EQ(b.texto("SELECT estado FROM sesiones_mesa WHERE id = 1"), "abierta");
  EXPECT_EQ(columna(otra, "estado_linea"), "pendiente");
}

// The notes, the suggestion and the shift columns by reason, previous state
// and product; no shift is open here.
TEST_F(Cancelaciones, NotasYSugerenciaSegunElMotivoYLoQueSeCocinaba) {
  struct Caso {
    const char* notas;  // SQL value
    ValorPy motivo;
    const char* estado;
    int64_t producto;
    std::string notas_despues;
    bool gasto;
  } casos[] = {
      {"NULL", ValorPy::Str("se quemó"), "pendiente", 1, "CANCELADO: se quemó", false},
      {"''", ValorPy::Str("x"), "terminado", 1, "CANCELADO: x", true},
      {"'sin sal'", ValorPy::Str(""), "en_preparacion", 2, "sin sal", false},
      {"NULL", ValorPy::None(), "pendiente", 1, "", false},
      {"'a'", ValorPy::Bool(true), "terminado", 2, "a | CANCELADO: True", false},
      {"'a'", ValorPy::Int(5), "en_preparacion", 1, "a | CANCELADO: 5", true},
      {"'a'", ValorPy::Int(0), "pendiente", 1, "a", false},
      {"NULL", ValorPy::Float(2.5), "pendiente", 1, "CANCELADO: 2.5", false},
  };
  // Each case gets a fresh line, since a cancelled one could not be cancelled again.
  for (const Caso& c : casos) {
    const int64_t l = b.linea(nueve, c.producto, 1000, "unidad",
                              {{"notas", c.notas}, {"estado_linea", "'" + std::string(c.estado) + "'"}});
    auto r = cancelar(l, c.motivo);
    ASSERT_TRUE(r) << r.error();
    // The reason goes through str() only when truthy: Bool(true) on notes "a" gives "a |
    // CANCELADO: True", while Int(0) leaves "a" as it was.
    EXPECT_EQ(columna(l, "notas"), c.notas_despues) << c.notas_despues;
    // A write-off is suggested only where both conditions meet: the product goes to the kitchen
    // and the line was past "pendiente". Sopa in "terminado" gives true; Gaseosa in "terminado"
    // and Sopa in "pendiente" give false.
    EXPECT_EQ(clave(*r, "gasto_insumo_sugerido"), ValorRespuesta::booleano(c.gasto)) << c.notas_despues;
    EXPECT_EQ(clave(*r, "estado_previo"), ValorRespuesta::texto(c.estado)) << c.notas_despues;
    // Without any shift the subquery finds no row and leaves NULL, while COALESCE turns the
    // missing maximum into 0.
    EXPECT_EQ(columna(l, "quote(id_turno_cancela) || ' ' || ultimo_turno_al_cancelar"), "NULL 0");
  }
}

TEST_F(Cancelaciones, LoQueNoSeCancelaNoCambiaNada) {
  const int64_t pagada = b.linea(nueve, 1, 1000, "unidad", {{"estado_pago", "'pagado'"}});
  // Both reasons for refusal at once; the expected message shows that payment is checked first.
  const int64_t pagada_cancelada =
      b.linea(nueve, 1, 1000, "unidad", {{"estado_pago", "'pagado'"}, {"estado_linea", "'cancelado'"}});
  const int64_t cancelada = b.linea(nueve, 1, 1000, "unidad", {{"estado_linea", "'cancelado'"}});
  // The paid line has a dish and a request waiting, so a refusal that still resolved them would
  // show in the comparison.
  ASSERT_EQ(b.ejecutar("INSERT INTO platos_listos (id_detalle) VALUES (" + n(pagada) + ");"
                       "INSERT INTO solicitudes_cancelacion (id_detalle, id_usuario) VALUES (" +
                       n(pagada) + ", " + n(ana) + ")"),
            "");
  const struct {
    int64_t linea;
    std::string error;
  } casos[] = {
      {pagada, "No se puede cancelar una línea ya pagada"},
      {pagada_cancelada, "No se puede cancelar una línea ya pagada"},
      {cancelada, "La línea ya estaba cancelada"},
      {999, "Línea de pedido 999 no existe"},
  };
  // Taken after all the setup, so any difference at the end comes from the refused calls.
  const std::string antes = todo();
  for (const auto& c : casos) {
    auto r = cancelar(c.linea, ValorPy::Str("no"));
    ASSERT_FALSE(r) << c.error;
    // The whole error is compared, its kind as well as its text.
    EXPECT_EQ(r.error(), ErrorNegocio::Valor(c.error));
  }
  EXPECT_EQ(todo(), antes);
}

TEST_F(Cancelaciones, CancelarLoUltimoQueFaltabaCierraLaMesa) {
  const int64_t cinco = b.pedido(2);
  // A paid line does not hold the table open, so the unpaid one below is all that is missing.
  b.linea(cinco, 1, 1000, "unidad", {{"estado_pago", "'pagado'"}, {"estado_linea", "'terminado'"}});
  const int64_t l = b.linea(cinco, 2, 1000);
  // With an empty reason the cancellation still goes through and still closes the session.
  ASSERT_TRUE(cancelar(l, ValorPy::Str("")));
  EXPECT_EQ(b.texto("SELECT estado FROM sesiones_mesa WHERE id = 2"), "cerrada");
}

// Cancelling what was still owed closes the table at once, before any cook
// has looked: the kitchen board must go on showing the cancellation of the
// closed table until the kitchen marks it seen. (Nothing else marks it, so
// no reading of the board may leave closed tables out.)
TEST_F(Cancelaciones, LaCocinaVeLaCancelacionAunqueLaMesaYaSeCerro) {
  const int64_t cinco = b.pedido(2);
  b.linea(cinco, 1, 1000, "unidad", {{"estado_pago", "'pagado'"}, {"estado_linea", "'terminado'"}});
  // Cancelled from "en_preparacion", so a cook may be working on it when the table closes.
  const int64_t l = b.linea(cinco, 1, 1000, "unidad", {{"estado_linea", "'en_preparacion'"}});
  ASSERT_TRUE(cancelar(l, ValorPy::Str("")));
  ASSERT_EQ(b.texto("SELECT estado FROM sesiones_mesa WHERE id = 2"), "cerrada");
  // One text of session, line and state for every line on the board, so a single comparison also
  // catches lines that should not be there.
  const auto tablero = [&] {
    auto r = cocina::comandas_de_cocina(b.ruta(), std::nullopt);
    EXPECT_TRUE(r) << r.error();
    std::string t;
    for (const auto& c : *r->si_lista())
      for (const auto& linea : *clave(c, "lineas").si_lista())
        t += js(clave(c, "id_sesion")) + js(clave(linea, "id_detalle")) + js(clave(linea, "estado"));
    return t;
  };
  // Only the cancelled line appears; the paid and finished one of the same order does not.
  EXPECT_EQ(tablero(), "2\n" + n(l) + "\n\"cancelado\"\n");
  ASSERT_TRUE(db::marcar_cancelacion_vista(b.ruta(), Quien{coci, "produccion"}, l));
  // Once marked as seen, the line leaves the board although it stays cancelled in the database.
  EXPECT_EQ(tablero(), "");
}

TEST_F(Cancelaciones, DeDosCancelacionesALaVezLaSegundaSeEntera) {
  const int64_t l = b.linea(nueve, 1, 1000);
  // Each of the two calls brings its own reason, so the notes tell afterwards which one won.
  const auto r = b.a_la_vez([&](int i) { return cancelar(l, ValorPy::Str(i == 0 ? "uno" : "dos")); });
  // Exactly one may succeed: two successes or two failures both stop the test.
  ASSERT_NE(r[0].ok(), r[1].ok());
  // The loser may fail at its first read or at the UPDATE that changes no row. Both paths take
  // their text from the same check, so the message is the same either way.
  EXPECT_EQ((r[0].ok() ? r[1] : r[0]).error(), ErrorNegocio::Valor("La línea ya estaba cancelada"));
  const std::string notas = columna(l, "notas");
  // Either call may win, but only one reason may be in the notes; "CANCELADO: uno | CANCELADO:
  // dos" would mean that both were applied.
  EXPECT_TRUE(notas == "CANCELADO: uno" || notas == "CANCELADO: dos") << notas;
}

TEST_F(Cancelaciones, LaCocinaVeLaCancelacionUnaVez) {
  const int64_t l = b.linea(nueve, 1, 1000, "unidad", {{"estado_linea", "'cancelado'"}});
  const int64_t viva = b.linea(nueve, 1, 1000);
  // The same line is marked at 12:00 and again at 13:00. The second call succeeds too, but answers
  // nuevo: false.
  for (bool nuevo : {true, false}) {
    const auto hora = a_las(nuevo ? 12 : 13, 0);
    auto r = db::marcar_cancelacion_vista(b.ruta(), Quien{coci, "produccion"}, l);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(js(*r), "{\"id_detalle\":" + n(l) + ",\"nuevo\":" + (nuevo ? "true" : "false") + ",\"visto\":true}\n");
  }
  // Still 12:00: the repeated call must not move the time of the first look.
  EXPECT_EQ(columna(l, "cancelacion_vista_en || ' ' || id_usuario_vio_cancelacion || ' ' || rol_vio_cancelacion"),
            "2025-03-01 12:00:00 " + n(coci) + " produccion");
  // A line that exists but is not cancelled gets a different error from one that does not exist.
  auto r = db::marcar_cancelacion_vista(b.ruta(), Quien{}, viva);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), ErrorNegocio::Valor("La línea no está cancelada"));
  r = db::marcar_cancelacion_vista(b.ruta(), Quien{}, 999);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), ErrorNegocio::Valor("Línea 999 no existe"));
  // The refused call left no mark on the live line.
  EXPECT_EQ(columna(viva, "quote(cancelacion_vista_en)"), "NULL");
}

// The kitchen's answer may change until the cash desk reconciles; then both
// are refused.
TEST_F(Cancelaciones, SugerenciaDeLaCocinaYConciliacionComoMerma) {
  const int64_t l = b.linea(nueve, 1, 1000, "unidad", {{"estado_linea", "'cancelado'"}});
  // false comes first so that a stored 0 is seen before the answer changes. It has to differ from
  // NULL, which stands for a kitchen that has not answered.
  for (bool gasto : {false, true}) {
    auto r = db::corregir_sugerencia_cancelacion(b.ruta(), l, gasto);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(js(*r), "{\"gasto_insumo_sugerido\":" + std::string(gasto ? "true" : "false") +
                          ",\"id_detalle\":" + n(l) + "}\n");
    EXPECT_EQ(columna(l, "sugerencia_cocina_gasto"), gasto ? "1" : "0");
  }
  // true writes the ingredients off as waste, which the answer calls "merma".
  auto r = db::reconciliar_cancelacion(b.ruta(), l, true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(js(*r), "{\"accion\":\"merma\",\"id_detalle\":" + n(l) + "}\n");
  EXPECT_EQ(columna(l, "reconciliado"), "1");

  const int64_t viva = b.linea(nueve, 1, 1000);
  // Taken after the reconciliation, so the refusals below are compared with its result.
  const std::string antes = todo();
  const struct {
    int64_t linea;
    std::string error;
  } casos[] = {
      {l, "La cancelación ya fue resuelta"},
      {viva, "La línea no está cancelada"},
      {999, "Línea 999 no existe"},
  };
  for (const auto& c : casos) {
    // Both values are tried because they choose different actions, and each has to check the line
    // first.
    for (bool gasto : {false, true}) {
      auto a = db::corregir_sugerencia_cancelacion(b.ruta(), c.linea, gasto);
      ASSERT_FALSE(a);
      EXPECT_EQ(a.error(), ErrorNegocio::Valor(c.error));
      auto z = db::reconciliar_cancelacion(b.ruta(), c.linea, gasto);
      ASSERT_FALSE(z);
      EXPECT_EQ(z.error(), ErrorNegocio::Valor(c.error));
    }
  }
  EXPECT_EQ(todo(), antes);
}

// Cheese per kg; a Pizza takes 150 g of it. Each line consumed its recipe
// when it was ordered.
TEST_F(Cancelaciones, ConciliarSinGastoDevuelveElInsumoAlStock) {
  // Stock is counted in base units, 1000000 of them for 1 kg. The recipe takes 150000 for every
  // 1000 of quantity, which is one Pizza.
  ASSERT_EQ(b.ejecutar("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, costo_valor, "
                       "costo_por_base, stock_base) VALUES (1, 'Queso', 'queso', 'kg', 5, 2, 1000000);"
                       "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (10, 'Pizza', 1), (11, 'Suelta', "
                       "1);"
                       "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) VALUES (10, 1, "
                       "150000, 1000)"),
            "");
  const int64_t pizza = b.linea(nueve, 10, 2000, "unidad", {{"estado_linea", "'cancelado'"}});
  const int64_t merma = b.linea(nueve, 10, 1000, "unidad", {{"estado_linea", "'cancelado'"}});
  // Suelta has no recipe, so this line never took anything from stock.
  const int64_t sin_consumo = b.linea(nueve, 11, 1000, "unidad", {{"estado_linea", "'cancelado'"}});
  {
    auto s = nucleo::abrir_conexion(b.ruta());
    ASSERT_TRUE(s);
    // Two pizzas take 300000 and one takes 150000. Each entry names its line, so that what was
    // taken can be traced to it.
    const nucleo::inventario::LineaAConsumir lineas[] = {{10, 2000, pizza}, {10, 1000, merma}};
    ASSERT_TRUE(nucleo::api::consumir_insumos_venta(*s, lineas, "Pedido", true));
    ASSERT_TRUE(nucleo::cerrar_conexion(std::move(*s), true));
  }
  // 1000000 - 300000 - 150000 = 550000.
  EXPECT_EQ(b.texto("SELECT stock_base FROM ingredientes"), "550000");

  // false means the ingredients were not spent, so they go back to stock.
  auto r = db::reconciliar_cancelacion(b.ruta(), pizza, false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(js(*r), "{\"accion\":\"stock_devuelto\",\"id_detalle\":" + n(pizza) + "}\n");
  // Exactly the 300000 this line took, as a movement that refers to the line itself.
  EXPECT_EQ(b.texto("SELECT group_concat(tipo || ' ' || cantidad_base || ' ' || id_referencia || ' ' || "
                    "tipo_referencia || ' ' || nota, '|') FROM movimientos_inventario WHERE tipo = 'devolucion'"),
            "devolucion 300000 " + n(pizza) + " detalle_pedido Devolucion cancelacion linea #" + n(pizza));
  // 550000 + 300000 = 850000; the 150000 of the other pizza are still out.
  EXPECT_EQ(b.texto("SELECT stock_base FROM ingredientes"), "850000");

  // Waste was already taken from stock when it was ordered, so this adds no return movement.
  ASSERT_TRUE(db::reconciliar_cancelacion(b.ruta(), merma, true));
  auto suelta = db::reconciliar_cancelacion(b.ruta(), sin_consumo, false);  // nothing to give back
  ASSERT_TRUE(suelta) << suelta.error();
  // Only the first pizza produced one, even though all three lines end up reconciled.
  EXPECT_EQ(b.entero("SELECT count(*) FROM movimientos_inventario WHERE tipo = 'devolucion'"), 1);
  EXPECT_EQ(b.texto("SELECT group_concat(reconciliado) FROM (SELECT reconciliado FROM detalle_pedido ORDER BY id)"),
            "1,1,1");
}

TEST_F(Cancelaciones, SiElStockNoSePuedeDevolverLaCancelacionQuedaSinConciliar) {
  // An order consumed as a whole, before stock was taken per line, whose
  // recipe has since become a cycle: the line's share cannot be worked out.
  ASSERT_EQ(b.ejecutar("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES (1, 'Queso', "
                       "'queso', 'kg');"
                       "INSERT INTO preparados (id, nombre, nombre_normalizado, unidad_medida) VALUES (2, 'A', 'a', "
                       "'kg'), (3, 'B', 'b', 'kg');"
                       "INSERT INTO recetas (id_producto, id_preparado, id_ingrediente, id_subreceta, cantidad_base, "
                       "por_base) VALUES (1, NULL, NULL, 2, 1, 1000), (NULL, 2, NULL, 3, 1, 1), (NULL, 3, NULL, 2, 1, "
                       "1);"
                       "INSERT INTO movimientos_inventario (id_ingrediente, tipo, cantidad_base, id_referencia, "
                       "tipo_referencia) VALUES (1, 'venta', -5000, " +
                       n(nueve) + ", 'pedidos')"),
            "");
  // Sopa uses preparado 2, which uses 3, which uses 2 again, so working out its ingredients would
  // never end.
  const int64_t l = b.linea(nueve, 1, 1000, "unidad", {{"estado_linea", "'cancelado'"}});
  const std::string antes = todo();
  // Returning stock needs the recipe and must fail here as a whole, without first marking the line
  // as reconciled.
  auto r = db::reconciliar_cancelacion(b.ruta(), l, false);
  ASSERT_FALSE(r);
  // Only part of the message is compared, enough to show that the cycle was the cause.
  EXPECT_NE(r.error().mensaje.find("Ciclo de preparados"), std::string::npos) << r.error().mensaje;
  EXPECT_EQ(todo(), antes);
  ASSERT_TRUE(db::reconciliar_cancelacion(b.ruta(), l, true));  // still open: it can go as waste
}

// Table 9 (diner Luis), Delivery account #7 and a closed table; what is
// reconciled or not cancelled stays out.
TEST_F(Cancelaciones, LaListaDeCancelacionesSinConciliar) {
  ASSERT_EQ(b.ejecutar("INSERT INTO canales_venta (id, nombre) VALUES (2, 'Delivery');"
                       "INSERT INTO sesiones_mesa (id, mesa, tipo, id_canal, estado) VALUES (3, 'LLEVAR', 'llevar', 2, "
                       "'abierta'), (4, '3', 'mesa', 1, 'cerrada');"
                       "INSERT INTO comensales (id, id_sesion, etiqueta, numero_cuenta) VALUES (1, 1, 'Luis', NULL), "
                       "(2, 3, 'Eva', 7)"),
            "");
  // A quantity of 1500 in base units is shown as 1.5 in the list.
  const int64_t a = b.linea(nueve, 1, 1500, "unidad",
                            {{"estado_linea", "'cancelado'"}, {"estado_previo_cancelacion", "'en_preparacion'"},
                             {"id_comensal", "1"}, {"notas", "'CANCELADO: frío'"}});
  // The two lines that must not appear: one already reconciled, one not cancelled.
  b.linea(nueve, 1, 1000, "unidad", {{"estado_linea", "'cancelado'"}, {"reconciliado", "1"}});
  b.linea(nueve, 1, 1000);
  // Gaseosa was finished, but it does not go to the kitchen, so the expected suggestion is false.
  const int64_t llevar = b.linea(b.pedido(3), 2, 1000, "unidad",
                                 {{"estado_linea", "'cancelado'"}, {"estado_previo_cancelacion", "'terminado'"},
                                  {"id_comensal", "2"}});
  // From "pendiente" alone the suggestion would be false; the kitchen's stored 1 overrides that.
  // The closed session also shows that closing a table does not drop its cancellations from the
  // list.
  const int64_t cerrada = b.linea(
      b.pedido(4), 1, 1000, "unidad",
      {{"estado_linea", "'cancelado'"}, {"estado_previo_cancelacion", "'pendiente'"}, {"sugerencia_cocina_gasto", "1"}});
  auto filas = db::cancelaciones_sin_reconciliar(b.ruta());
  ASSERT_TRUE(filas) << filas.error();
  ASSERT_EQ(filas->size(), 3u);
  // Checked here because the rows are moved away in the next statement.
  EXPECT_EQ(py::fila_entero((*filas)[0], "id_detalle"), a);
  const auto lista = formas::cancelaciones_pendientes(std::move(*filas), &titulo_de_sesion, &fila_cancelacion);
  // va_a_cocina is absent: fila_cancelacion uses it for the suggestion and then drops it. The
  // titles show both forms, "Mesa 9" for a table and "Delivery #7" for an account of another
  // channel.
  EXPECT_EQ(js(ValorRespuesta::lista(lista)),
            "[{\"cantidad\":1.5,\"comensal\":\"Luis\",\"estado_previo_cancelacion\":\"en_preparacion\","
            "\"etiqueta\":\"Mesa 9\",\"gasto_insumo_sugerido\":true,\"id_detalle\":" +
                n(a) +
                ",\"mesa\":\"9\",\"nombre_plato\":\"Sopa\",\"notas\":\"CANCELADO: fr\\u00edo\",\"sugerencia_cocina_gasto\":"
                "null},"
                "{\"cantidad\":1.0,\"comensal\":\"Eva\",\"estado_previo_cancelacion\":\"terminado\",\"etiqueta\":"
                "\"Delivery #7\",\"gasto_insumo_sugerido\":false,\"id_detalle\":" +
                n(llevar) +
                ",\"mesa\":\"LLEVAR\",\"nombre_plato\":\"Gaseosa\",\"notas\":null,\"sugerencia_cocina_gasto\":null},"
                "{\"cantidad\":1.0,\"comensal\":null,\"estado_previo_cancelacion\":\"pendiente\",\"etiqueta\":"
                "\"Mesa 3\",\"gasto_insumo_sugerido\":true,\"id_detalle\":" +
                n(cerrada) +
                ",\"mesa\":\"3\",\"nombre_plato\":\"Sopa\",\"notas\":null,\"sugerencia_cocina_gasto\":1}]\n");
}

}  // namespace
}  // namespace caja::mesas
