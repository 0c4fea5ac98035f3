/*
 * Checks what the kitchen and the waiters are shown by writing rows into a test database and
 * comparing the answers of the read functions with expected values, some as whole JSON texts. The
 * fixture supplies users, products, sessions and diners under fixed ids, and each test adds its
 * own orders, lines and notices before it reads through the database path. Tests that depend on
 * the time of day hold a fixed clock while they read. The spending suggestion is also tested
 * directly on rows built in memory, and the last test examines query plans instead of results.
 */
#include "caja/mesas/cocina.h"

#include <gtest/gtest.h>

#include <map>

#include "caja/db/cocina.h"
#include "caja/mesas/apoyo_pruebas.h"
#include "nucleo/json_respuesta.h"
#include "puro/tiempo.h"

namespace caja::mesas::cocina {
namespace {

using apoyo::clave;
using nucleo::ValorRespuesta;

// Serializes a single value as well as a whole board. The text ends in a newline, so expected
// strings carry "\n" even for a number. A failed serialization becomes "?", which makes the
// comparison fail without reading an absent value.
std::string js(const ValorRespuesta& v) { return nucleo::serializar_json(v).value_or("?"); }
// Noon on 2025-03-01, as 12 * 3600 seconds into the day. Callers keep the returned object in a
// local until the end of the test, and the order times they insert are chosen against this hour.
puro::tiempo::HoraFijaDelHilo mediodia() { return puro::tiempo::HoraFijaDelHilo({{2025, 3, 1}, 12 * 3600, 0}); }
std::string n(int64_t x) { return std::to_string(x); }

// Ana's table 9, table 10 in the pool, Beto's takeaway account on
// «Delivery» (diners numbered 7 and 3) and table 3, already closed. Sopa
// (unidad, station 7) and Queso (kg, no station).
class Comandas : public ::testing::Test {
 protected:
  // The users come first because their generated ids are spliced into the sessions below. Sessions
  // 2 and 4 have no user, which lets the tests tell an unowned account from one that belongs to
  // somebody else.
  void SetUp() override {
    ana = b.usuario("Ana", "mozo");
    beto = b.usuario("Beto", "mozo");
    // The order of the inserts follows the references: station before product, session before
    // diner, account before shift. Cash account 90 and shift 1 serve the rows of
    // no_reintegrados_item, which name shift 1.
    ASSERT_EQ(
        b.ejecutar("INSERT INTO canales_venta (id, nombre) VALUES (2, 'Delivery');"
                   "INSERT INTO estaciones (id, nombre_interno) VALUES (7, 'fuegos');"
                   "INSERT INTO productos (id, nombre_plato, precio_venta, id_estacion) VALUES (1, 'Sopa', 9000, 7);"
                   "INSERT INTO productos (id, nombre_plato, precio_venta, vendido_por) VALUES (2, 'Queso', 50000, "
                   "'kg');"
                   "INSERT INTO sesiones_mesa (id, mesa, tipo, id_usuario, id_canal, estado) VALUES "
                   "(1, '9', 'mesa', " +
                   n(ana) +
                   ", 1, 'abierta'), (2, '10', 'mesa', NULL, 1, 'abierta'), "
                   "(3, 'LLEVAR', 'llevar', " +
                   n(beto) +
                   ", 2, 'abierta'), (4, '3', 'mesa', NULL, 1, 'cerrada');"
                   "INSERT INTO comensales (id, id_sesion, etiqueta, numero_cuenta) VALUES (1, 1, 'Luis', NULL), "
                   "(2, 1, '', NULL), (3, 3, 'Eva', 7), (4, 3, 'Ivo', 3);"
                   "INSERT INTO cuentas_financieras (id, nombre, tipo) VALUES (90, 'Caja de prueba', 'efectivo');"
                   "INSERT INTO turnos_caja (id, id_cuenta, monto_apertura) VALUES (1, 90, 0)"),
        "");
  }
  // The board's line of that id, or null.
  static ValorRespuesta linea_del_tablero(const ValorRespuesta& tablero, int64_t id) {
    // Searches every account, so a test need not know which one holds the line. The tablero must
    // hold a list, since si_lista() is dereferenced unchecked. The line is returned by value and
    // stays usable on its own.
    for (const auto& c : *tablero.si_lista())
      for (const auto& l : *clave(c, "lineas").si_lista())
        if (clave(l, "id_detalle") == ValorRespuesta::entero(id)) return l;
    return {};
  }
  // GoogleTest builds a new fixture object for each test, and b with it. SetUp inserts fixed ids,
  // so it relies on starting from a database that does not hold them yet.
  apoyo::BaseDeMesas b;
  int64_t ana = 0, beto = 0;
};

// Covers grouping, order and labels in one board: lines of two orders of session 1 must end up in
// a single account, and four sessions with something to cook must give four accounts.
TEST_F(Comandas, UnaCuentaPorSesionEnElOrdenDelTablero) {
  const auto hora = mediodia();
  // The later order is inserted first on purpose. Its lines can then come last only if the board
  // sorts by order time and not by order of insertion.
  const int64_t a = b.pedido(1, "2025-03-01 11:50:00"), antes = b.pedido(1, "2025-03-01 11:40:00");
  const int64_t l1 = b.linea(a, 1, 1000, "unidad", {{"id_comensal", "1"}, {"notas", "'sin sal'"}});
  b.linea(a, 1, 1000, "unidad", {{"estado_linea", "'terminado'"}});
  const int64_t l2 = b.linea(antes, 1, 2000, "unidad", {{"id_comensal", "2"}, {"estado_linea", "'en_preparacion'"}});
  // Quantities are stored in base units: 1000 make one "unidad" and 1000000 make one "kg", so
  // 1500000 here must read 1.5. The line is already paid and still has to be cooked, so it stays
  // on the board with pagada true.
  const int64_t l3 = b.linea(antes, 2, 1500000, "kg", {{"modo_preparacion", "'llevar'"}, {"estado_pago", "'pagado'"}});
  const int64_t diez = b.linea(b.pedido(2, "2025-03-01 11:55:00"), 1, 1000);
  // This line belongs to diner 3, whose account number is 7, yet the account is expected as
  // "Delivery #3": the number shown is the lower of the session's two, not that of the diner who
  // ordered.
  const int64_t llevar = b.linea(b.pedido(3, "2025-03-01 11:55:00"), 1, 1000, "unidad", {{"id_comensal", "3"}});
  const int64_t cerrada = b.linea(b.pedido(4, "2025-03-01 11:00:00"), 1, 1000);
  // Only a rush in state 'vigente' marks its line. l3 must read apurado true, while the line of
  // table 10, whose rush is 'cerrado', must read false.
  ASSERT_EQ(b.ejecutar("INSERT INTO apuros (id_detalle, estado) VALUES (" + n(l3) + ", 'vigente'), (" + n(diez) +
                       ", 'cerrado')"),
            "");

  auto r = comandas_de_cocina(b.ruta(), ana);
  ASSERT_TRUE(r) << r.error();
  const auto& cuentas = *r->si_lista();
  // An ASSERT, because the checks below index the list up to position 3 and would read past its
  // end if an account were absent.
  ASSERT_EQ(cuentas.size(), 4u);
  // Accounts without table first, then the table texts as text: "10" < "3" < "9". Minutes are the whole part
  // of a difference of julian days: five minutes ago reads 4 (4.99999…), as it always has.
  EXPECT_EQ(
      js(cuentas[0]),
      "{\"canal\":\"Delivery\",\"etiqueta\":\"Delivery #3\",\"id_sesion\":3,\"id_usuario\":" + n(beto) +
          ",\"lineas\":[{\"agotada\":false,\"apurado\":false,\"avisado\":0,\"cancelado_en\":null,\"cantidad\":1.0,"
          "\"comensal\":\"Eva\",\"estado\":\"pendiente\",\"gasto_insumo_sugerido\":null,\"id_detalle\":" +
          n(llevar) +
          ",\"id_estacion\":7,\"minutos\":4,\"modo_preparacion\":\"local\",\"notas\":null,\"pagada\":false,"
          "\"producto\":\"Sopa\",\"unidad\":\"unidad\"}],\"mesa\":\"LLEVAR\",\"mia\":false,\"numero_cuenta\":3,"
          "\"responsable\":\"Beto\",\"tipo\":\"llevar\"}\n");
  EXPECT_EQ(clave(cuentas[1], "etiqueta"), ValorRespuesta::texto("Mesa 10"));
  // Session 2 is on channel 1 and gets a null canal and a "Mesa" label, whereas session 3, on
  // channel 2, shows the channel's name in both places.
  EXPECT_EQ(clave(cuentas[1], "canal"), ValorRespuesta::nulo());
  EXPECT_EQ(clave(cuentas[1], "numero_cuenta"), ValorRespuesta::nulo());
  EXPECT_EQ(clave(*clave(cuentas[1], "lineas").si_lista()->begin(), "apurado"), ValorRespuesta::booleano(false));
  EXPECT_EQ(clave(cuentas[2], "id_sesion"), ValorRespuesta::entero(int64_t{4}));  // closed sessions count too
  EXPECT_EQ(clave(*clave(cuentas[2], "lineas").si_lista()->begin(), "id_detalle"), ValorRespuesta::entero(cerrada));

  const ValorRespuesta& nueve = cuentas[3];
  // An account is "mia" when its session's user is the one passed to the call; here that is the
  // owner of session 1.
  EXPECT_EQ(clave(nueve, "mia"), ValorRespuesta::booleano(true));
  const auto& lineas = *clave(nueve, "lineas").si_lista();
  ASSERT_EQ(lineas.size(), 3u);  // the finished line is not there; the earlier order's lines come first
  EXPECT_EQ(clave(lineas[0], "id_detalle"), ValorRespuesta::entero(l2));
  EXPECT_EQ(clave(lineas[1], "id_detalle"), ValorRespuesta::entero(l3));
  EXPECT_EQ(clave(lineas[2], "id_detalle"), ValorRespuesta::entero(l1));
  EXPECT_EQ(clave(lineas[0], "comensal"), ValorRespuesta::texto("Sin asignar"));  // label ""
  EXPECT_EQ(clave(lineas[1], "comensal"), ValorRespuesta::texto("Sin asignar"));  // no diner
  EXPECT_EQ(clave(lineas[2], "comensal"), ValorRespuesta::texto("Luis"));
  // The order was placed at 11:40 and reads the full 20 minutes, while 11:55 reads 4 in the
  // account above. The truncation depends on the floating-point difference, so changing an hour in
  // this test means working out its minutes again.
  EXPECT_EQ(js(lineas[1]),
            "{\"agotada\":false,\"apurado\":true,\"avisado\":0,\"cancelado_en\":null,\"cantidad\":1.5,\"comensal\":"
            "\"Sin asignar\",\"estado\":\"pendiente\",\"gasto_insumo_sugerido\":null,\"id_detalle\":" +
                n(l3) +
                ",\"id_estacion\":null,\"minutos\":20,\"modo_preparacion\":\"llevar\",\"notas\":null,\"pagada\":true,"
                "\"producto\":\"Queso\",\"unidad\":\"kg\"}\n");
  EXPECT_EQ(clave(lineas[0], "estado"), ValorRespuesta::texto("en_preparacion"));
  EXPECT_EQ(clave(lineas[2], "notas"), ValorRespuesta::texto("sin sal"));

  // Without a user nothing is anyone's; Beto sees only his account as his.
  auto sin = comandas_de_cocina(b.ruta(), std::nullopt);
  ASSERT_TRUE(sin);
  for (const auto& c : *sin->si_lista()) EXPECT_EQ(clave(c, "mia"), ValorRespuesta::booleano(false));
  auto de_beto = comandas_de_cocina(b.ruta(), beto);
  ASSERT_TRUE(de_beto);
  EXPECT_EQ(clave((*de_beto->si_lista())[0], "mia"), ValorRespuesta::booleano(true));
  EXPECT_EQ(clave((*de_beto->si_lista())[1], "mia"), ValorRespuesta::booleano(false));  // the pool
}

// The only line is finished although its session is still open. An account with nothing left to
// cook is left out altogether, not listed with empty lineas, and an empty board is a list, not
// null.
TEST_F(Comandas, SinLineasElTableroEsLaListaVacia) {
  b.linea(b.pedido(1), 1, 1, "unidad", {{"estado_linea", "'terminado'"}});
  auto r = comandas_de_cocina(b.ruta(), ana);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(js(*r), "[]\n");
}

// What undeliverable notices (av, withdrawn ones left out), refunds (re, the
// part settling a notice cu) and settlements without refund (nr) leave to
// serve, per line.
TEST_F(Comandas, AvisosYReintegrosDescuentanLoQueQueda) {
  // The expected figures follow cantidad = base - re - (av - cu) and avisado = av - cu - nr, not
  // below zero. With 3000 ordered, a notice of 2000 and 1000 settled without refund, 1000 is left
  // to serve and 1000 is still notified. A line leaves the board once re + nr reach the base, as
  // in 1000 + 1000 of 2000; a notice for everything keeps it there as agotada. avisado is written
  // "0" when the line has neither a live notice nor a refund, and "0.0" otherwise.
  struct Caso {
    const char* nombre;
    int64_t cantidad_base;
    const char* unidad;
    std::vector<int64_t> avisos, avisos_retirados, no_reintegrados;
    std::vector<std::pair<int64_t, int64_t>> reintegros;  // (cantidad_base, cubre_aviso_base)
    const char* esperado;                                 // "cantidad avisado agotada", or "-" when not on the board
  } casos[] = {
      {"sin nada", 2000, "unidad", {}, {}, {}, {}, "2.0 0 false"},
      {"aviso por todo", 2000, "unidad", {2000}, {}, {}, {}, "0.0 2.0 true"},
      {"aviso retirado", 2000, "unidad", {}, {2000}, {}, {}, "2.0 0 false"},
      {"reintegro parcial", 2000, "unidad", {}, {}, {}, {{1000, 0}}, "1.0 0.0 false"},
      {"reintegro que salda el aviso", 3000, "unidad", {1000}, {}, {}, {{1000, 1000}}, "2.0 0.0 false"},
      {"aviso y no reintegrado", 3000, "unidad", {2000}, {}, {1000}, {}, "1.0 1.0 false"},
      {"sólo no reintegrado", 3000, "unidad", {}, {}, {1000}, {}, "3.0 0 false"},
      {"aviso por todo y reintegrado", 2000, "unidad", {2000}, {}, {}, {{2000, 2000}}, "-"},
      {"reintegro y no reintegrado cubren todo", 2000, "unidad", {}, {}, {1000}, {{1000, 0}}, "-"},
      {"en kilos", 1500000, "kg", {500000}, {}, {}, {}, "1.0 0.5 false"},
  };
  const int64_t pedido = b.pedido(1);
  std::map<int64_t, const Caso*> por_linea;
  // One counter feeds both the refunds and the settlements, so no two rows inserted here share an
  // idempotency key.
  int clave_idem = 0;
  for (const Caso& c : casos) {
    // The unit is wrapped in std::string because comparing two const char* would compare
    // addresses, not text. Product 2 is the one sold by kilo.
    const int64_t l = b.linea(pedido, c.unidad == std::string("kg") ? 2 : 1, c.cantidad_base, c.unidad);
    // The pointer refers to the element of casos, which outlives the map. The loop must keep
    // iterating by reference: with a copy per turn the pointer would dangle.
    por_linea[l] = &c;
    for (int64_t a : c.avisos)
      ASSERT_EQ(
          b.ejecutar("INSERT INTO no_entregados_item (id_detalle, cantidad_base) VALUES (" + n(l) + ", " + n(a) + ")"),
          "");
    for (int64_t a : c.avisos_retirados)
      ASSERT_EQ(b.ejecutar("INSERT INTO no_entregados_item (id_detalle, cantidad_base, fecha_deshace) VALUES (" + n(l) +
                           ", " + n(a) + ", CURRENT_TIMESTAMP)"),
                "");
    for (int64_t x : c.no_reintegrados)
      ASSERT_EQ(b.ejecutar("INSERT INTO no_reintegrados_item (id_detalle, cantidad_base, motivo, idempotency_key, "
                           "id_turno_caja) VALUES (" +
                           n(l) + ", " + n(x) + ", 'm', 'k" + n(++clave_idem) + "', 1)"),
                "");
    for (const auto& [x, cubre] : c.reintegros)
      ASSERT_EQ(b.ejecutar("INSERT INTO reintegros_item (id_detalle, cantidad_base, cubre_aviso_base, monto, motivo, "
                           "idempotency_key) VALUES (" +
                           n(l) + ", " + n(x) + ", " + n(cubre) + ", 1000, 'm', 'k" + n(++clave_idem) + "')"),
                "");
  }
  auto r = comandas_de_cocina(b.ruta(), std::nullopt);
  ASSERT_TRUE(r) << r.error();
  for (const auto& [l, c] : por_linea) {
    const ValorRespuesta linea = linea_del_tablero(*r, l);
    // Builds the same "cantidad avisado agotada" text as esperado. The absent line is handled
    // first, so no key is looked up in a null value. substr(0, 3) keeps "2.0" of "2.0\n", enough
    // for the one-decimal quantities used here, and avisado loses just its final newline, so "0"
    // and "0.0" remain distinct.
    const std::string visto =
        linea == ValorRespuesta()
            ? "-"
            : nucleo::serializar_json(clave(linea, "cantidad")).value_or("?").substr(0, 3) + " " +
                  std::string(js(clave(linea, "avisado")), 0, js(clave(linea, "avisado")).size() - 1) + " " +
                  (clave(linea, "agotada") == ValorRespuesta::booleano(true) ? "true" : "false");
    EXPECT_EQ(visto, c->esperado) << c->nombre;
  }
}

// Lines cancelled while waiting or cooking stay until the kitchen saw them,
// with the suggested answer whether their ingredients were spent.
TEST_F(Comandas, LineasCanceladasHastaQueLaCocinaLasVe) {
  // Each case lists only the columns that set it apart; the loop adds the cancelled state and its
  // time. Without an answer from the kitchen the previous state decides: 'en_preparacion' suggests
  // the ingredients were spent and 'pendiente' that they were not. An answer of 0 or 1 overrides
  // that.
  struct Caso {
    const char* nombre;
    std::vector<std::pair<std::string, std::string>> columnas;
    bool agotado;
    const char* gasto;  // "true"/"false", or "-" when not on the board
  } casos[] = {
      {"pendiente sin respuesta", {{"estado_previo_cancelacion", "'pendiente'"}}, false, "false"},
      {"en preparación sin respuesta", {{"estado_previo_cancelacion", "'en_preparacion'"}}, false, "true"},
      {"en preparación, la cocina dijo que no",
       {{"estado_previo_cancelacion", "'en_preparacion'"}, {"sugerencia_cocina_gasto", "0"}},
       false,
       "false"},
      {"pendiente, la cocina dijo que sí",
       {{"estado_previo_cancelacion", "'pendiente'"}, {"sugerencia_cocina_gasto", "1"}},
       false,
       "true"},
      {"ya terminada", {{"estado_previo_cancelacion", "'terminado'"}}, false, "-"},
      {"vista",
       {{"estado_previo_cancelacion", "'pendiente'"}, {"cancelacion_vista_en", "CURRENT_TIMESTAMP"}},
       false,
       "-"},
      {"por agotado", {{"estado_previo_cancelacion", "'en_preparacion'"}}, true, "-"},
  };
  const int64_t pedido = b.pedido(1);
  std::vector<std::pair<int64_t, const Caso*>> lineas;
  for (const Caso& c : casos) {
    // A copy, because c is const and the shared columns are appended to it.
    auto columnas = c.columnas;
    columnas.push_back({"estado_linea", "'cancelado'"});
    columnas.push_back({"fecha_cancela", "'2025-03-01 11:58:00'"});
    const int64_t l = b.linea(pedido, 1, 1000, "unidad", columnas);
    // A notice on a cancelled line changes nothing of its quantities.
    ASSERT_EQ(b.ejecutar("INSERT INTO no_entregados_item (id_detalle, cantidad_base) VALUES (" + n(l) + ", 1000)"), "");
    // The sold-out notice that names this line is what hides it. The same previous state without
    // such a notice is the second case, which stays on the board with "true".
    if (c.agotado) {
      ASSERT_EQ(b.ejecutar("INSERT INTO avisos_agotado (id_producto, id_detalle, nombre_plato) VALUES (1, " + n(l) +
                           ", 'Sopa')"),
                "");
    }
    lineas.emplace_back(l, &c);
  }
  auto r = comandas_de_cocina(b.ruta(), std::nullopt);
  ASSERT_TRUE(r) << r.error();
  for (const auto& [l, c] : lineas) {
    const ValorRespuesta linea = linea_del_tablero(*r, l);
    // Cases that must be off the board stop here, since there is no line whose keys could be read.
    if (std::string(c->gasto) == "-") {
      EXPECT_EQ(linea, ValorRespuesta()) << c->nombre;
      continue;
    }
    EXPECT_EQ(clave(linea, "gasto_insumo_sugerido"), ValorRespuesta::booleano(std::string(c->gasto) == "true"))
        << c->nombre;
    EXPECT_EQ(clave(linea, "cancelado_en"), ValorRespuesta::texto("2025-03-01 11:58:00")) << c->nombre;
    EXPECT_EQ(clave(linea, "estado"), ValorRespuesta::texto("cancelado")) << c->nombre;
    // Two serialized values joined: avisado "0\n" and cantidad "1.0\n". On a live line a notice
    // for the full quantity would give 2.0 notified and 0.0 left out of 2.0, so this shows that
    // notices are ignored once the line is cancelled.
    EXPECT_EQ(js(clave(linea, "avisado")) + js(clave(linea, "cantidad")), "0\n1.0\n") << c->nombre;
  }
}

// Calls the function directly to reach rows the board does not show, such as a previous state of
// 'terminado', which counts as spent. Columns may be missing from a row: an answer of 1 wins even
// over va_a_cocina 0, and without an answer va_a_cocina 0 gives false although the dish was being
// cooked.
TEST(SugerenciaDeGasto, LaRespuestaDeLaCocinaPrimeroLuegoSiSeEstabaCocinando) {
  using nucleo::FilaPy;
  using nucleo::ValorSql;
  const ValorSql nulo, en_prep = ValorSql::texto("en_preparacion"), terminado = ValorSql::texto("terminado");
  struct Caso {
    FilaPy fila;
    bool esperado;
  } casos[] = {
      {{{{"sugerencia_cocina_gasto", nulo}, {"estado_previo_cancelacion", terminado}}}, true},
      {{{{"sugerencia_cocina_gasto", nulo}, {"estado_previo_cancelacion", ValorSql::texto("pendiente")}}}, false},
      {{{{"va_a_cocina", ValorSql::entero(0)}, {"estado_previo_cancelacion", en_prep}}}, false},
      {{{{"va_a_cocina", ValorSql::entero(1)}, {"estado_previo_cancelacion", en_prep}}}, true},
      {{{{"sugerencia_cocina_gasto", ValorSql::entero(1)}, {"va_a_cocina", ValorSql::entero(0)}}}, true},
      {{{{"sugerencia_cocina_gasto", ValorSql::texto("")}, {"estado_previo_cancelacion", en_prep}}}, false},
  };
  // The cases have no name, so the index is printed to tell which one failed.
  for (size_t i = 0; i < std::size(casos); ++i) EXPECT_EQ(sugerir_gasto_insumo(casos[i].fila), casos[i].esperado) << i;
}

// Three plates are waiting; the two added for the same line as 'entregado' and 'deshecho' must not
// appear. Plate 4 has the lowest id but the latest time, so it comes last only if time ranks
// before id, and plates 5 and 6 share a time to exercise the tie.
TEST_F(Comandas, PlatosListosQueEsperanAlMozo) {
  const auto hora = mediodia();
  const int64_t llevar = b.linea(b.pedido(3), 2, 250000, "kg", {{"id_comensal", "4"}, {"estado_linea", "'terminado'"}});
  const int64_t nueve =
      b.linea(b.pedido(1), 1, 1000, "unidad", {{"estado_linea", "'terminado'"}, {"notas", "'tibia'"}});
  const int64_t diez = b.linea(b.pedido(2), 1, 1000, "unidad", {{"estado_linea", "'terminado'"}});
  ASSERT_EQ(b.ejecutar("INSERT INTO platos_listos (id, id_detalle, fecha_creacion) VALUES (5, " + n(nueve) +
                       ", '2025-03-01 11:45:00'), (6, " + n(llevar) + ", '2025-03-01 11:45:00'), (4, " + n(diez) +
                       ", '2025-03-01 11:57:00');"
                       "INSERT INTO platos_listos (id_detalle, estado) VALUES (" +
                       n(nueve) + ", 'entregado'), (" + n(nueve) + ", 'deshecho')"),
            "");
  auto r = platos_listos_para_entregar(b.ruta(), ana);
  ASSERT_TRUE(r) << r.error();
  const auto& platos = *r->si_lista();
  ASSERT_EQ(platos.size(), 3u);  // oldest first, then by id
  EXPECT_EQ(clave(platos[0], "id_plato"), ValorRespuesta::entero(int64_t{5}));
  EXPECT_EQ(clave(platos[2], "id_plato"), ValorRespuesta::entero(int64_t{4}));
  // 250000 base units of a product sold by kilo read 0.25, and a plate created at 11:45 reads 14
  // minutes at noon, by the same truncation as on the board.
  EXPECT_EQ(js(platos[1]),
            "{\"cantidad\":0.25,\"comensal\":\"Ivo\",\"estado_sesion\":\"abierta\",\"etiqueta\":"
            "\"Delivery #3\",\"fecha_creacion\":\"2025-03-01 11:45:00\",\"id_detalle\":" +
                n(llevar) + ",\"id_plato\":6,\"id_sesion\":3,\"id_usuario\":" + n(beto) +
                ",\"mesa\":\"LLEVAR\",\"mia\":false,\"minutos\":14,\"modo_preparacion\":\"local\","
                "\"notas\":null,\"numero_cuenta\":3,\"producto\":\"Queso\",\"responsable\":\"Beto\","
                "\"tipo\":\"llevar\"}\n");
  EXPECT_EQ(clave(platos[0], "mia"), ValorRespuesta::booleano(true));
  // A plate whose line has no diner gives null here, unlike the kitchen board, which writes "Sin
  // asignar" in that case.
  EXPECT_EQ(clave(platos[0], "comensal"), ValorRespuesta::nulo());
  EXPECT_EQ(clave(platos[0], "etiqueta"), ValorRespuesta::texto("Mesa 9"));
  EXPECT_EQ(clave(platos[0], "notas"), ValorRespuesta::texto("tibia"));
  auto sin = platos_listos_para_entregar(b.ruta(), std::nullopt);
  ASSERT_TRUE(sin);
  EXPECT_EQ(clave((*sin->si_lista())[0], "mia"), ValorRespuesta::booleano(false));
}

TEST_F(Comandas, AvisosDeAgotadoRecientesDeProductosTodaviaInactivos) {
  const auto hora = mediodia();
  // The line exists only so that the notices have an id_detalle to refer to; all four share it,
  // and its quantity plays no part.
  const int64_t l = b.linea(b.pedido(1), 1, 1);
  // At noon the notices are 10 seconds, 20 seconds, 5 seconds and 40 days old. Products 1 and 3
  // are inactive and 2 is active, so age and product state can each rule a notice out
  // independently.
  ASSERT_EQ(b.ejecutar("INSERT INTO productos (id, nombre_plato, precio_venta, activo) VALUES (3, 'Flan', 1, 0);"
                       "UPDATE productos SET activo = 0 WHERE id = 1;"
                       "INSERT INTO avisos_agotado (id, id_producto, id_detalle, nombre_plato, fecha) VALUES "
                       "(1, 1, " +
                       n(l) + ", 'Sopa', '2025-03-01 11:59:50'), (2, 3, " + n(l) +
                       ", 'Flan', "
                       "'2025-03-01 11:59:40'), (3, 2, " +
                       n(l) + ", 'Queso', '2025-03-01 11:59:55'), (4, 3, " + n(l) + ", 'Flan', '2025-01-20 12:00:00')"),
            "");
  // Queso is active again: its notice is over. 15 s keep only the first.
  auto quince = db::avisos_agotado_vigentes(b.ruta(), "-15 seconds");
  ASSERT_TRUE(quince) << quince.error();
  EXPECT_EQ(js(*quince),
            "[{\"fecha\":\"2025-03-01 11:59:50\",\"id\":1,\"id_producto\":1,\"nombre_plato\":\"Sopa\"}]\n");
  // This function takes the window as a number of seconds, 30 * 86400 = 2592000, where the db one
  // above takes an SQLite time modifier.
  auto mes = avisos_agotado_recientes(b.ruta(), 2592000);
  ASSERT_TRUE(mes);
  std::string ids;
  for (const auto& a : *mes->si_lista()) ids += js(clave(a, "id"));
  EXPECT_EQ(ids, "1\n2\n");  // newest first; January is beyond 30 days
  // Only the Queso notice is as recent as 5 seconds, and its product is active, so the list is
  // empty whether or not the limit itself counts as inside the window.
  auto nada = avisos_agotado_recientes(b.ruta(), 5);
  ASSERT_TRUE(nada);
  EXPECT_EQ(js(*nada), "[]\n");
}

// The stations poll every few seconds over a table of lines that only
// grows: no read may walk every order line.
TEST(PlanesDeCocina, NingunaLecturaRecorreTodasLasLineas) {
  // EXPLAIN QUERY PLAN returns the steps SQLite would take without running the query, so the test
  // needs the tables and indexes but no order lines.
  apoyo::BaseDeMesas b;
  auto s = nucleo::abrir_conexion(b.ruta());
  ASSERT_TRUE(s);
  // Pointers, because an initializer list cannot hold references and listing the strings
  // themselves would copy them.
  for (const std::string* sql : {&db::sql_lineas_para_cocina(), &db::sql_platos_listos_pendientes()}) {
    auto plan = py::consultar_todas_las_filas(s->conexion, "EXPLAIN QUERY PLAN " + *sql, {});
    ASSERT_TRUE(plan) << plan.error();
    std::string todo;
    for (const auto& paso : *plan) {
      const std::string detalle = py::celda_a_str(paso.celda("detail"));
      todo += detalle + "\n";
      // rfind with position 0 can match only at the start, so this is a "begins with" test. It
      // also rejects a scan of dp through an index, which would still walk every entry.
      EXPECT_NE(detalle.rfind("SCAN dp", 0), 0u) << detalle;
    }
    // Both checks depend on the queries calling the order lines dp. If that alias were renamed,
    // the check above would pass without testing anything; this one would then fail and reveal it.
    EXPECT_NE(todo.find("SEARCH dp"), std::string::npos) << todo;
  }
}

}  // namespace
}  // namespace caja::mesas::cocina
