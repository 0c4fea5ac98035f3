/*
 * Exercises crear_pedido against a small database that the fixture fills before each test. Orders
 * are written as JSON text, turned into a PedidoNuevo, and judged three ways: by the answer
 * serialized back to JSON, by the rows left in the tables, and by the exact error. A count of the
 * rows an order writes, taken before and after a call, shows that a refusal or a repeated key left
 * nothing behind. Three tests add threads or a second connection holding the write lock, so the
 * checks repeated under the lock and the shared transaction are reached too.
 */
#include "caja/db/pedidos.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "caja/cola/comandas.h"
#include "caja/db/cocina.h"
#include "caja/mesas/apoyo_pruebas.h"
#include "nucleo/entrada.h"
#include "nucleo/json_respuesta.h"
#include "nucleo/lote.h"
#include "nucleo/rutas/apoyo_pruebas.h"
#include "puro/tiempo.h"

namespace caja::db {
namespace {

using mesas::apoyo::clave;
using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;
using puro::ValorPy;

// The text comes out with its keys in alphabetical order, non-ASCII letters escaped and a newline
// at the end, so expected strings need all three. A value that can't be serialized gives "?",
// which matches none of them.
std::string js(const ValorRespuesta& v) { return nucleo::serializar_json(v).value_or("?"); }
std::string n(int64_t x) { return std::to_string(x); }
// A bad text marks the test as failed but goes on with None: the fatal ASSERT macros return
// without a value, so a helper that returns one can't use them.
ValorPy json(const std::string& texto) {
  auto v = nucleo::leer_json(texto);
  EXPECT_TRUE(v) << texto;
  return v ? *v : ValorPy::None();
}
// Anything that isn't a JSON list becomes an order without items, so a mistyped list shows up in
// the order's result and not here.
std::vector<ValorPy> items(const std::string& lista) {
  const ValorPy v = json(lista);
  return v.como_lista() ? *v.como_lista() : std::vector<ValorPy>{};
}

// Cheese at 25,000 per kg. Milanesa (45,000, station 3) takes 150 g of it
// per unit; Queso is sold by weight (30,000 per kg, 1 kg of cheese per kg);
// Gaseosa (8,000) is not prepared; Apagado is withdrawn; Sin receta has no
// recipe. Delivery sells Milanesa at 40,000. Table 9 (session 1, diner Ana
// C.) and table 5 (session 2, diner Beto) are open, table 7 (session 4) is
// closed; session 3 is a Delivery account without table, account 12.
const char kCarta[] =
    "INSERT INTO estaciones (id, nombre_interno) VALUES (3, 'Parrilla');"
    "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, costo_valor, costo_por_base, "
    "stock_base) VALUES (1, 'Queso', 'queso', 'kg', 5, 2, 10000000);"
    "INSERT INTO productos (id, nombre_plato, precio_venta, vendido_por, id_estacion, se_prepara, activo) VALUES "
    "(1, 'Milanesa', 45000, 'unidad', 3, NULL, 1), (2, 'Queso', 30000, 'kg', NULL, 1, 1), "
    "(3, 'Gaseosa', 8000, 'unidad', NULL, 0, 1), (4, 'Apagado', 1000, 'unidad', NULL, NULL, 0), "
    "(5, 'Sin receta', 1000, 'unidad', NULL, NULL, 1);"
    "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) VALUES (1, 1, 150000, 1000), "
    "(2, 1, 1000000, 1000000), (3, 1, 1000, 1000), (4, 1, 1000, 1000);"
    "INSERT INTO canales_venta (id, nombre, orden) VALUES (2, 'Delivery', 1);"
    "INSERT INTO precios_canal (id_producto, id_canal, precio) VALUES (1, 2, 40000);"
    "INSERT INTO sesiones_mesa (id, mesa, tipo, estado, id_canal) VALUES (1, '9', 'mesa', 'abierta', 1), "
    "(2, '5', 'mesa', 'abierta', 1), (3, 'LLEVAR', 'llevar', 'abierta', 2), (4, '7', 'mesa', 'cerrada', 1);"
    "INSERT INTO comensales (id, id_sesion, etiqueta, numero_cuenta) VALUES (1, 1, 'Ana C.', NULL), "
    "(2, 2, 'Beto', NULL), (3, 3, 'Caro', 12)";

// GoogleTest builds a new fixture object for each test, so no test sees another's orders. Ids are
// still read back from the tables, or taken relative to the first line, and not written as
// constants.
class Pedidos : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test works on a half-filled menu.
  void SetUp() override { ASSERT_EQ(b.ejecutar(kCarta), ""); }

  // Both the key and the note are JSON text, which lets a test send a wrong type: "\"k\"" is a
  // string, "null" becomes None and "17" a number. The quien is left unset, so the order counts as
  // a customer's unless the test fills it in.
  PedidoNuevo pedido(int64_t id_sesion, const std::string& lista, const std::string& clave_json = "\"k1\"",
                     const std::string& nota = "\"\"") {
    PedidoNuevo p;
    p.id_sesion = id_sesion;
    p.items = items(lista);
    p.nota = json(nota);
    p.idempotency_key = json(clave_json);
    return p;
  }
  Res<ValorRespuesta> crear(const PedidoNuevo& p) { return crear_pedido(b.ruta(), p); }
  // The rows the order writes, counted: orders, lines, stock movements,
  // ready dishes.
  std::string filas() {
    // One statement reads all four counts. "1/3/3/0" means one order with three lines, three stock
    // movements and no ready dish.
    return b.texto(
        "SELECT (SELECT count(*) FROM pedidos) || '/' || (SELECT count(*) FROM detalle_pedido) || '/' || (SELECT "
        "count(*) FROM movimientos_inventario) || '/' || (SELECT count(*) FROM platos_listos)");
  }

  mesas::apoyo::BaseDeMesas b;
};

// Follows one order through every table it writes. Its first item carries a precio_cobrado of 1
// that must be ignored for the menu's 45,000, and its key and second note have spaces around them
// that must be gone once stored.
TEST_F(Pedidos, UnPedidoNuevoGuardaSusLineasPreciadasCosteadasYConsumidas) {
  auto r = crear(pedido(1,
                        "[{\"id_producto\": 1, \"cantidad\": 2, \"precio_cobrado\": 1},"
                        " {\"id_producto\": 1, \"cantidad\": \"1\", \"notas\": \" sin sal \", \"id_comensal\": 1},"
                        " {\"id_producto\": 2, \"cantidad\": \"0.35\", \"modo_preparacion\": \"llevar\"}]",
                        "\"  clave-1 \"", "\"sin apuro\""));
  ASSERT_TRUE(r) << r.error();
  // The table holds just this order, so a bare SELECT finds its id, and the lines are expected at
  // l1, l1 + 1 and l1 + 2 in the order of the items.
  const int64_t id = b.entero("SELECT id FROM pedidos");
  const int64_t l1 = b.entero("SELECT min(id) FROM detalle_pedido");
  // Two tickets come out because Queso is prepared but has no station: it goes to the general
  // kitchen ticket, with id_estacion null, while both Milanesas go to station 3. There the lines
  // are grouped by diner, the unassigned ones first.
  EXPECT_EQ(js(*r),
            "{\"canal\":null,\"id_pedido\":" + n(id) +
                ",\"id_sesion\":1,\"impresion\":[{\"estado\":null,\"id_estacion\":3,\"impreso\":false,\"motivo\":"
                "\"impresora no configurada\",\"ticket\":\"        *** PARRILLA ***        \\nMesa: 9   Pedido #" +
                n(id) +
                "\\n--------------------------------\\nSin asignar:\\n   2 x Milanesa       COMER AQUI\\nAna C.:\\n   "
                "1 x Milanesa       COMER AQUI\\n       -> sin sal\\n--------------------------------\"},"
                "{\"estado\":null,\"id_estacion\":null,\"impreso\":false,\"motivo\":\"impresora no configurada\","
                "\"ticket\":\"     *** COMANDA COCINA ***     \\nMesa: 9   Pedido #" +
                n(id) +
                "\\n--------------------------------\\nSin asignar:\\n  0,35 kg Queso      PARA LLEVAR\\n"
                "--------------------------------\"}],\"lineas\":["
                "{\"cantidad_base\":2000,\"comensal\":null,\"id_comensal\":null,\"id_detalle\":" +
                n(l1) +
                ",\"id_estacion\":3,\"modo_preparacion\":\"local\",\"notas\":null,\"precio_cobrado\":45000,"
                "\"producto\":\"Milanesa\",\"va_a_cocina\":true,\"vendido_por\":\"unidad\"},"
                "{\"cantidad_base\":1000,\"comensal\":\"Ana C.\",\"id_comensal\":1,\"id_detalle\":" +
                n(l1 + 1) +
                ",\"id_estacion\":3,\"modo_preparacion\":\"local\",\"notas\":\"sin sal\",\"precio_cobrado\":45000,"
                "\"producto\":\"Milanesa\",\"va_a_cocina\":true,\"vendido_por\":\"unidad\"},"
                "{\"cantidad_base\":350000,\"comensal\":null,\"id_comensal\":null,\"id_detalle\":" +
                n(l1 + 2) +
                ",\"id_estacion\":null,\"modo_preparacion\":\"llevar\",\"notas\":null,\"precio_cobrado\":30000,"
                "\"producto\":\"Queso\",\"va_a_cocina\":true,\"vendido_por\":\"kg\"}],"
                "\"mesa\":\"9\",\"nota\":\"sin apuro\",\"reenviado\":false}\n");
  // The answer is built in the order the ticket and the route read it.
  std::string claves;
  // Walks the entries themselves because js sorts the keys and would hide the order in which they
  // were added.
  for (const auto& e : *r->si_dict()) claves += e.clave + " ";
  EXPECT_EQ(claves, "id_pedido id_sesion mesa canal reenviado nota lineas impresion ");

  EXPECT_EQ(b.texto("SELECT id_sesion || '|' || nota || '|' || idempotency_key || '|' || estado FROM pedidos"),
            "1|sin apuro|clave-1|en_cocina");
  // Cost is the cheese used times costo_valor over costo_por_base, here 5 / 2. Two Milanesas are
  // 2000 base units, which at 150,000 per 1000 use 300,000 of cheese and cost 750,000; 0.35 kg of
  // Queso is 350,000 and costs 875,000. The price stays the one per unit or per kg, not the line's
  // total.
  EXPECT_EQ(b.texto("SELECT group_concat(cantidad_base || ' ' || vendido_por || ' ' || precio_cobrado || ' ' || "
                    "precio_lista || ' ' || costo_total_linea || ' ' || modo_preparacion || ' ' || estado_linea || ' ' "
                    "|| estado_pago || ' ' || quote(notas) || ' ' || quote(id_comensal), ', ') FROM (SELECT * FROM "
                    "detalle_pedido ORDER BY id)"),
            "2000 unidad 45000 45000 750000 local pendiente pendiente NULL NULL, "
            "1000 unidad 45000 45000 375000 local pendiente pendiente 'sin sal' 1, "
            "350000 kg 30000 30000 875000 llevar pendiente pendiente NULL NULL");
  // 300 g, 150 g and 350 g of cheese, each movement naming its line.
  EXPECT_EQ(b.texto("SELECT group_concat(tipo || ' ' || cantidad_base || ' ' || tipo_referencia || ' ' || "
                    "(id_referencia - " + n(l1) + ") || ' ' || nota, ', ') FROM (SELECT * FROM movimientos_inventario "
                    "ORDER BY id)"),
            "venta -300000 detalle_pedido 0 Pedido #" + n(id) + ", venta -150000 detalle_pedido 1 Pedido #" + n(id) +
                ", venta -350000 detalle_pedido 2 Pedido #" + n(id));
  // 300,000 + 150,000 + 350,000 makes the 800,000 taken.
  EXPECT_EQ(b.entero("SELECT stock_base FROM ingredientes"), 10000000 - 800000);
  EXPECT_EQ(filas(), "1/3/3/0");

  // The kitchen sees all three lines; nothing is undoable for anyone.
  auto cocina = lineas_para_cocina(b.ruta());
  ASSERT_TRUE(cocina);
  EXPECT_EQ(cocina->size(), 3u);
  EXPECT_EQ(b.entero("SELECT count(*) FROM ultima_accion"), 0);
}

// The key decides before anything else is looked at. The retry names a product that doesn't exist
// and a session closed in the meantime, and either would be refused in a new order.
TEST_F(Pedidos, LaMismaClaveDevuelveElPedidoGuardadoSinEscribirNada) {
  const std::string lista =
      "[{\"id_producto\": 1, \"cantidad\": 1, \"id_comensal\": 1, \"notas\": \"bien cocida\"},"
      " {\"id_producto\": 3, \"cantidad\": 2}]";
  // The note is the JSON number 7, to show that the first answer already carries it as the text
  // that was stored and so agrees with the rebuilt one.
  auto primero = crear(pedido(1, lista, "\"k\"", "7"));
  ASSERT_TRUE(primero) << primero.error();
  const std::string antes = filas();

  // A retry, even with other items and after the table closed, gets the first order back.
  ASSERT_EQ(b.ejecutar("UPDATE sesiones_mesa SET estado = 'cerrada' WHERE id = 1"), "");
  // The leading space in the key is deliberate: it is trimmed before the lookup, so this is still
  // the key "k".
  auto otra_vez = crear(pedido(1, "[{\"id_producto\": 999}]", "\" k\""));
  ASSERT_TRUE(otra_vez) << otra_vez.error();
  EXPECT_EQ(filas(), antes);

  // The same document, rebuilt from the rows, marked as sent again and without tickets.
  ValorRespuesta esperado = *primero;
  // Edits a copy of the first answer in place, dropping impresion and turning reenviado to true.
  // Whatever else differs between the two documents then fails the comparison.
  auto& d = *esperado.si_dict();
  std::erase_if(d, [](const auto& e) { return e.clave == "impresion"; });
  for (auto& e : d)
    if (e.clave == "reenviado") e.valor = ValorRespuesta::booleano(true);
  EXPECT_EQ(js(*otra_vez), js(esperado));
  EXPECT_EQ(js(clave(*otra_vez, "nota")), "\"7\"\n");  // the note as stored, both times
  EXPECT_EQ(js(clave(*primero, "nota")), "\"7\"\n");

  // The key belongs to session 1: elsewhere it is refused, and nothing is written.
  auto ajena = crear(pedido(2, "[{\"id_producto\": 1, \"cantidad\": 1}]", "\"k\""));
  ASSERT_FALSE(ajena);
  EXPECT_EQ(ajena.error(), ErrorNegocio::Valor("Esa clave de operación (idempotency_key) ya se usó en otra cuenta"));
  // Also shows that the refused order left no row in session 2.
  EXPECT_EQ(filas(), antes);
}

// All eight may find the key unused in their first check, before any of them has the write lock.
// Only the second lookup, made under the lock, keeps them from writing eight orders.
TEST_F(Pedidos, OchoHilosConUnaClaveHacenUnSoloPedido) {
  std::vector<std::thread> hilos;
  // Each slot starts as an error, so a thread that never stored its result fails the test. Each
  // thread writes only its own slot and the slots are read after the joins, so no mutex is needed.
  std::vector<Res<ValorRespuesta>> resultados(8, puro::falla(ErrorNegocio::Interno("no corrió")));
  for (int i = 0; i < 8; ++i)
    hilos.emplace_back([&, i] {
      resultados[i] = crear(pedido(1, "[{\"id_producto\": 1, \"cantidad\": 1}, {\"id_producto\": 2, \"cantidad\": "
                                      "\"0.5\"}]", "\"una\""));
    });
  for (auto& h : hilos) h.join();
  int nuevos = 0;
  // Joins the id and the lines of each answer in one string; a single element in the set means
  // that all eight callers were told of the same order with the same line ids.
  std::set<std::string> ids;
  for (const auto& r : resultados) {
    ASSERT_TRUE(r) << r.error();
    if (clave(*r, "reenviado") == ValorRespuesta::booleano(false)) ++nuevos;
    ids.insert(js(clave(*r, "id_pedido")) + js(clave(*r, "lineas")));
  }
  EXPECT_EQ(nuevos, 1);
  EXPECT_EQ(ids.size(), 1u);
  EXPECT_EQ(filas(), "1/2/2/0");
}

TEST_F(Pedidos, LoQueCambiaMientrasElPedidoEsperaElCerrojoSeRevisaOtraVez) {
  // The kitchen changes the catalogue while the order waits for the write
  // lock: the order ends as one made wholly after that change.
  struct Caso {
    const char* cambio;
    const char* error;   // "" for an order taken
    const char* precio;  // its line's price, as stored
  } casos[] = {
      {"UPDATE productos SET activo = 0, precio_venta = 9000 WHERE id = 3",
       "El producto «Gaseosa» no está a la venta ahora", ""},
      {"UPDATE productos SET precio_venta = 9000 WHERE id = 3", "", "9000"},
      {"UPDATE comensales SET id_sesion = 2 WHERE id = 1", "El comensal 1 no es de la sesión 1", ""},
  };
  int k = 0;
  for (const Caso& c : casos) {
    // Puts the menu and the diner back as they were and deletes the orders of the case before, the
    // rows that refer to others first. Stock movements are not deleted and pile up, which is why
    // the counts are taken again for each case and not compared with a constant.
    ASSERT_EQ(b.ejecutar("DELETE FROM platos_listos; DELETE FROM detalle_pedido; DELETE FROM pedidos; UPDATE productos "
                         "SET activo = 1, precio_venta = 8000 WHERE id = 3; UPDATE comensales SET id_sesion = 1 WHERE "
                         "id = 1"),
              "");
    // Names diner 1 in every case, so that the third change, which moves that diner to session 2,
    // makes an order that was valid when first checked invalid.
    const PedidoNuevo p =
        pedido(1, "[{\"id_producto\": 3, \"cantidad\": 1, \"id_comensal\": 1}]", "\"espera-" + n(++k) + "\"");
    const std::string antes = filas();
    // The change is made on another connection while crear runs, so the order passes its first
    // checks on the old data and must notice the commit once it gets the lock.
    auto hecho = nucleo::rutas::apoyo::mientras_otro_escribe(b.ruta(), c.cambio,
                                                             [&] { return std::optional(crear(p)); });
    ASSERT_TRUE(hecho);
    auto& r = *hecho;
    if (*c.error) {
      ASSERT_FALSE(r) << c.cambio;
      EXPECT_EQ(r.error(), ErrorNegocio::Valor(c.error));
      EXPECT_EQ(filas(), antes) << c.cambio;
    } else {
      ASSERT_TRUE(r) << c.cambio << ": " << r.error();
      // Charged price and list price must both be the new one: "9000/9000", though the order first
      // read 8000.
      EXPECT_EQ(b.texto("SELECT group_concat(precio_cobrado || '/' || precio_lista) FROM detalle_pedido"),
                std::string(c.precio) + "/" + c.precio);
    }
  }
}

TEST_F(Pedidos, LosPedidosQueEsperanJuntosTerminanCadaUnoComoSolo) {
  // While the kitchen withdraws the Gaseosa on another connection, an order
  // waits for the lock and three more queue behind it; they are written in
  // one transaction, each as it would end alone after the ones before it.
  auto otra = nucleo::abrir_conexion(b.ruta());
  // The withdrawal stays uncommitted while the orders arrive. Their first checks still see the
  // Gaseosa on sale, and none of them can write until this connection ends its transaction.
  ASSERT_TRUE(otra && nucleo::iniciar_escritura(*otra) &&
              otra->conexion.ejecutar_lote("UPDATE productos SET activo = 0 WHERE id = 3"));
  // The position here is the place in the queue: the second "repetida" has to come after the
  // first, and the refused Gaseosa stands between them to show that its failure doesn't harm its
  // neighbours.
  const char* pedidos[][2] = {{"primero", "[{\"id_producto\": 1, \"cantidad\": 1}]"},
                              {"repetida", "[{\"id_producto\": 1, \"cantidad\": 2}]"},
                              {"gaseosa", "[{\"id_producto\": 3, \"cantidad\": 1}]"},
                              {"repetida", "[{\"id_producto\": 1, \"cantidad\": 2}]"}};
  std::vector<Res<ValorRespuesta>> r(4, puro::falla(ErrorNegocio::Interno("no corrió")));
  std::vector<std::thread> hilos;
  // Read before any order starts, since the count covers more than this test and only the
  // difference means something.
  const std::uint64_t lotes = nucleo::lotes_confirmados();
  for (std::size_t i = 0; i < 4; ++i) {
    hilos.emplace_back([&, i] { r[i] = crear(pedido(1, pedidos[i][1], "\"" + std::string(pedidos[i][0]) + "\"")); });
    // Starts the next thread only when this one is counted as waiting, which fixes the order of
    // the queue. The wait is bounded at 10,000 sleeps of 1 ms, so a thread that never queues makes
    // the check below fail and doesn't hang the test.
    for (int k = 0; k < 10000 && nucleo::escrituras_en_espera(b.ruta()) <= i; ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(nucleo::escrituras_en_espera(b.ruta()), i + 1);
  }
  // Commits the withdrawal and frees the lock. It has to come before the joins, as the four
  // threads are waiting for that lock.
  EXPECT_TRUE(nucleo::cerrar_conexion(std::move(otra).valor(), true));
  for (auto& h : hilos) h.join();

  // One more batch for four orders: they shared a single COMMIT.
  EXPECT_EQ(nucleo::lotes_confirmados(), lotes + 1);
  ASSERT_TRUE(r[0]) << r[0].error();
  ASSERT_TRUE(r[1]) << r[1].error();
  ASSERT_TRUE(r[3]) << r[3].error();
  EXPECT_EQ(clave(*r[1], "reenviado"), ValorRespuesta::booleano(false));
  // The key repeated in the batch answers the order written just before it.
  EXPECT_EQ(clave(*r[3], "reenviado"), ValorRespuesta::booleano(true));
  EXPECT_EQ(js(clave(*r[3], "id_pedido")) + js(clave(*r[3], "lineas")),
            js(clave(*r[1], "id_pedido")) + js(clave(*r[1], "lineas")));
  ASSERT_FALSE(r[2]);
  EXPECT_EQ(r[2].error(), ErrorNegocio::Valor("El producto «Gaseosa» no está a la venta ahora"));
  // Two orders with one line each remain. The refused one was undone alone, and the repeated key
  // added neither an order nor a line.
  EXPECT_EQ(b.texto("SELECT group_concat(idempotency_key || ':' || (SELECT count(*) FROM detalle_pedido d WHERE "
                    "d.id_pedido = pedidos.id), ' ') FROM pedidos"),
            "primero:1 repetida:1");
}

// Stock is no limit here: an order uses 150,000 + 2 × 1000 = 152,000 of cheese, so the 10,000,000
// on hand cover 65 of them, and a run that goes past that still expects no errors.
TEST_F(Pedidos, OchoHilosPidiendoDiezSegundosGuardanCadaPedidoUnaVez) {
  // Each thread orders at one of the two open tables, each order once, with
  // the connections passing from thread to thread through the pool.
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Each thread fills its own inner vectors and the checks wait for the joins, so nothing is
  // shared between threads but the database.
  std::vector<std::vector<std::string>> aceptados(8), errores(8);
  std::vector<std::thread> hilos;
  for (int h = 0; h < 8; ++h)
    hilos.emplace_back([&, h] {
      for (int i = 0; std::chrono::steady_clock::now() < fin; ++i) {
        // Even threads order at session 1 and odd ones at session 2, so four threads compete for
        // each table. Thread and turn make up the key, as in "h3-17", so no key is repeated and
        // each accepted answer must be a new order.
        auto r = crear(pedido(h % 2 + 1, "[{\"id_producto\": 1, \"cantidad\": 1}, {\"id_producto\": 3, \"cantidad\": 2}]",
                              "\"h" + n(h) + "-" + n(i) + "\""));
        if (r)
          aceptados[h].push_back(js(clave(*r, "id_pedido")));
        else
          errores[h].push_back(nucleo::mostrar_error_negocio(r.error()));
      }
    });
  for (auto& t : hilos) t.join();
  std::set<std::string> ids;
  std::size_t total = 0;
  for (int h = 0; h < 8; ++h) {
    EXPECT_EQ(errores[h], std::vector<std::string>{}) << "hilo " << h;
    total += aceptados[h].size();
    ids.insert(aceptados[h].begin(), aceptados[h].end());
  }
  EXPECT_GT(total, 8u);
  // An id given to two callers would make the set smaller than the total; an order stored without
  // being answered, or answered without being stored, would break the count that follows.
  EXPECT_EQ(ids.size(), total);
  EXPECT_EQ(b.entero("SELECT count(*) FROM pedidos"), static_cast<int64_t>(total));
  // Looks for orders stored with only part of their two lines.
  EXPECT_EQ(b.entero("SELECT count(*) FROM pedidos WHERE (SELECT count(*) FROM detalle_pedido d WHERE d.id_pedido = "
                     "pedidos.id) <> 2"),
            0);
  EXPECT_EQ(b.texto("PRAGMA integrity_check"), "ok");
}

// The channel's price replaces the list price where there is one, in precio_lista too: Milanesa
// goes at 40,000, while Queso has none for Delivery and stays at 30,000. Without a table a line
// defaults to «llevar», but a «local» asked for by the item is kept.
TEST_F(Pedidos, UnaCuentaSinMesaCobraElPrecioDeSuCanalYPideParaLlevar) {
  auto r = crear(pedido(3, "[{\"id_producto\": 1, \"cantidad\": 1, \"precio_cobrado\": 5}, {\"id_producto\": 2, "
                           "\"cantidad\": \"1\", \"modo_preparacion\": \"local\"}]"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(b.texto("SELECT group_concat(precio_cobrado || ' ' || precio_lista || ' ' || modo_preparacion, ', ') "
                    "FROM (SELECT * FROM detalle_pedido ORDER BY id)"),
            "40000 40000 llevar, 30000 30000 local");
  std::string cabeza;
  // Leaves out the lines, the tickets and the id, and cuts the newline that js adds to each value.
  // The title "Delivery #12" comes from the channel's name and the diner's numero_cuenta.
  for (const auto& e : *r->si_dict())
    if (e.clave != "lineas" && e.clave != "impresion" && e.clave != "id_pedido")
      cabeza += e.clave + "=" + js(e.valor).substr(0, js(e.valor).size() - 1) + " ";
  EXPECT_EQ(cabeza, "id_sesion=3 mesa=null cabecera=\"Delivery #12\" canal=\"Delivery\" reenviado=false nota=null ");
}

TEST_F(Pedidos, LosRechazosNoDejanNadaYSiguenElOrdenDeLasComprobaciones) {
  // The keys are JSON text, so null, a blank string and a number can each be tried; all three
  // count as missing.
  const struct {
    int64_t sesion;
    std::string items, clave, error;
  } casos[] = {
      {1, "[{\"id_producto\": 1, \"cantidad\": \"1.5\"}]", "\"a\"",
       "La cantidad de Milanesa en unidad va entera (recibido '1.5')"},
      {1, "[{\"id_producto\": 2, \"cantidad\": 0.35}]", "\"a\"",
       "La cantidad de Queso viaja como texto decimal, no como número JSON (recibido 0.35)"},
      {1, "[{\"id_producto\": 999, \"cantidad\": 1}]", "\"a\"", "El producto 999 no existe"},
      {1, "[{\"id_producto\": \"1\", \"cantidad\": 1}]", "\"a\"",
       "El producto tiene que ser un número entero (recibido '1')"},
      {1, "[{\"cantidad\": 1}]", "\"a\"", "El producto tiene que ser un número entero (recibido None)"},
      {1, "[{\"id_producto\": 4, \"cantidad\": 1}]", "\"a\"", "El producto «Apagado» no está a la venta ahora"},
      {4, "[{\"id_producto\": 1, \"cantidad\": 1}]", "\"a\"", "La sesión 4 está cerrada"},
      {99, "[{\"id_producto\": 1, \"cantidad\": 1}]", "\"a\"", "Sesión 99 no existe"},
      {1, "[{\"id_producto\": 1, \"cantidad\": 1, \"id_comensal\": 2}]", "\"a\"",
       "El comensal 2 no es de la sesión 1"},
      {1, "[{\"id_producto\": 1, \"cantidad\": 1, \"id_comensal\": true}]", "\"a\"",
       "El comensal tiene que ser un número entero (recibido True)"},
      {1, "[{\"id_producto\": 1, \"cantidad\": 1, \"modo_preparacion\": \"Llevar\"}]", "\"a\"",
       "El modo de preparación es «local» o «llevar» (recibido 'Llevar')"},
      {1, "[{\"id_producto\": 1, \"cantidad\": 1, \"modo_preparacion\": null}]", "\"a\"",
       "El modo de preparación es «local» o «llevar» (recibido None)"},
      {1, "[{\"id_producto\": 1, \"cantidad\": 1, \"notas\": 5}]", "\"a\"", "Las notas del ítem tienen que ser texto"},
      {1, "[{\"id_producto\": 1, \"cantidad\": 0}]", "\"a\"", "La cantidad de Milanesa tiene que ser mayor que cero"},
      {1, "[{\"id_producto\": 1, \"cantidad\": \"-1\"}]", "\"a\"",
       "La cantidad de Milanesa no puede ser negativa (recibido '-1')"},
      // The first item's fault is told before a later one's; the key before the session.
      {1, "[{\"id_producto\": 1}, {\"id_producto\": 999}]", "\"a\"", "La cantidad de Milanesa no puede quedar en blanco"},
      {4, "[{\"id_producto\": 999}]", "null", "Falta la clave de la operación (idempotency_key)"},
      {1, "[{\"id_producto\": 1, \"cantidad\": 1}]", "\"   \"", "Falta la clave de la operación (idempotency_key)"},
      {1, "[{\"id_producto\": 1, \"cantidad\": 1}]", "17", "Falta la clave de la operación (idempotency_key)"},
      // Checked under the write lock: the consumption's own refusal.
      {1, "[{\"id_producto\": 1, \"cantidad\": 1}, {\"id_producto\": 5, \"cantidad\": 1}]", "\"a\"",
       "El producto 'Sin receta' no tiene receta cargada — no se puede vender (el sistema no podría calcular su "
       "costo). Cargá al menos un ingrediente."},
  };
  for (const auto& c : casos) {
    // Nearly every case uses the same key "a". That works only because a refused order doesn't
    // keep its key: otherwise a later case in session 1 would be answered as a repeat and not
    // refused.
    auto r = crear(pedido(c.sesion, c.items, c.clave));
    ASSERT_FALSE(r) << c.items;
    EXPECT_EQ(r.error().clase, ErrorNegocio::Clase::Valor) << c.items << " " << r.error();
    EXPECT_EQ(r.error().mensaje, c.error) << c.items;
    // Matters most for the last case, whose first item is valid and whose refusal comes under the
    // write lock: the whole order has to be undone, not just the line that failed.
    EXPECT_EQ(filas(), "0/0/0/0") << c.items;
  }
}

// A list as note is reported as Interno, unlike the refusals above, which are all of class Valor.
TEST_F(Pedidos, UnaNotaQueNoSePuedeGuardarEsUnErrorInternoSinPedido) {
  auto r = crear(pedido(1, "[{\"id_producto\": 1, \"cantidad\": 1}]", "\"a\"", "[1]"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().clase, ErrorNegocio::Clase::Interno);
  EXPECT_EQ(filas(), "0/0/0/0");
}

// Runs the same order in both service modes on one database. The second round finds the first
// one's rows still there, so each round has a key of its own and looks for the newest Gaseosa line
// with max(id).
TEST_F(Pedidos, LoQueNoSePreparaSaleTerminadoSinPasarPorLaCocina) {
  const mesas::Quien ana{b.usuario("Ana", "mozo"), "mozo"};
  for (const bool mostrador : {false, true}) {
    SCOPED_TRACE(mostrador ? "mostrador" : "mesa");
    ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET modalidad_atencion = " +
                         std::string(mostrador ? "'mostrador'" : "NULL")),
              "");
    auto p = pedido(2, "[{\"id_producto\": 3, \"cantidad\": 1}, {\"id_producto\": 1, \"cantidad\": 1}]",
                    mostrador ? "\"m\"" : "\"t\"");
    p.quien = ana;
    std::optional<Res<ValorRespuesta>> r;
    {
      // Fixes the clock at 12 * 3600 seconds into the day, the 12:00:00 expected in terminado_en.
      // The block ends the fixed hour as soon as the order is taken, and the optional outside it
      // keeps the result.
      const puro::tiempo::HoraFijaDelHilo hora({{2025, 3, 1}, 12 * 3600, 0});
      r.emplace(crear(p));
    }
    ASSERT_TRUE(*r) << r->error();
    const int64_t gaseosa = b.entero("SELECT max(id) FROM detalle_pedido WHERE id_producto = 3");
    EXPECT_EQ(b.texto("SELECT estado_linea || ' ' || terminado_en || ' ' || id_usuario_estado || ' ' || rol_estado "
                      "FROM detalle_pedido WHERE id = " +
                      n(gaseosa)),
              "terminado 2025-03-01 12:00:00 " + n(*ana.id_usuario) + " mozo");
    // Counter service marks the dish as delivered from the start; at a table it is still pending,
    // waiting to be taken there.
    EXPECT_EQ(b.texto("SELECT group_concat(estado || ' ' || nacio_entregado) FROM platos_listos WHERE id_detalle = " +
                      n(gaseosa)),
              mostrador ? "entregado 1" : "pendiente 0");
    // Its stock was taken; only the Milanesa goes to a station and to the board.
    EXPECT_EQ(b.entero("SELECT count(*) FROM movimientos_inventario WHERE id_referencia = " + n(gaseosa)), 1);
    // Keys are sorted and "ticket" is the last one, so the text before it holds every other field
    // of the first entry.
    const std::string impresion = js(clave(**r, "impresion"));
    EXPECT_EQ(impresion.substr(0, impresion.find("\"ticket\"")),
              "[{\"estado\":null,\"id_estacion\":3,\"impreso\":false,\"motivo\":\"impresora no configurada\",");
    EXPECT_NE(impresion.find("1 x Milanesa"), std::string::npos) << impresion;
    EXPECT_EQ(impresion.find("Gaseosa"), std::string::npos) << impresion;
    auto cocina = lineas_para_cocina(b.ruta());
    ASSERT_TRUE(cocina);
    // The loop alone would also pass on an empty board; what it proves is that the finished line
    // is not among those the kitchen gets.
    for (const auto& f : *cocina) EXPECT_NE(f.celda("id_detalle"), nucleo::ValorSql::entero(gaseosa));
    EXPECT_EQ(b.entero("SELECT count(*) FROM ultima_accion"), 0);
    // Still unpaid: the account stays open.
    EXPECT_EQ(b.texto("SELECT estado FROM sesiones_mesa WHERE id = 2"), "abierta");
  }
}

// Printing is secondary to the order: a failure there is reported in the answer and in the log,
// but the order, its line and its stock movement stay.
TEST_F(Pedidos, SiLasComandasFallanElPedidoQuedaYSeAvisa) {
  // The failing step writes a job first: its savepoint takes it back.
  const EncolarComandas falla = [](nucleo::ConexionBd& s, const ValorRespuesta&) -> Res<cola::ComandasEncoladas> {
    // Writes through the order's own connection, so the job belongs to the same transaction and
    // can be undone together with this step.
    auto c = nucleo::iniciar_escritura(s);
    if (!c) return puro::falla(c.error());
    auto e = (*c)->ejecutar_lote(
        "INSERT INTO trabajos_impresion (tipo, destino, fecha_local, datos) VALUES ('comanda', 'estacion:3', "
        "'2025-03-01', '{}')");
    // If the INSERT itself failed, its own error would replace "sin papel" and the checks on the
    // answer and the log would show it.
    if (!e) return puro::falla(ErrorNegocio(e.error()));
    return puro::falla(ErrorNegocio::Valor("sin papel"));
  };
  testing::internal::CaptureStderr();
  auto r = crear_pedido(b.ruta(), pedido(1, "[{\"id_producto\": 1, \"cantidad\": 1}]"), falla);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r) << r.error();
  const int64_t id = b.entero("SELECT id FROM pedidos");
  // The answer has the ó escaped, as js writes it, while the log carries it as it is.
  EXPECT_EQ(js(clave(*r, "impresion")),
            "[{\"estado\":null,\"impreso\":false,\"motivo\":\"no se pudo encolar la impresi\\u00f3n: sin papel\"}]\n");
  EXPECT_NE(log.find("ERROR:mesas:pedido " + n(id) + ": no se pudo encolar la impresión: sin papel"),
            std::string::npos)
      << log;
  EXPECT_EQ(filas(), "1/1/1/0");
  // The INSERT succeeded before the error, so a count of zero means the job was rolled back, not
  // that it was never written.
  EXPECT_EQ(b.entero("SELECT count(*) FROM trabajos_impresion"), 0);
}

// With an address on the station the ticket becomes a stored job: estado and motivo change from
// the "impresora no configurada" of the other tests, and the entry gains the job's id and number.
// The test sets only ip, so the port in dispositivo comes from elsewhere.
TEST_F(Pedidos, ElTicketDeLaEstacionSeGuardaConElPedido) {
  ASSERT_EQ(b.ejecutar("UPDATE estaciones SET ip = '127.0.0.9' WHERE id = 3"), "");
  auto r = crear(pedido(1, "[{\"id_producto\": 1, \"cantidad\": 1}]"));
  ASSERT_TRUE(r) << r.error();
  const int64_t id = b.entero("SELECT id FROM pedidos");
  const int64_t trabajo = b.entero("SELECT id FROM trabajos_impresion");
  const std::string impresion = js(clave(*r, "impresion"));
  EXPECT_EQ(impresion.substr(0, impresion.find("\"ticket\"")),
            "[{\"estado\":\"pendiente\",\"id_estacion\":3,\"id_trabajo\":" + n(trabajo) +
                ",\"impreso\":false,\"motivo\":\"en la fila de la impresora\",\"numero\":1,");
  EXPECT_EQ(b.texto("SELECT id_pedido || ' ' || destino || ' ' || numero || ' ' || dispositivo FROM "
                    "trabajos_impresion"),
            n(id) + " estacion:3 1 red:127.0.0.9:9100");
}

}  // namespace
}  // namespace caja::db
