/*
 * Checks the kitchen's "cannot be prepared" call, its withdrawal, the refund state of a line and
 * the counts of what is still pending, against a database that the fixture fills. An unpaid line
 * is cancelled by that call, while a paid one keeps its state and gets a row in no_entregados_item
 * for the cash desk to settle. Tests go through the db functions for the kitchen's side, but write
 * refunds and settlements straight into their tables, so no cash movement is booked here.
 * GoogleTest builds a new fixture for each test, whereas rows pile up within one test.
 */
#include "caja/mesas/reintegro.h"

#include <gtest/gtest.h>

#include "caja/db/cancelaciones.h"
#include "caja/db/cocina.h"
#include "caja/mesas/apoyo_pruebas.h"
#include "caja/mesas/cocina.h"

namespace caja::mesas::reintegro {
namespace {

using apoyo::a_las;
using apoyo::clave;
using apoyo::js;
using apoyo::n;
using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;
using puro::ValorPy;


// The same refusal is expected in two situations: the line was cancelled and so never had a notice
// to withdraw, or its notices were already settled by a refund or by a decision not to refund.
const std::string kSinAviso =
    "No hay un aviso de cocina sin resolver para deshacer en esa línea: si la caja ya lo resolvió, ya no se deshace "
    "desde cocina";

// Ana's table 9 with one order; Sopa by the unit, Queso by the kg. Coci
// cooks. A cash shift is open.
class Agotados : public ::testing::Test {
 protected:
  // Ids are fixed because the tests name them: product 1 is sold by the unit and 2 by the kg, the
  // order hangs from table session 1, and no_reintegro() writes shift 1 into its rows.
  void SetUp() override {
    ana = b.usuario("Ana", "mozo");
    coci = b.usuario("Coci", "produccion");
    ASSERT_EQ(b.ejecutar("INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Sopa', 9000);"
                         "INSERT INTO productos (id, nombre_plato, precio_venta, vendido_por) VALUES (2, 'Queso', "
                         "50000, 'kg');"
                         "INSERT INTO sesiones_mesa (id, mesa, tipo, id_usuario) VALUES (1, '9', 'mesa', " +
                         n(ana) +
                         ");"
                         "INSERT INTO cuentas_financieras (id, nombre, tipo) VALUES (90, 'Caja de prueba', "
                         "'efectivo');"
                         "INSERT INTO turnos_caja (id, id_cuenta, monto_apertura) VALUES (1, 90, 0)"),
              "");
    pedido = b.pedido(1);
  }
  // Adds a paid line. Quantities are integers in a base unit: 1000 is one unit and 1000000 is one
  // kg, so pagada(1, 3000) is three Sopas and pagada(2, 1500000) is 1.5 kg of Queso. The column
  // values are pieces of SQL, which is why the texts carry their own quotes.
  int64_t pagada(int64_t producto, int64_t cantidad_base, const std::string& estado = "en_preparacion") {
    return b.linea(pedido, producto, cantidad_base, producto == 2 ? "kg" : "unidad",
                   {{"estado_pago", "'pagado'"}, {"estado_linea", "'" + estado + "'"}});
  }
  // A null cantidad reports all that the kitchen still owes of the line; otherwise the quantity is
  // in the line's own unit, not in base units.
  Res<ValorRespuesta> agotado(int64_t id, const ValorPy* cantidad = nullptr) {
    return db::marcar_agotado(b.ruta(), id, Quien{coci, "produccion"}, cantidad);
  }
  Res<ValorRespuesta> deshacer(int64_t id) {
    return db::deshacer_aviso_no_entregado(b.ruta(), id, Quien{coci, "produccion"});
  }
  // Notices of a line, oldest first, as "quantity withdrawal-date" joined by bars. quote() turns a
  // null date into the text NULL; without it the concatenation would be null and group_concat
  // would skip that notice. The inner query sets the order in which they are joined.
  std::string avisos(int64_t id) {
    return b.texto("SELECT group_concat(cantidad_base || ' ' || quote(fecha_deshace), '|') FROM (SELECT * FROM "
                   "no_entregados_item WHERE id_detalle = " +
                   n(id) + " ORDER BY id)");
  }
  // The product's activo, its sold-out notices and every notice, to see that nothing moved.
  std::string rastro() {
    // One string stands for the whole state, so a test takes it before a refused call and compares
    // it after: a changed activo, an extra notice of either kind or a different line state shows
    // up as a difference.
    return b.texto(
        "SELECT (SELECT group_concat(id || ':' || activo) FROM productos) || ' ' || (SELECT count(*) FROM "
        "avisos_agotado) || ' ' || (SELECT count(*) FROM no_entregados_item) || ' ' || (SELECT "
        "group_concat(estado_linea) FROM detalle_pedido)");
  }
  // Stores a refund directly. The amount is 9000 whatever the quantity, so expected totals count
  // refunds rather than prices. cubre is the part that settles a notice and may be less than
  // cantidad. resolucion is a piece of SQL: the default NULL means the stock outcome is undecided,
  // and a text needs its own quotes.
  void reintegro(int64_t id, int64_t cantidad, int64_t cubre, const std::string& clave,
                 const std::string& resolucion = "NULL") {
    ASSERT_EQ(b.ejecutar("INSERT INTO reintegros_item (id_detalle, cantidad_base, cubre_aviso_base, monto, motivo, "
                         "idempotency_key, resolucion_stock) VALUES (" +
                         n(id) + ", " + n(cantidad) + ", " + n(cubre) + ", 9000, 'frío', '" + clave + "', " +
                         resolucion + ")"),
              "");
  }
  // Stores the decision not to refund, which settles that much of the line's notices without any
  // money. It uses the shift opened in SetUp.
  void no_reintegro(int64_t id, int64_t cantidad, const std::string& clave) {
    ASSERT_EQ(b.ejecutar("INSERT INTO no_reintegrados_item (id_detalle, cantidad_base, motivo, idempotency_key, "
                         "id_turno_caja) VALUES (" +
                         n(id) + ", " + n(cantidad) + ", 'se cayó', '" + clave + "', 1)"),
              "");
  }

  apoyo::BaseDeMesas b;
  int64_t ana = 0, coci = 0, pedido = 0;
};

TEST_F(Agotados, UnaLineaSinPagarSeCancelaYElPlatoSaleDelMenu) {
  const int64_t l = b.linea(pedido, 1, 1000, "unidad", {{"estado_linea", "'en_preparacion'"}, {"notas", "'tibia'"}});
  const int64_t otra = b.linea(pedido, 1, 1000);
  const auto hora = a_las(12, 0);
  auto r = agotado(l);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(js(*r),
            "{\"estado\":\"cancelado\",\"estado_previo\":\"en_preparacion\",\"gasto_insumo_sugerido\":true,"
            "\"id_detalle\":" +
                n(l) + ",\"id_producto\":1,\"nombre_plato\":\"Sopa\",\"reconciliado\":false}\n");
  // The cancellation is appended to the note the line already had, after a bar, and does not
  // replace it: "tibia" must still be there.
  EXPECT_EQ(b.texto("SELECT notas || ' / ' || id_usuario_cancela || ' ' || rol_cancela FROM detalle_pedido WHERE id = " +
                    n(l)),
            "tibia | CANCELADO: Agotado: no se puede preparar ahora / " + n(coci) + " produccion");
  EXPECT_EQ(b.texto("SELECT activo FROM productos WHERE id = 1"), "0");
  EXPECT_EQ(b.texto("SELECT id_producto || ' ' || id_detalle || ' ' || nombre_plato || ' ' || fecha FROM "
                    "avisos_agotado"),
            "1 " + n(l) + " Sopa 2025-03-01 12:00:00");

  // The kitchen never has to acknowledge it; the cash desk sees the notice.
  auto tablero = cocina::comandas_de_cocina(b.ruta(), std::nullopt);
  ASSERT_TRUE(tablero) << tablero.error();
  // js() ends its text with a newline, so a board showing only the other line gives its id and one
  // newline. The cancelled line would add a second id.
  std::string ids;
  for (const auto& c : *tablero->si_lista())
    for (const auto& linea : *clave(c, "lineas").si_lista()) ids += js(clave(linea, "id_detalle"));
  EXPECT_EQ(ids, n(otra) + "\n");
  auto vigentes = db::avisos_agotado_vigentes(b.ruta(), "-15 seconds");
  ASSERT_TRUE(vigentes) << vigentes.error();
  EXPECT_EQ(vigentes->si_lista()->size(), 1u);

  // Nothing left to withdraw: the cancellation stays.
  auto d = deshacer(l);
  // An unpaid line was cancelled outright and left no kitchen notice, so there is nothing to
  // withdraw, and the refusal must not bring the line back to life.
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error(), ErrorNegocio::Valor(kSinAviso));
  EXPECT_EQ(b.texto("SELECT estado_linea FROM detalle_pedido WHERE id = " + n(l)), "cancelado");
}

// Three units paid: two first, then the one still owed; nothing is owed after.
TEST_F(Agotados, UnaLineaPagadaSeVuelveAvisoALaCaja) {
  const int64_t l = pagada(1, 3000);
  const ValorPy dos = ValorPy::Int(2);
  {
    const auto hora = a_las(12, 0);
    auto r = agotado(l, &dos);
    ASSERT_TRUE(r) << r.error();
    const int64_t id_aviso = b.entero("SELECT id FROM no_entregados_item");
    EXPECT_EQ(js(*r), "{\"aviso\":{\"cantidad_base\":2000,\"fecha\":\"2025-03-01 12:00:00\",\"fecha_deshace\":null,"
                      "\"id\":" +
                          n(id_aviso) + ",\"id_detalle\":" + n(l) + ",\"id_usuario\":" + n(coci) +
                          ",\"id_usuario_deshace\":null,\"rol\":\"produccion\",\"rol_deshace\":null,"
                          "\"sugerencia_cocina\":\"volvio\"},\"cantidad_avisada\":2.0,\"estado\":\"avisado\","
                          "\"id_detalle\":" +
                          n(l) + ",\"id_producto\":1,\"nombre_plato\":\"Sopa\",\"reconciliado\":false}\n");
  }
  EXPECT_EQ(b.texto("SELECT estado_linea || ' ' || estado_pago FROM detalle_pedido WHERE id = " + n(l)),
            "en_preparacion pagado");
  EXPECT_EQ(b.texto("SELECT activo FROM productos WHERE id = 1"), "0");
  // Puts the dish back on the menu so that the next call has something to change; otherwise the
  // check for activo 0 further down would pass even if that call left the product alone.
  ASSERT_EQ(b.ejecutar("UPDATE productos SET activo = 1"), "");

  // With no quantity the call takes what is left: 3000 paid less 2000 already reported gives 1000,
  // shown as 1.0. It is stored as a second notice and the first one is not enlarged.
  auto todo = agotado(l);
  ASSERT_TRUE(todo) << todo.error();
  EXPECT_EQ(js(clave(*todo, "cantidad_avisada")), "1.0\n");
  EXPECT_EQ(avisos(l), "2000 NULL|1000 NULL");
  EXPECT_EQ(b.texto("SELECT activo || ' ' || (SELECT count(*) FROM avisos_agotado) FROM productos WHERE id = 1"),
            "0 2");

  // Nothing owed any more: without a quantity the cancellation's refusal, with one the count.
  const std::string antes = rastro();
  auto otra = agotado(l);
  ASSERT_FALSE(otra);
  EXPECT_EQ(otra.error(), ErrorNegocio::Valor("No se puede cancelar una línea ya pagada"));
  const ValorPy uno = ValorPy::Int(1);
  otra = agotado(l, &uno);
  ASSERT_FALSE(otra);
  EXPECT_EQ(otra.error(),
            ErrorNegocio::Valor("A cocina le quedan 0 unidades de esa línea: no se puede avisar más que eso"));
  EXPECT_EQ(rastro(), antes);
}

// Every refusal leaves the product on the menu and stores nothing.
TEST_F(Agotados, LoQueNoSePuedeAvisarNoTocaNada) {
  const int64_t tres = pagada(1, 3000);
  const int64_t kilo = pagada(2, 1500000, "pendiente");
  const int64_t terminada = pagada(1, 1000, "terminado");
  const int64_t cancelada = b.linea(pedido, 1, 1000, "unidad", {{"estado_linea", "'cancelado'"}});
  reintegro(kilo, 1000000, 0, "r1");  // of 1.5 kg, 1 kg already refunded
  const std::string queda_3 = "A cocina le quedan 3 unidades de esa línea: no se puede avisar más que eso";
  // Each case is a line, the quantity sent (nullopt for none) and the exact refusal. Text and
  // number are both accepted as quantities, and the message quotes back what came: '3.5' with
  // quotes, -1 without. The kilo line has 1500000 - 1000000 = 500000 left, so 0.6 kg is too much.
  const struct {
    int64_t linea;
    std::optional<ValorPy> cantidad;
    std::string error;
  } casos[] = {
      {tres, ValorPy::Int(4), queda_3},
      {tres, ValorPy::Str("3.5"), "La cantidad que no se puede entregar en unidad va entera (recibido '3.5')"},
      {tres, ValorPy::Int(0), "La cantidad que no se puede entregar tiene que ser mayor que cero"},
      {tres, ValorPy::Int(-1), "La cantidad que no se puede entregar no puede ser negativa (recibido -1)"},
      {kilo, ValorPy::Str("0.6"), "A cocina le quedan 0,5 kg de esa línea: no se puede avisar más que eso"},
      {terminada, std::nullopt, "No se puede cancelar una línea ya pagada"},
      {terminada, ValorPy::Int(1), "No se puede cancelar una línea ya pagada"},
      {cancelada, std::nullopt, "La línea ya estaba cancelada"},
      {cancelada, ValorPy::Int(1), "La línea ya estaba cancelada"},
      {999, std::nullopt, "Línea 999 no existe"},
  };
  const std::string antes = rastro();
  for (const auto& c : casos) {
    // The optional becomes the pointer agotado() expects: null when the case has no quantity, else
    // the address of the value inside the case.
    auto r = agotado(c.linea, c.cantidad ? &*c.cantidad : nullptr);
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error(), ErrorNegocio::Valor(c.error));
  }
  EXPECT_EQ(rastro(), antes);

  // What is left of the kilo line can be reported.
  const ValorPy medio = ValorPy::Str("0.5");
  // Exactly what is left is accepted, so the limit is inclusive. It also shows that the refusals
  // above came from the quantities and not from the line being partly refunded.
  auto r = agotado(kilo, &medio);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(js(clave(*r, "cantidad_avisada")), "0.5\n");
}

TEST_F(Agotados, LaCocinaRetiraSuUltimoAvisoMientrasLaCajaNoLoResolvio) {
  const int64_t l = pagada(1, 3000);
  const ValorPy uno = ValorPy::Int(1);
  ASSERT_TRUE(agotado(l, &uno));
  ASSERT_TRUE(agotado(l, &uno));
  {
    const auto hora = a_las(12, 0);
    // Two notices of one unit are open and only one goes, so the line stays "avisado_pendiente"
    // with 1.0 still reported out of 3.0.
    auto r = deshacer(l);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(js(*r), "{\"avisado\":1.0,\"cantidad\":3.0,\"deshecho\":true,\"estado\":\"avisado_pendiente\","
                      "\"estado_pago\":\"pagado\",\"id_detalle\":" +
                          n(l) +
                          ",\"monto_reintegrado\":0,\"no_reintegrado\":0.0,\"reintegrado\":0.0,\"vendido_por\":"
                          "\"unidad\"}\n");
  }
  EXPECT_EQ(avisos(l), "1000 NULL|1000 '2025-03-01 12:00:00'");  // only the newer one
  EXPECT_EQ(b.texto("SELECT group_concat(quote(id_usuario_deshace) || ' ' || quote(rol_deshace)) FROM (SELECT * FROM "
                    "no_entregados_item ORDER BY id)"),
            "NULL NULL," + n(coci) + " 'produccion'");
  EXPECT_EQ(b.texto("SELECT activo FROM productos WHERE id = 1"), "0");  // withdrawing does not bring it back

  // The cash desk settles the remaining notice without refund: it stays.
  no_reintegro(l, 1000, "n1");
  const std::string antes = avisos(l);
  auto r = deshacer(l);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), ErrorNegocio::Valor(kSinAviso));
  EXPECT_EQ(avisos(l), antes);

  // A refund covering a notice settles it the same way; withdrawing the last open one gives 'normal'.
  const int64_t otra = pagada(1, 2000);
  ASSERT_TRUE(agotado(otra, &uno));
  reintegro(otra, 1000, 1000, "r1");
  EXPECT_FALSE(deshacer(otra));
  const int64_t tercera = pagada(1, 2000);
  ASSERT_TRUE(agotado(tercera, &uno));
  auto normal = deshacer(tercera);
  ASSERT_TRUE(normal) << normal.error();
  EXPECT_EQ(clave(*normal, "estado"), ValorRespuesta::texto("normal"));
  EXPECT_EQ(clave(*normal, "deshecho"), ValorRespuesta::booleano(true));
}

TEST_F(Agotados, ElEstadoDeReintegroDeUnaLinea) {
  // What is still reported is the notice less what refunds cover and less what was settled without
  // refund, never below zero. In "aviso resuelto" that is 2000 - 1000 - 1000 = 0, and one unit of
  // two refunded makes it "parcial". In "no reintegrado de más", 1000 - 3000 is shown as 0.0. Two
  // refunds give 18000 because the helper stores 9000 for each.
  const struct {
    const char* nombre;
    int64_t producto, cantidad_base;
    int64_t aviso;                               // 0: none
    std::vector<std::pair<int64_t, int64_t>> r;  // refunds (cantidad, cubre)
    int64_t no_reintegrado;
    std::string esperado;  // estado avisado reintegrado no_reintegrado monto
  } casos[] = {
      {"sin nada", 1, 2000, 0, {}, 0, "normal 0.0 0.0 0.0 0"},
      {"aviso abierto", 1, 2000, 2000, {}, 0, "avisado_pendiente 2.0 0.0 0.0 0"},
      {"aviso reintegrado en parte", 1, 2000, 2000, {{1000, 1000}}, 0, "avisado_pendiente 1.0 1.0 0.0 9000"},
      {"aviso resuelto", 1, 2000, 2000, {{1000, 1000}}, 1000, "parcial 0.0 1.0 1.0 9000"},
      {"reintegro sin aviso", 2, 1500000, 0, {{500000, 0}}, 0, "parcial 0.0 0.5 0.0 9000"},
      {"todo reintegrado", 2, 1500000, 0, {{500000, 0}, {1000000, 0}}, 0, "total 0.0 1.5 0.0 18000"},
      {"no reintegrado de más", 1, 1000, 1000, {}, 3000, "normal 0.0 0.0 3.0 0"},
  };
  // Numbers the operation keys across all cases, since the lines of every case live in the same
  // database and each stored row gets a key of its own.
  int clave_n = 0;
  for (const auto& c : casos) {
    const int64_t l = pagada(c.producto, c.cantidad_base);
    if (c.aviso)
      ASSERT_EQ(b.ejecutar("INSERT INTO no_entregados_item (id_detalle, cantidad_base) VALUES (" + n(l) + ", " +
                           n(c.aviso) + ")"),
                "");
    for (const auto& [cantidad, cubre] : c.r) reintegro(l, cantidad, cubre, "k" + n(++clave_n));
    if (c.no_reintegrado) no_reintegro(l, c.no_reintegrado, "k" + n(++clave_n));
    auto r = estado_reintegro(b.ruta(), l);
    ASSERT_TRUE(r) << r.error();
    std::string visto = std::get<std::string>(clave(*r, "estado").dato);
    for (const char* k : {"avisado", "reintegrado", "no_reintegrado", "monto_reintegrado"}) {
      std::string v = js(clave(*r, k));
      // Drops the newline js() puts at the end, so the four figures fit on one line with the
      // state.
      visto += " " + v.substr(0, v.size() - 1);
    }
    EXPECT_EQ(visto, c.esperado) << c.nombre;
    // Unit lines are converted from thousandths, so 2000 reads 2.0. Both kg cases are 1500000,
    // hence the fixed 1.5.
    EXPECT_EQ(js(clave(*r, "cantidad")), c.producto == 1 ? js(ValorRespuesta::calculado(c.cantidad_base / 1000.0))
                                                         : js(ValorRespuesta::calculado(1.5)))
        << c.nombre;
    EXPECT_EQ(clave(*r, "vendido_por"), ValorRespuesta::texto(c.producto == 1 ? "unidad" : "kg")) << c.nombre;
  }
  auto r = estado_reintegro(b.ruta(), 999);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), ErrorNegocio::Valor("Línea 999 no existe"));
}

TEST_F(Agotados, LoQueFrenaElCierreDeCaja) {
  // Opens a connection on each call, so it counts what the earlier statements stored. The result
  // is "lines with something open, refunds without stock outcome".
  const auto contar = [&] {
    auto s = nucleo::abrir_conexion(b.ruta());
    EXPECT_TRUE(s);
    auto r = contar_pendientes_de_reintegro(s->conexion);
    EXPECT_TRUE(r) << r.error();
    return n(r->lineas) + " " + n(r->reintegros);
  };
  EXPECT_EQ(contar(), "0 0");
  const int64_t abierto = pagada(1, 3000);
  const int64_t cubierto = pagada(1, 3000);
  const int64_t retirado = pagada(1, 3000);
  const int64_t sin_pagar = b.linea(pedido, 1, 3000);
  // The repeated ids give abierto and cubierto two notices of 1000 each. The other two lines must
  // never be counted: retirado has its only notice withdrawn just below, and sin_pagar was not
  // paid.
  for (int64_t l : {abierto, abierto, cubierto, cubierto, retirado, sin_pagar})
    ASSERT_EQ(b.ejecutar("INSERT INTO no_entregados_item (id_detalle, cantidad_base) VALUES (" + n(l) + ", 1000)"), "");
  ASSERT_EQ(b.ejecutar("UPDATE no_entregados_item SET fecha_deshace = CURRENT_TIMESTAMP WHERE id_detalle = " +
                       n(retirado)),
            "");
  reintegro(abierto, 1000, 1000, "a");            // one of its two notices settled: still counts
  // The refund is for 1500 but covers only 1000, so the settlement of 1000 on the next line is
  // still needed to close the 2000 reported: 2000 - 1000 - 1000 = 0.
  reintegro(cubierto, 1500, 1000, "c", "'merma'");  // a refund decided
  no_reintegro(cubierto, 1000, "d");
  EXPECT_EQ(contar(), "1 1");  // the open line; the first refund has no stock outcome yet
  ASSERT_EQ(b.ejecutar("UPDATE reintegros_item SET resolucion_stock = 'devuelto'"), "");
  // Closes the second notice of abierto. With the stock outcome of both refunds set just before,
  // neither count has anything left.
  no_reintegro(abierto, 1000, "e");
  EXPECT_EQ(contar(), "0 0");
}

}  // namespace
}  // namespace caja::mesas::reintegro
