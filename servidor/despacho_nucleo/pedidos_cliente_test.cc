// The customers' and the kitchen's routes reached through the server as the
// phones and the stations reach them: a guest checked in by the table's QR,
// waiters and a station with sessions of their own, and the database read
// after each refusal to see that nothing was written.
#include <gtest/gtest.h>

#include <map>

#include "acceso/ritmo.h"

#include "nucleo/respuesta_error.h"
#include "pruebas/apoyo.h"
#include "servidor/acceso_http/apoyo_pruebas.h"
#include "transversal/log.h"

namespace servidor::despacho_nucleo {
namespace {

using acceso_http::pruebas_acceso::Cabs;
using acceso_http::pruebas_acceso::Local;
using Par = std::pair<int, std::string>;

// The loopback address of every request that goes through Salon::pedir, so waiters, stations and
// guests alike share one per-address budget there. Check-ins take other addresses, and so does the
// flood test.
constexpr const char* kPc = "127.0.0.1";

// Milanesa (45,000 a unit, station 3) and Queso (30,000 a kg), both with a
// recipe; Gaseosa is not prepared.
constexpr const char* kCarta =
    "INSERT INTO estaciones (id, nombre_interno) VALUES (3, 'Parrilla');"
    "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, costo_valor, costo_por_base, "
    "stock_base) VALUES (1, 'Queso', 'queso', 'kg', 5, 2, 100000000);"
    "INSERT INTO productos (id, nombre_plato, precio_venta, vendido_por, id_estacion, se_prepara, activo) VALUES "
    "(1, 'Milanesa', 45000, 'unidad', 3, NULL, 1), (2, 'Queso', 30000, 'kg', NULL, 1, 1);"
    "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) VALUES (1, 1, 150000, 1000), "
    "(2, 1, 1000000, 1000000)";

// Reads one top-level key of a JSON object as text. Strings and integers both come back as
// strings, so an id can be joined straight into a route, a header or SQL. A body that does not
// parse, is not an object or lacks the key gives an empty string, and a value of another type
// gives "?".
std::string texto_de(const std::string& json, std::string_view clave) {
  auto v = nucleo::leer_json(json);
  const puro::ValorPy* c = v && v->como_dict() ? puro::buscar_en_dict(*v->como_dict(), clave) : nullptr;
  if (!c) return "";
  if (const auto* s = c->como_str()) return *s;
  if (const auto* n = c->como_int()) return n->str();
  return "?";
}

// What a check-in hands back. The ids are kept as text because the tests only join them into
// paths, bodies and queries.
struct Comensal {
  std::string token, id_sesion, id_comensal;
};

// One server with its menu and its staff sessions, built anew by each test. The members are
// initialised in the order they are declared, and that order matters: the server first, then the
// admin, then the menu, then the staff. Moving a member can make a login run before the row it
// depends on exists.
struct Salon {
  Local l;
  std::string admin = l.primer_admin();
  // The comma operator loads the menu before Ana is created, and the member keeps only the value
  // of the second call. The menu must be in by now because Pia's login below names station 3,
  // which kCarta inserts.
  std::int64_t id_ana = (l.ejecutar(kCarta), l.usuario("Ana", {"mozo"}));
  std::string ana = l.entrar("Ana");
  std::string pia = (l.usuario("Pia", {"produccion"}), l.entrar("Pia", ",\"id_estacion\":3"));
  int desde = 2;  // the check-in is limited per address: each guest has a phone of its own

  // Sends one request and returns its status and body as a pair, which lets a test compare a whole
  // answer with a single EXPECT_EQ. When respuesta is given, the response headers are appended to
  // it.
  Par pedir(std::string_view metodo, std::string_view ruta, Cabs cabs, std::string cuerpo = "",
            Cabs* respuesta = nullptr) {
    // An empty body goes out through the plain request and not the JSON one, so passing "" tests a
    // request that carries no JSON at all.
    auto r = cuerpo.empty() ? l.pedir(kPc, metodo, ruta, cabs) : l.json(kPc, metodo, ruta, std::move(cuerpo), cabs);
    if (respuesta)
      for (const auto& h : r) respuesta->emplace_back(std::string(h.name_string()), std::string(h.value()));
    std::string b = r.body();
    // Drops one trailing newline so that expected bodies can be written without it. A comparison
    // against a full page has to add it back, as the 500 case in ElPedido does.
    if (!b.empty() && b.back() == '\n') b.pop_back();
    return {r.result_int(), b};
  }
  // Sends only the diner's header. The routes shared with staff choose their checks by which
  // header is present, so the two helpers do not mix them; a test that wants both calls pedir.
  Par cliente(const Comensal& c, std::string_view metodo, std::string_view ruta, std::string cuerpo = "") {
    return pedir(metodo, ruta, {{"X-Comensal-Token", c.token}}, std::move(cuerpo));
  }
  Par staff(const std::string& token, std::string_view metodo, std::string_view ruta, std::string cuerpo = "") {
    return pedir(metodo, ruta, {{"X-Auth-Token", token}}, std::move(cuerpo));
  }
  Comensal ingresar(const std::string& mesa, const std::string& nombre) {
    auto r = l.json("127.0.0." + std::to_string(desde++), "POST", "/api/mesa/" + mesa + "/ingresar",
                    "{\"nombre\":\"" + nombre + "\"}");
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void. After
    // a failed check-in the three fields may be empty, and the errors that follow in the test come
    // from here.
    EXPECT_EQ(r.result_int(), 201) << r.body();
    return {texto_de(r.body(), "token"), texto_de(r.body(), "id_sesion"), texto_de(r.body(), "id_comensal")};
  }
  std::string uno(const std::string& sql) { return l.uno(sql); }
};

Par error(std::string m) { return {400, "{\"error\":\"" + m + "\"}"}; }
// The 403 of the customer routes. Besides the text it carries a motivo, and several refusals with
// different texts share one motivo.
Par rechazo(std::string m, std::string motivo) { return {403, "{\"error\":\"" + m + "\",\"motivo\":\"" + motivo + "\"}"}; }
const Par kSinToken = rechazo("Entr\\u00e1 con el QR de tu mesa para pedir.", "sin_token");
const Par kOtraSesion = rechazo("Esa cuenta no es la tuya.", "otra_sesion");

TEST(RutasDelCliente, ElTokenLasPaginasYLaCuenta) {
  Salon s;
  // The current-session route gives this one answer to a missing token, an unknown one and one
  // whose table has closed. The bill route below tells the three apart.
  const Par cerrada{410, R"({"estado":"cerrada"})"};
  EXPECT_EQ(s.pedir("GET", "/api/sesion/actual", {}), cerrada);
  EXPECT_EQ(s.pedir("GET", "/api/sesion/actual", {{"X-Comensal-Token", "nadie"}}), cerrada);
  EXPECT_EQ(s.pedir("GET", "/api/mi-cuenta", {}), kSinToken);
  // An empty header counts as no header: the message is the one for a missing token, not the one
  // for an unknown account.
  EXPECT_EQ(s.pedir("GET", "/api/mi-cuenta", {{"X-Comensal-Token", ""}}), kSinToken);
  EXPECT_EQ(s.pedir("GET", "/api/mi-cuenta", {{"X-Comensal-Token", "nadie"}}),
            rechazo("Esta cuenta no existe. Volv\\u00e9 a entrar con el QR.", "sin_token"));

  const Comensal luz = s.ingresar("9", "Luz");
  // The whole body is compared, so a field added, renamed or put in another order fails here. The
  // number is null because this guest came in by a table and has no account number.
  EXPECT_EQ(s.cliente(luz, "GET", "/api/sesion/actual"),
            (Par{200, "{\"estado_token\":\"vivo\",\"etiqueta\":\"Luz\",\"id_comensal\":" + luz.id_comensal +
                          ",\"id_sesion\":" + luz.id_sesion + ",\"mesa\":\"9\",\"numero_cuenta\":null,\"tipo\":\"mesa\"}"}));
  auto cuenta = s.cliente(luz, "GET", "/api/mi-cuenta");
  EXPECT_EQ(cuenta.first, 200);
  EXPECT_NE(cuenta.second.find("\"numero_cuenta\":null"), std::string::npos) << cuenta.second;
  EXPECT_NE(cuenta.second.find("\"etiqueta\":\"Luz\""), std::string::npos) << cuenta.second;

  // A diner with an account number: the bill carries it.
  s.l.ejecutar("UPDATE comensales SET numero_cuenta = 77 WHERE id = " + luz.id_comensal);
  EXPECT_NE(s.cliente(luz, "GET", "/api/mi-cuenta").second.find("\"numero_cuenta\":77"), std::string::npos);

  // The pages open without any check; the path's texts enter their script as JSON only.
  auto pagina = s.l.pedir(kPc, "GET", "/mesa/LLEVAR");
  EXPECT_EQ(pagina.result_int(), 200);
  EXPECT_NE(pagina.body().find("const MESA = \"LLEVAR\";"), std::string::npos);
  pagina = s.l.pedir(kPc, "GET", "/mesa/%3C!--%3Cscript%3E'&");
  EXPECT_EQ(pagina.result_int(), 200);
  EXPECT_EQ(pagina.body().find("<!--<script>"), std::string::npos);
  EXPECT_NE(pagina.body().find("const MESA = \"\\u003c!--\\u003cscript\\u003e\\u0027\\u0026\";"), std::string::npos)
      << pagina.body();
  // The number is written into the script without its leading zeros. Left as 0042 it would be a
  // legacy octal literal in JavaScript, which is 34 and not 42. A path of zeros alone must still
  // leave one digit.
  const std::pair<std::string, std::string> numeros[] = {{"0042", "42"}, {"0", "0"}, {"000", "0"}};
  for (const auto& [ruta, valor] : numeros) {
    pagina = s.l.pedir(kPc, "GET", "/cuenta/" + ruta);
    EXPECT_EQ(pagina.result_int(), 200) << ruta;
    EXPECT_NE(pagina.body().find("const NUMERO = " + valor + ";"), std::string::npos) << ruta;
  }

  // Once the table closes, the token is dead.
  s.l.ejecutar("UPDATE sesiones_mesa SET estado = 'cerrada' WHERE id = " + luz.id_sesion);
  // The same token answered 200 above. Only the session's state has changed, so the token is
  // judged against the table on each request.
  EXPECT_EQ(s.cliente(luz, "GET", "/api/sesion/actual"), cerrada);
  EXPECT_EQ(s.cliente(luz, "GET", "/api/mi-cuenta"), rechazo("Tu cuenta ya fue cerrada. Gracias", "cuenta_cerrada"));
}

TEST(RutasDelCliente, ElPedido) {
  Salon s;
  (void)transversal::registrar_log((s.l.t / "data" / "pos.db").string());
  // Luz and Mar share table 9, so they test what one diner may do to another of the same table.
  // Sol, at table 12, tests the border between tables, and Eva's table takes the malformed orders.
  const Comensal luz = s.ingresar("9", "Luz");
  const Comensal otro = s.ingresar("9", "Mar");
  const Comensal lejos = s.ingresar("12", "Sol");
  const Comensal eva = s.ingresar("11", "Eva");
  const std::string ruta = "/api/sesion/" + luz.id_sesion + "/pedido";
  // Runs the query again at each call, so it shows the database as it is after the requests made
  // so far.
  const auto pedidos = [&s] { return s.uno("SELECT count(*) FROM pedidos"); };

  // The token is alive but belongs to table 12. A live token opens only its own session, and this
  // refusal differs from the one for sending no token.
  EXPECT_EQ(s.cliente(lejos, "POST", ruta, R"({"items":[{"id_producto":1,"cantidad":1}]})"), kOtraSesion);
  EXPECT_EQ(s.pedir("POST", ruta, {}, R"({"items":[{"id_producto":1,"cantidad":1}]})"), kSinToken);
  // A missing key, an empty list and 0 all count as an order without items, while a non-empty
  // value that is not a list gets the type error. The seven bodies stay under the eight orders
  // that ElLimiteDePedidosYLosLlamados shows getting through for one session.
  const std::pair<std::string, std::string> malos[] = {
      {R"({"items":[]})", "El pedido no tiene items"},
      {R"({})", "El pedido no tiene items"},
      {R"({"items":0})", "El pedido no tiene items"},
      {R"({"items":{"a":1}})", "'items' debe ser una lista"},
      {R"({"items":"x"})", "'items' debe ser una lista"},
      {R"({"items":[1]})", "cada \\u00edtem del pedido debe ser un objeto"},
      {R"({"items":[{"id_producto":1,"cantidad":1},null]})", "cada \\u00edtem del pedido debe ser un objeto"},
  };
  // Each session counts its own orders against the limit: the refusals go to another table.
  for (const auto& [cuerpo, mensaje] : malos)
    EXPECT_EQ(s.cliente(eva, "POST", "/api/sesion/" + eva.id_sesion + "/pedido", cuerpo), error(mensaje)) << cuerpo;
  // A customer puts lines on no one's share but his own.
  EXPECT_EQ(s.cliente(luz, "POST", ruta, "{\"items\":[{\"id_producto\":1,\"cantidad\":1,\"id_comensal\":" + otro.id_comensal + "}]}"),
            kOtraSesion);
  // Covers every refusal so far, including the body whose first line was good and whose second was
  // null: no order is left behind for the good line.
  EXPECT_EQ(pedidos(), "0");

  // The path's id is compared without its leading zeros; the charged price is the product's.
  const std::string cuerpo =
      R"({"idempotency_key":"k-1","items":[{"id_producto":1,"cantidad":2,"precio_cobrado":1},)"
      R"({"id_producto":2,"cantidad":"0.5","id_comensal":null}]})";
  // One body tests several rules at once: zeros before the id in the path, a price of 1 sent by
  // the customer, a quantity given as text, and a null diner beside a line that names none.
  auto r = s.cliente(luz, "POST", "/api/sesion/00" + luz.id_sesion + "/pedido", cuerpo);
  ASSERT_EQ(r.first, 201) << r.second;
  EXPECT_NE(r.second.find("\"impresion\":[{\"estado\""), std::string::npos) << r.second;
  // The first and the last match are at the same place, so the key appears exactly once in the
  // answer.
  EXPECT_EQ(r.second.find("\"impresion\""), r.second.rfind("\"impresion\"")) << r.second;
  EXPECT_NE(r.second.find("\"reenviado\":false"), std::string::npos) << r.second;
  // The inner query fixes the order of the rows before they are joined. The sent price of 1 has
  // become 45000, and both the missing and the null diner have become Luz, taken from her token.
  EXPECT_EQ(s.uno("SELECT group_concat(precio_cobrado || '/' || id_comensal, ' ') FROM "
                  "(SELECT precio_cobrado, id_comensal FROM detalle_pedido ORDER BY id)"),
            "45000/" + luz.id_comensal + " 30000/" + luz.id_comensal);

  // One key, one order: the second answer is the first order, nothing printed again.
  r = s.cliente(luz, "POST", ruta, cuerpo);
  // A repeated key answers 200 where the new order answered 201. The path has no leading zeros
  // this time, and it still counts as the same session.
  ASSERT_EQ(r.first, 200) << r.second;
  EXPECT_NE(r.second.find("\"reenviado\":true"), std::string::npos) << r.second;
  // On a replay the print result is a single object with its reason, not the list of results that
  // a new order returns.
  EXPECT_NE(r.second.find(R"("impresion":{"impreso":false,"motivo":"pedido ya procesado (idempotencia), no se reimprime"})"),
            std::string::npos) << r.second;
  EXPECT_EQ(pedidos(), "1");
  const std::string id_pedido = s.uno("SELECT id FROM pedidos");
  // The log is read from pos.log, in the same folder as the database path given to registrar_log
  // at the start of the test.
  const std::string log = pruebas::leer_archivo(s.l.t / "data" / "pos.log");
  const std::string linea = " INFO __main__: pedido reenviado (idempotencia): sesion=" + luz.id_sesion +
                            " idempotency_key=k-1 id_pedido=" + id_pedido;
  EXPECT_NE(log.find(linea), std::string::npos) << log;
  // Exactly one such line: the replay is logged once, and the first sending is not logged as a
  // replay.
  EXPECT_EQ(log.find(linea), log.rfind(linea)) << log;

  // Staff order for any table and name any diner of it; only three roles may.
  r = s.staff(s.ana, "POST", "/api/sesion/" + lejos.id_sesion + "/pedido",
              "{\"idempotency_key\":\"k-2\",\"items\":[{\"id_producto\":1,\"cantidad\":1,\"id_comensal\":" + lejos.id_comensal + "}]}");
  ASSERT_EQ(r.first, 201) << r.second;
  EXPECT_EQ(s.uno("SELECT id_comensal FROM detalle_pedido ORDER BY id DESC LIMIT 1"), lejos.id_comensal);
  // Pia's session is good but her role is not enough, so the answer is 403. The made-up token
  // further down gets 401 with a motivo, since there the session itself is what fails.
  EXPECT_EQ(s.staff(s.pia, "POST", ruta, R"({"items":[{"id_producto":1,"cantidad":1}]})"),
            (Par{403, R"({"error":"requiere rol: mozo, cajero, admin"})"}));
  const Par vencida{401, "{\"error\":\"Tu sesi\\u00f3n venci\\u00f3. Entr\\u00e1 otra vez con tu contrase\\u00f1a.\","
                         "\"motivo\":\"sesion_vencida\"}"};
  EXPECT_EQ(s.staff("no-es-un-token", "POST", ruta, R"({"items":[{"id_producto":1,"cantidad":1}]})"), vencida);
  // A session that cannot be read is the failure it is: the waiter's page
  // keeps its session, and the failure is in the log with its route.
  s.l.ejecutar("ALTER TABLE usuario_roles RENAME TO usuario_roles_guardados");
  // With the roles table renamed, Ana's session cannot be looked up. The answer must be a 500: a
  // 401 here would tell her page that the session had expired.
  const auto fallida = s.staff(s.ana, "POST", ruta, R"({"items":[{"id_producto":1,"cantidad":1}]})");
  EXPECT_EQ(fallida.first, 500);
  // The newline is the one that pedir removed.
  EXPECT_EQ(fallida.second + "\n", nucleo::pagina_error_interno());
  // The table must be back before the last request, which needs Ana's token to be good: only then
  // does the refusal show that the customer's header was the one used.
  s.l.ejecutar("ALTER TABLE usuario_roles_guardados RENAME TO usuario_roles");
  // The log names the route by its pattern, with <int:id_sesion> in place of the number that was
  // requested.
  EXPECT_NE(pruebas::leer_archivo(s.l.t / "data" / "pos.log")
                .find(" ERROR servidor: 500 en POST /api/sesion/<int:id_sesion>/pedido: sqlite: no such table: "),
            std::string::npos);
  // The customer's header wins, even dead beside a good staff token.
  EXPECT_EQ(s.pedir("POST", ruta, {{"X-Comensal-Token", "muerto"}, {"X-Auth-Token", s.ana}},
                    R"({"items":[{"id_producto":1,"cantidad":1}]})"),
            rechazo("Esta cuenta no existe. Volv\\u00e9 a entrar con el QR.", "sin_token"));
  // Luz's k-1 and the waiter's k-2. The replay and all the refusals since then have added nothing.
  EXPECT_EQ(pedidos(), "2");
}

// An order longer than any table's is refused whole before it is written,
// for staff and customers alike; one at the limit goes in.
TEST(RutasDelCliente, UnPedidoTieneUnTopeDeLineas) {
  Salon s;
  const Comensal luz = s.ingresar("9", "Luz");
  // Builds an order of the given number of identical one-unit lines, with a comma before each line
  // but the first. The key differs in each call below, so no answer can be a replay of an earlier
  // one.
  const auto cuerpo = [](int lineas, const std::string& clave) {
    std::string items;
    for (int i = 0; i < lineas; ++i) items += std::string(i ? "," : "") + R"({"id_producto":1,"cantidad":1})";
    return "{\"idempotency_key\":\"" + clave + "\",\"items\":[" + items + "]}";
  };
  const Par demasiadas = error("El pedido tiene demasiadas l\\u00edneas: como m\\u00e1ximo 500.");
  const std::string ruta = "/api/sesion/" + luz.id_sesion + "/pedido";
  // 501 is the first size refused and 500, further down, the last one accepted, so moving the
  // limit by one in either direction breaks this test.
  EXPECT_EQ(s.staff(s.ana, "POST", ruta, cuerpo(501, "largo")), demasiadas);
  EXPECT_EQ(s.cliente(luz, "POST", ruta, cuerpo(2000, "enorme")), demasiadas);
  // Both tables are counted, because an order cut short could leave its header without lines.
  EXPECT_EQ(s.uno("SELECT count(*) FROM pedidos") + " " + s.uno("SELECT count(*) FROM detalle_pedido"), "0 0");
  const auto r = s.staff(s.ana, "POST", ruta, cuerpo(500, "justo"));
  EXPECT_EQ(r.first, 201) << r.second;
  // All 500 lines name the same product and are still stored as 500 rows: equal lines are not
  // merged into one with a larger quantity.
  EXPECT_EQ(s.uno("SELECT count(*) FROM detalle_pedido"), "500");
}

// The limiter is one for the whole process: this test has a server of its own.
TEST(RutasDelCliente, ElLimiteDePedidosYLosLlamados) {
  Salon s;
  const Comensal luz = s.ingresar("9", "Luz");
  const std::string ruta = "/api/sesion/" + luz.id_sesion + "/pedido";
  // Orders that are refused count too. These eight have no items and get their own 400, and the
  // ninth, with the same body, meets the limit before its content is judged.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s.cliente(luz, "POST", ruta, R"({"items":[]})"), error("El pedido no tiene items")) << i;
  Cabs cabs;
  auto r = s.pedir("POST", ruta, {{"X-Comensal-Token", luz.token}}, R"({"items":[]})", &cabs);
  EXPECT_EQ(r, (Par{429, "{\"error\":\"Demasiados pedidos seguidos. Esper\\u00e1 un momento.\"}"}));
  bool con_espera = false;
  // The name is accepted in either spelling. The && keeps std::stoi away from the other headers,
  // whose values may not be numbers and would make it throw.
  for (const auto& [k, v] : cabs) con_espera |= (k == "retry-after" || k == "Retry-After") && std::stoi(v) >= 1;
  EXPECT_TRUE(con_espera);
  // A waiter is never counted.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(s.staff(s.ana, "POST", ruta, "{\"idempotency_key\":\"m-" + std::to_string(i) + "\",\"items\":[{\"id_producto\":1,\"cantidad\":1}]}").first, 201) << i;

  // Calls: the token's own diner, the kind checked by the call.
  const Comensal mar = s.ingresar("10", "Mar");
  const std::string llamar = "/api/sesion/" + mar.id_sesion + "/llamar";
  // Calling is for diners only. A waiter's good token does not stand in for the missing customer
  // token, although it does on the order route.
  EXPECT_EQ(s.staff(s.ana, "POST", llamar, "{}"), kSinToken);
  EXPECT_EQ(s.cliente(luz, "POST", llamar), kOtraSesion);
  const std::string motivo_malo = "Motivo inv\\u00e1lido. Permitidos: pedido_nuevo, cobro, consulta";
  EXPECT_EQ(s.cliente(mar, "POST", llamar, R"({"motivo":"postre"})"), error(motivo_malo));
  // An explicit null is an invalid motive. Leaving the body out is different: the call further
  // down sends none and is stored as "consulta".
  EXPECT_EQ(s.cliente(mar, "POST", llamar, R"({"motivo":null})"), error(motivo_malo));
  EXPECT_EQ(s.uno("SELECT count(*) FROM llamados"), "0");
  r = s.cliente(mar, "POST", llamar);
  ASSERT_EQ(r.first, 200) << r.second;
  // The diner stored is Mar, though the request did not name her: the id comes from her token.
  EXPECT_EQ(s.uno("SELECT tipo || ' ' || id_comensal FROM llamados"), "consulta " + mar.id_comensal);
}

// One phone flooding the customer routes with requests that fail their own
// checks (made-up sessions, no token, a token that names nobody, a check-in
// without a name) is held back by its own address's budget, and what the
// honest customers share stays theirs to the last request.
TEST(RutasDelCliente, UnTelefonoQueFallaNoCallaALosDemas) {
  Salon s;
  // This check-in already uses one request of the shared budget. The loop below runs kTopeGlobal -
  // 4 times, which makes kTopeGlobal - 3 used and leaves three. Each of its keys is used once, so
  // no key reaches a limit of its own and only the total grows.
  const Comensal luz = s.ingresar("9", "Luz");
  // The honest customers' hour, all but three requests used: luz's
  // check-in and these.
  for (std::size_t i = 0; i + 4 < acceso::ritmo::kTopeGlobal; ++i)
    ASSERT_TRUE(s.l.estado->ritmo_pedidos->permitir("otro:sesion:" + std::to_string(i), 5, 30,
                                                    s.l.estado->ms_desde_inicio()));
  // An address that neither pedir nor ingresar uses in this test, so the failures counted against
  // it touch nobody else's budget.
  const std::string atacante = "127.0.0.66";
  std::map<int, int> estados;
  for (int i = 0; i < 200; ++i) {
    // A different session in each round, so a limit counted per session would not stop the flood.
    // Only the address stays the same.
    const std::string sesion = std::to_string(100000 + i);
    estados[s.l.pedir(atacante, "POST", "/api/sesion/" + sesion + "/llamar").result_int()]++;
    estados[s.l.json(atacante, "POST", "/api/sesion/" + sesion + "/pedido", R"({"items":[{"id_producto":1}]})",
                     {{"X-Comensal-Token", "inventado"}})
                .result_int()]++;
    estados[s.l.json(atacante, "POST", "/api/mesa/5/ingresar", "{}").result_int()]++;
  }
  // Of the 600 requests, ten get their own refusal. Each round gives two 403 and one 400, so three
  // full rounds make six 403 and three 400; the call of the fourth round is the seventh 403, and
  // everything after it is 429.
  EXPECT_EQ(estados, (std::map<int, int>{{400, 3}, {403, 7}, {429, 590}}));
  // This request fails too, but from kPc, and it gets its normal refusal instead of a 429. It must
  // not use up any of the three shared requests left, or the check-in below would fail.
  EXPECT_EQ(s.pedir("POST", "/api/sesion/1/llamar", {}), kSinToken) << "another address keeps its own";

  // The honest requests that were left: an order, a call, a check-in.
  const std::string pedido = "/api/sesion/" + luz.id_sesion + "/pedido";
  EXPECT_EQ(s.cliente(luz, "POST", pedido, R"({"idempotency_key":"p-1","items":[{"id_producto":1,"cantidad":1}]})").first,
            201);
  EXPECT_EQ(s.cliente(luz, "POST", "/api/sesion/" + luz.id_sesion + "/llamar").first, 200);
  const Comensal mar = s.ingresar("10", "Mar");
  // Then the cap holds for everyone, failures apart.
  EXPECT_EQ(s.cliente(mar, "POST", "/api/sesion/" + mar.id_sesion + "/llamar"),
            (Par{429, "{\"error\":\"El local est\\u00e1 recibiendo muchas solicitudes. Prob\\u00e1 de nuevo en un "
                      "momento.\"}"}));
  // Luz's order and her call. Nothing from the flood was written, and neither was Mar's call,
  // refused at the cap.
  EXPECT_EQ(s.uno("SELECT count(*) FROM pedidos") + " " + s.uno("SELECT count(*) FROM llamados"), "1 1");
}

TEST(RutasDelCliente, ElReceptorDeLaFactura) {
  Salon s;
  const Comensal luz = s.ingresar("9", "Luz");
  const Comensal mar = s.ingresar("9", "Mar");
  const std::string ruta = "/api/sesion/" + luz.id_sesion + "/receptor";
  EXPECT_EQ(s.cliente(luz, "POST", ruta, R"({"documento":"80012345-6"})"), error("falta id_comensal"));
  // The id must be a JSON integer. Digits inside a string are refused here, although the order
  // route accepts a quantity given as text.
  EXPECT_EQ(s.cliente(luz, "POST", ruta, R"({"id_comensal":"7"})"),
            error("El comensal tiene que ser un n\\u00famero entero (recibido '7')"));
  // Mar sits at the same table, and Luz still may not set her receiver: a customer's token reaches
  // only its own diner, not the whole session.
  EXPECT_EQ(s.cliente(luz, "POST", ruta, "{\"id_comensal\":" + mar.id_comensal + ",\"documento\":\"80012345-6\"}"),
            kOtraSesion);
  EXPECT_EQ(s.staff(s.pia, "POST", ruta, "{\"id_comensal\":" + mar.id_comensal + "}"),
            (Par{403, R"({"error":"requiere rol: mozo, cajero, admin"})"}));
  // Read before the first good request, so a value written by any of the refusals above would
  // show.
  EXPECT_EQ(s.uno("SELECT count(*) FROM comensales WHERE ruc_solicitado IS NOT NULL"), "0");

  auto r = s.cliente(luz, "POST", ruta,
                     "{\"id_comensal\":" + luz.id_comensal + ",\"documento\":\"80012345-6\",\"razon_social\":\"Luz SA\"}");
  ASSERT_EQ(r.first, 200) << r.second;
  EXPECT_NE(r.second.find("\"receptor\":{\"documento\":\"80012345-6\",\"razon_social\":\"Luz SA\"}"), std::string::npos)
      << r.second;
  // A waiter sets any diner of the table.
  r = s.staff(s.ana, "POST", ruta, "{\"id_comensal\":" + mar.id_comensal + ",\"documento\":\"1234567-8\"}");
  ASSERT_EQ(r.first, 200) << r.second;
  // Ordered by id, which is the order of check-in: Luz first, then Mar. The waiter's request left
  // out razon_social and was still accepted.
  EXPECT_EQ(s.uno("SELECT group_concat(ruc_solicitado, ' ') FROM (SELECT ruc_solicitado FROM comensales ORDER BY id)"),
            "80012345-6 1234567-8");
}

TEST(RutasDeCocina, DelPedidoAlPlatoEntregado) {
  Salon s;
  // The waiter opens the table and no guest checks in, so the whole path from order to delivery
  // runs on staff sessions alone.
  ASSERT_EQ(s.staff(s.ana, "POST", "/api/mesa/13/abrir", "{}").first, 201);
  const std::string id_sesion = s.uno("SELECT id FROM sesiones_mesa WHERE mesa = '13'");
  ASSERT_EQ(s.staff(s.ana, "POST", "/api/sesion/" + id_sesion + "/pedido",
                    R"({"idempotency_key":"c-1","items":[{"id_producto":1,"cantidad":1},{"id_producto":2,"cantidad":"0.25"}]})")
                .first,
            201);
  // The lines are told apart by id: the lowest is the Milanesa, sent first, and the highest is the
  // Queso. The first will be finished, and the second stays pending so that it can be rushed.
  const std::string linea = s.uno("SELECT min(id) FROM detalle_pedido"), otra = s.uno("SELECT max(id) FROM detalle_pedido");

  auto tablero = s.staff(s.pia, "GET", "/api/cocina/comandas");
  ASSERT_EQ(tablero.first, 200);
  EXPECT_NE(tablero.second.find("\"etiqueta\":\"Mesa 13\""), std::string::npos) << tablero.second;
  EXPECT_NE(tablero.second.find("\"id_detalle\":" + linea), std::string::npos) << tablero.second;
  // The quantity was sent as the text "0.25" and comes back as a JSON number.
  EXPECT_NE(tablero.second.find("\"cantidad\":0.25"), std::string::npos) << tablero.second;
  // The flag depends on who asks: the same board says false to Pia, and true to Ana, who opened
  // the table and placed the order.
  EXPECT_NE(tablero.second.find("\"mia\":false"), std::string::npos) << tablero.second;
  EXPECT_NE(s.staff(s.ana, "GET", "/api/cocina/comandas").second.find("\"mia\":true"), std::string::npos);

  const std::string estado = "/api/linea/" + linea + "/estado";
  const std::string invalido = "Estado inv\\u00e1lido. Permitidos: pendiente, en_preparacion, terminado, cancelado";
  // No body, an empty object and text that is not JSON all count as a missing field, while null is
  // a value and an invalid one. "cancelado" is named in the permitted list of the message, yet
  // this route refuses it with a text of its own.
  const std::pair<std::string, Par> casos[] = {
      {"", error("Falta el campo 'estado'")},
      {"{}", error("Falta el campo 'estado'")},
      {"no es json", error("Falta el campo 'estado'")},
      {R"({"estado":null})", error(invalido)},
      {R"({"estado":"listo"})", error(invalido)},
      {R"({"estado":"cancelado"})",
       error("Cancelar no es un paso de cocina: la l\\u00ednea la cancela la caja, o el mozo propone la cancelaci\\u00f3n")},
  };
  for (const auto& [cuerpo, esperado] : casos) EXPECT_EQ(s.staff(s.pia, "POST", estado, cuerpo), esperado) << cuerpo;
  EXPECT_EQ(s.staff(s.pia, "POST", "/api/linea/999999/estado", R"({"estado":"terminado"})"),
            error("L\\u00ednea 999999 no existe"));
  // None of the refused bodies moved the line from its first state.
  EXPECT_EQ(s.uno("SELECT estado_linea FROM detalle_pedido WHERE id = " + linea), "pendiente");

  const Par terminado{200, "{\"estado\":\"terminado\",\"id_detalle\":" + linea + "}"};
  EXPECT_EQ(s.staff(s.pia, "POST", estado, R"({"estado":"terminado"})"), terminado);
  // Finishing a line twice gives the same answer both times, and the count below shows that only
  // one ready dish was created. A double tap at the station therefore does not announce the dish
  // twice.
  EXPECT_EQ(s.staff(s.pia, "POST", estado, R"({"estado":"terminado"})"), terminado);
  EXPECT_EQ(s.uno("SELECT count(*) FROM platos_listos"), "1");
  // The line keeps who changed its state and the role used: Pia's id, read from the users table,
  // and "produccion".
  EXPECT_EQ(s.uno("SELECT id_usuario_estado || ' ' || rol_estado FROM detalle_pedido WHERE id = " + linea),
            s.uno("SELECT id FROM usuarios WHERE nombre = 'Pia'") + " produccion");

  // Rushing: one request however many taps; a finished line has nothing to rush.
  const Par apurado{200, "{\"apurado\":true,\"id_detalle\":" + otra + "}"};
  EXPECT_EQ(s.staff(s.ana, "POST", "/api/linea/" + otra + "/apurar"), apurado);
  EXPECT_EQ(s.staff(s.ana, "POST", "/api/linea/" + otra + "/apurar"), apurado);
  EXPECT_EQ(s.uno("SELECT count(*) FROM apuros"), "1");
  // This is the line finished above. The other one is still pending, which is why it could be
  // rushed.
  EXPECT_EQ(s.staff(s.ana, "POST", "/api/linea/" + linea + "/apurar"),
            error("Esa l\\u00ednea ya sali\\u00f3 de cocina: no hay nada que apurar"));
  EXPECT_EQ(s.staff(s.pia, "POST", "/api/linea/" + otra + "/apurar"), (Par{403, R"({"error":"requiere rol: mozo, admin"})"}));

  // The ready dish, for every waiter, delivered once.
  EXPECT_EQ(s.staff(s.pia, "GET", "/api/mozo/platos-listos"), (Par{403, R"({"error":"requiere rol: mozo, admin"})"}));
  auto listos = s.staff(s.ana, "GET", "/api/mozo/platos-listos");
  ASSERT_EQ(listos.first, 200);
  const std::string plato = s.uno("SELECT id FROM platos_listos");
  EXPECT_NE(listos.second.find("\"id_plato\":" + plato), std::string::npos) << listos.second;
  EXPECT_NE(listos.second.find("\"producto\":\"Milanesa\""), std::string::npos) << listos.second;
  auto r = s.staff(s.ana, "POST", "/api/plato-listo/" + plato + "/entregado");
  ASSERT_EQ(r.first, 200) << r.second;
  EXPECT_NE(r.second.find("\"entregado_por\":\"Ana\",\"estado\":\"entregado\""), std::string::npos) << r.second;
  // The second delivery is refused and names the waiter who made the first. It does not repeat the
  // earlier success, unlike finishing a line or rushing it.
  EXPECT_EQ(s.staff(s.ana, "POST", "/api/plato-listo/" + plato + "/entregado"), error("Ese plato ya lo entreg\\u00f3 Ana"));
  EXPECT_EQ(s.staff(s.ana, "POST", "/api/plato-listo/999999/entregado"), error("Ese plato listo (999999) no existe"));
  // Once delivered, the dish leaves the list, and a waiter with nothing waiting gets an empty list
  // with status 200.
  EXPECT_EQ(s.staff(s.ana, "GET", "/api/mozo/platos-listos"), (Par{200, "[]"}));
}

}  // namespace
}  // namespace servidor::despacho_nucleo
