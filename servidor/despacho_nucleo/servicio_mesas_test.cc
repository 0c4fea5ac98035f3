// The staff's table service reached through the server as the phones and
// the cash desk reach it: sessions and roles of their own, the routes'
// refusals and the database left as each refusal found it.
#include <gtest/gtest.h>

#include "servidor/acceso_http/apoyo_pruebas.h"

namespace servidor::despacho_nucleo {
namespace {

using acceso_http::pruebas_acceso::Local;

constexpr const char* kPc = "127.0.0.1";

// Members are initialised in the order they are declared, and that order matters: the local comes
// first, and the users exist before they log in. The cashier needs two statements, hence the
// lambda called in place. Each test makes its own Salon, so none sees another's tables or
// accounts.
struct Salon {
  Local l;
  std::string admin = l.primer_admin();
  std::int64_t id_ana = l.usuario("Ana", {"mozo"});
  std::int64_t id_beto = l.usuario("Beto", {"mozo"});
  std::string ana = l.entrar("Ana");
  std::string beto = l.entrar("Beto");
  std::string caja = [this] {
    l.usuario("Caro", {"cajero"});
    return l.entrar("Caro");
  }();

  // Returns the status and the body together, so one comparison checks both. An empty token stands
  // for a request without a session.
  std::pair<int, std::string> como(const std::string& token, std::string_view metodo, std::string_view ruta,
                                   std::string cuerpo = "") {
    return l.como(token, metodo, ruta, std::move(cuerpo));
  }
};

std::pair<int, std::string> error(std::string m) { return {400, "{\"error\":\"" + m + "\"}"}; }

TEST(ServicioDeMesas, AbrirMesaYSusRechazos) {
  Salon s;
  // No session gives 401; a session whose role does not fit gives 403 and names the roles that
  // would do.
  EXPECT_EQ(s.como("", "GET", "/api/cajero/mesas"), (std::pair<int, std::string>{401, R"({"error":"no autenticado"})"}));
  EXPECT_EQ(s.como(s.ana, "GET", "/api/cajero/mesas"),
            (std::pair<int, std::string>{403, R"({"error":"requiere rol: cajero, admin"})"}));

  // Each refusal comes before any write.
  const std::pair<std::string, std::string> malos[] = {
      {R"({"comensales":2.0})", "La cantidad de comensales tiene que ser un n\\u00famero entero (recibido 2.0)"},
      {R"({"comensales":"2"})", "La cantidad de comensales tiene que ser un n\\u00famero entero (recibido '2')"},
      {R"({"comensales":true})", "La cantidad de comensales tiene que ser un n\\u00famero entero (recibido True)"},
      {R"({"comensales":101})", "La cantidad de comensales tiene que estar entre 1 y 100 (recibido 101)"},
      {R"({"comensales":0})", "La cantidad de comensales tiene que estar entre 1 y 100 (recibido 0)"},
      {R"({"comensales":-5})", "La cantidad de comensales tiene que estar entre 1 y 100 (recibido -5)"},
      {R"({"comensales":2,"etiqueta":5})", "El nombre del comensal tiene que ser texto"},
  };
  // Type and range are refused separately: 2.0 fails for its type although its value is whole,
  // while 0 and 101 fall just outside the range. The last body has a valid count, so its refusal
  // comes from the name alone.
  for (const auto& [cuerpo, mensaje] : malos) EXPECT_EQ(s.como(s.ana, "POST", "/api/mesa/5/abrir", cuerpo), error(mensaje)) << cuerpo;
  // Checked after the whole batch, so a session left by any of the refused bodies shows here. The
  // queries on `comensales` further down also rely on starting from no sessions.
  EXPECT_EQ(s.l.uno("SELECT count(*) FROM sesiones_mesa"), "0");
  EXPECT_EQ(s.como(s.ana, "POST", "/api/mesa/5/abrir", "[1]"),
            error("El cuerpo del pedido tiene que ser un objeto JSON"));

  // A free table is not an error: it answers 200 with a null session, and the table's number comes
  // back as text.
  EXPECT_EQ(s.como(s.ana, "GET", "/api/mesa/5"), (std::pair<int, std::string>{200, R"({"mesa":"5","sesion":null})"}));
  auto r = s.como(s.ana, "POST", "/api/mesa/5/abrir", R"({"comensales":3,"etiqueta":"Ana"})");
  ASSERT_EQ(r.first, 201) << r.second;
  const std::string id = s.l.uno("SELECT id FROM sesiones_mesa WHERE mesa = '5'");
  // The inner query sorts the ids before group_concat joins them, since the aggregate alone
  // promises no order. No WHERE is needed while table 5 holds the only diners.
  const std::string ids = s.l.uno("SELECT group_concat(id, ',') FROM (SELECT id FROM comensales ORDER BY id)");
  EXPECT_EQ(r.second, "{\"comensales\":[" + ids + "],\"id_sesion\":" + id + "}");
  // With three diners and one name, the name goes to the first and the others get default names,
  // numbered from the second default on.
  EXPECT_EQ(s.l.uno("SELECT group_concat(etiqueta, '|') FROM (SELECT etiqueta FROM comensales ORDER BY id)"),
            "Ana|Invitado|Invitado 2");
  EXPECT_EQ(s.l.uno("SELECT id_usuario FROM sesiones_mesa WHERE id = " + id), std::to_string(s.id_ana));
  // Another user's attempt meets the session Ana opened, and the refusal quotes that session's id.
  EXPECT_EQ(s.como(s.caja, "POST", "/api/mesa/5/abrir", "{}"),
            error("La mesa 5 ya tiene una sesi\\u00f3n abierta (#" + id + ")"));
  // Without a body: one diner.
  ASSERT_EQ(s.como(s.caja, "POST", "/api/mesa/6/abrir").first, 201);
  // Joined to the session because table 5's diners are in the same table.
  EXPECT_EQ(s.l.uno("SELECT count(*) FROM comensales c JOIN sesiones_mesa m ON m.id = c.id_sesion WHERE m.mesa = '6'"), "1");

  // Outer spaces are dropped and inner runs become one space, so the stored name is "Luz Mar".
  r = s.como(s.ana, "POST", "/api/sesion/" + id + "/comensal", R"({"etiqueta":"  Luz   Mar "})");
  ASSERT_EQ(r.first, 201) << r.second;
  EXPECT_EQ(s.l.uno("SELECT etiqueta FROM comensales ORDER BY id DESC LIMIT 1"), "Luz Mar");
  EXPECT_EQ(s.como(s.ana, "POST", "/api/sesion/999/comensal", "{}"), error("Sesi\\u00f3n 999 no existe"));

  // Accounts without a table and their channel.
  EXPECT_EQ(s.como(s.caja, "POST", "/api/cuenta/abrir", "{}"), error("Eleg\\u00ed el canal de la cuenta"));
  // A missing channel and a null one are told apart: the first asks for a choice, the second is
  // refused as not being an integer.
  EXPECT_EQ(s.como(s.caja, "POST", "/api/cuenta/abrir", R"({"id_canal":null})"),
            error("El canal tiene que ser un n\\u00famero entero (recibido None)"));
  EXPECT_EQ(s.como(s.caja, "POST", "/api/sesion/" + id + "/canal", "{}"), error("Eleg\\u00ed el canal"));
  // The channel sent is well formed, so the refusal comes from the session belonging to a table.
  EXPECT_EQ(s.como(s.caja, "POST", "/api/sesion/" + id + "/canal", R"({"id_canal":1})"),
            error("Una mesa es del canal \\u00abSal\\u00f3n\\u00bb: no se cambia"));
  r = s.como(s.caja, "POST", "/api/cuenta/abrir", R"({"id_canal":1,"etiqueta":"Pepe"})");
  ASSERT_EQ(r.first, 201) << r.second;
  const std::string cuenta = s.l.uno("SELECT max(id) FROM sesiones_mesa");
  // An account without a table still fills the `mesa` column, with the word LLEVAR; that word also
  // works as the table in the path further down.
  EXPECT_EQ(s.l.uno("SELECT mesa || ' ' || tipo FROM sesiones_mesa WHERE id = " + cuenta), "LLEVAR llevar");
  EXPECT_NE(r.second.find("\"etiqueta\":"), std::string::npos) << r.second;

  // Only fragments are compared from here on, because the answer carries the opening time, which
  // changes from run to run.
  r = s.como(s.ana, "GET", "/api/mesa/5");
  EXPECT_NE(r.second.find("\"cuenta\":{"), std::string::npos) << r.second;
  EXPECT_NE(r.second.find("\"sesion\":{\"estado\":\"abierta\",\"fecha_apertura\":"), std::string::npos) << r.second;
  EXPECT_NE(r.second.find("\"comensal\":\"Invitado 2\""), std::string::npos) << r.second;
  r = s.como(s.caja, "GET", "/api/mesa/LLEVAR");
  EXPECT_NE(r.second.find("\"id_sesion\":" + cuenta), std::string::npos) << r.second;
}

TEST(ServicioDeMesas, ResponsablesLlamadosYDeshacer) {
  Salon s;
  // Opening the table makes Ana responsible for it; the first refusals below depend on that.
  ASSERT_EQ(s.como(s.ana, "POST", "/api/mesa/5/abrir", "{}").first, 201);
  const std::string id = s.l.uno("SELECT id FROM sesiones_mesa WHERE mesa = '5'");
  const std::string ruta = "/api/sesion/" + id;
  EXPECT_EQ(s.como(s.beto, "POST", ruta + "/tomar"), error("Esa mesa ya la tom\\u00f3 Ana"));
  EXPECT_EQ(s.como(s.ana, "POST", ruta + "/tomar"), error("Esa mesa ya es tuya"));
  // Being admin is not enough to release someone else's table; the admin moves it with `reasignar`
  // instead.
  EXPECT_EQ(s.como(s.admin, "POST", ruta + "/soltar"),
            error("Esa mesa es de Ana: s\\u00f3lo la puede soltar quien la tiene"));
  EXPECT_EQ(s.como(s.ana, "POST", "/api/sesion/999/tomar"), error("La mesa 999 no existe"));
  EXPECT_EQ(s.como(s.ana, "POST", ruta + "/soltar"),
            (std::pair<int, std::string>{200, "{\"id_sesion\":" + id + ",\"id_usuario\":null}"}));
  // Releasing twice is refused rather than accepted as a repeat, since the table is already back
  // in the pool.
  EXPECT_EQ(s.como(s.ana, "POST", ruta + "/soltar"), error("Esa mesa ya no tiene responsable: est\\u00e1 en el pool"));
  auto r = s.como(s.beto, "POST", ruta + "/tomar");
  EXPECT_EQ(r.second, "{\"id_sesion\":" + id + ",\"id_usuario\":" + std::to_string(s.id_beto) +
                          ",\"mesa\":\"5\",\"responsable\":\"Beto\",\"tipo\":\"mesa\"}");

  const std::string beto = std::to_string(s.id_beto), ana = std::to_string(s.id_ana);
  // `id_usuario_antes` says whom the sender believes to hold the table, and the change goes
  // through only if that is still true. Leaving it out is an error, while null is a real value
  // meaning the pool. Below, null is refused as out of date because Beto has taken the table, and
  // naming Beto succeeds.
  EXPECT_EQ(s.como(s.admin, "POST", ruta + "/reasignar", "{\"id_usuario\":" + ana + "}"),
            error("Faltan id_usuario (el mozo nuevo) e id_usuario_antes (quien la ten\\u00eda, o null si estaba en el pool)"));
  EXPECT_EQ(s.como(s.admin, "POST", ruta + "/reasignar", R"({"id_usuario":"x","id_usuario_antes":null})"),
            error("El mozo nuevo tiene que ser un n\\u00famero entero (recibido 'x')"));
  EXPECT_EQ(s.como(s.admin, "POST", ruta + "/reasignar", "{\"id_usuario\":" + ana + ",\"id_usuario_antes\":null}"),
            error("La mesa cambi\\u00f3 de responsable mientras la mirabas: ahora la tiene Beto"));
  // The body is incomplete too, yet the answer is 403: the role is checked ahead of the body.
  EXPECT_EQ(s.como(s.beto, "POST", ruta + "/reasignar", "{}").first, 403);
  r = s.como(s.admin, "POST", ruta + "/reasignar", "{\"id_usuario\":" + ana + ",\"id_usuario_antes\":" + beto + "}");
  EXPECT_EQ(r.second, "{\"id_sesion\":" + id + ",\"id_usuario\":" + ana + ",\"id_usuario_antes\":" + beto +
                          ",\"responsable\":\"Ana\"}");

  // Calls and the undo.
  EXPECT_EQ(s.como(s.ana, "POST", "/api/mozo/deshacer"), error("No ten\\u00e9s ninguna acci\\u00f3n para deshacer"));
  EXPECT_EQ(s.como(s.ana, "GET", "/api/mozo/ultima-accion"), (std::pair<int, std::string>{200, R"({"ultima":null})"}));
  // Written straight into the database, so the call exists without going through a route.
  s.l.ejecutar("INSERT INTO llamados (id_sesion, tipo, estado) VALUES (" + id + ", 'consulta', 'pendiente')");
  const std::string llamado = s.l.uno("SELECT max(id) FROM llamados");
  auto lista = s.como(s.ana, "GET", "/api/mozo/llamados");
  EXPECT_EQ(lista.first, 200);
  EXPECT_NE(lista.second.find("\"id_llamado\":" + llamado), std::string::npos) << lista.second;
  // The cash desk's list must equal the waiters' one in both status and body.
  EXPECT_EQ(s.como(s.caja, "GET", "/api/cajero/listas-para-cobrar"), lista);
  EXPECT_EQ(s.como(s.ana, "POST", "/api/llamado/" + llamado + "/atendido").first, 200);
  // The first to attend the call keeps it, and the refusal gives that person's name.
  EXPECT_EQ(s.como(s.beto, "POST", "/api/llamado/" + llamado + "/atendido"),
            error("Ese llamado ya lo atendi\\u00f3 Ana"));
  r = s.como(s.ana, "GET", "/api/mozo/ultima-accion");
  EXPECT_NE(r.second.find("\"accion\":\"atendido\""), std::string::npos) << r.second;
  r = s.como(s.ana, "POST", "/api/mozo/deshacer");
  ASSERT_EQ(r.first, 200) << r.second;
  EXPECT_NE(r.second.find("\"estado\":\"pendiente\""), std::string::npos) << r.second;
  EXPECT_EQ(s.l.uno("SELECT estado FROM llamados WHERE id = " + llamado), "pendiente");
  // The undo used up the action, so a second one finds nothing and does not redo the first.
  EXPECT_EQ(s.como(s.ana, "POST", "/api/mozo/deshacer"), error("No ten\\u00e9s ninguna acci\\u00f3n para deshacer"));
}

TEST(ServicioDeMesas, TablerosYBusqueda) {
  Salon s;
  // The list mixes a range and a single number, giving tables 1, 2, 3 and 5. Table 4 is left out,
  // and table 9 is opened below although it is not listed.
  s.l.ejecutar("UPDATE configuracion_local SET mesas_del_local = '1-3,5'");
  ASSERT_EQ(s.como(s.ana, "POST", "/api/mesa/5/abrir", R"({"etiqueta":"Rosa"})").first, 201);
  ASSERT_EQ(s.como(s.caja, "POST", "/api/mesa/9/abrir", "{}").first, 201);
  auto cajero = s.como(s.caja, "GET", "/api/cajero/mesas");
  ASSERT_EQ(cajero.first, 200);
  // Tables 1, 2, 3, 5 of the local, then table 9 outside the list.
  std::vector<std::string> etiquetas;
  for (std::size_t p = 0; (p = cajero.second.find("\"etiqueta\":\"", p)) != std::string::npos;) {
    // Skips the 12 characters of the searched text, "etiqueta" with its quotes, the colon and the
    // opening quote, so `p` stands on the label's first letter. Reading up to the next quote works
    // because these labels contain no escaped quotes.
    p += 12;
    etiquetas.push_back(cajero.second.substr(p, cajero.second.find('"', p) - p));
  }
  EXPECT_EQ(etiquetas, (std::vector<std::string>{"Mesa 1", "Mesa 2", "Mesa 3", "Mesa 5", "Mesa 9"}));
  auto mozo = s.como(s.ana, "GET", "/api/mozo/mesas");
  ASSERT_EQ(mozo.first, 200);
  EXPECT_NE(mozo.second.find("\"sin_zona\":true"), std::string::npos);
  // The text with `[{` matches only a list that is not empty. If it were absent, find would give
  // npos, which is less than nothing, and the check would fail; so this also proves that Ana has a
  // table of her own.
  EXPECT_LT(mozo.second.find("\"mis_mesas\":[{"), mozo.second.find("\"otras_mesas\"")) << mozo.second;

  // In these queries %23 is "#", "+" is a space and %C3%A1 is "á". A lone "#" counts as an empty
  // search, and "rosa" finds the diner "Rosa" whatever the case.
  for (std::string q : {"", "q=", "q=%23", "q=rosa", "q=mesa+5", "q=5", "q=Ros%C3%A1"}) {
    auto m = s.como(s.ana, "GET", "/api/mozo/buscar?" + q);
    EXPECT_EQ(m.first, 200);
    // Both roles get the same result through their own routes; the last check shows that the
    // cashier may not use the waiters' one.
    EXPECT_EQ(s.como(s.caja, "GET", "/api/cajero/buscar?" + q), m) << q;
    if (q == "" || q == "q=" || q == "q=%23") {
      EXPECT_EQ(m.second, "[]") << q;
    }
    if (q == "q=rosa") {
      EXPECT_NE(m.second.find("\"comensal\":\"Rosa\""), std::string::npos) << m.second;
    }
  }
  EXPECT_EQ(s.como(s.caja, "GET", "/api/mozo/buscar?q=1").first, 403);
}

// Phones poll the boards all the time: with nothing to close they must not
// wait on a writer holding the database.
TEST(ServicioDeMesas, LosTablerosNoEsperanAlQueEscribe) {
  Salon s;
  ASSERT_EQ(s.como(s.ana, "POST", "/api/mesa/5/abrir", "{}").first, 201);
  // A second connection to the server's own database file, apart from those the server uses.
  base::pruebas::Conexion escritor(s.l.t / "data" / "pos.db");
  // BEGIN IMMEDIATE takes SQLite's write lock at once, and there is one such lock per database. A
  // board that tried to write would have to wait for it, while one that just reads can answer.
  ASSERT_EQ(escritor.ejecutar("BEGIN IMMEDIATE"), "");
  ASSERT_EQ(escritor.ejecutar("UPDATE configuracion_local SET nombre_local = 'x'"), "");
  EXPECT_EQ(s.como(s.caja, "GET", "/api/cajero/mesas").first, 200);
  EXPECT_EQ(s.como(s.ana, "GET", "/api/mozo/mesas").first, 200);
  // Ends the transaction before the Salon is taken down, dropping the changed name and freeing the
  // lock.
  ASSERT_EQ(escritor.ejecutar("ROLLBACK"), "");
}

TEST(ServicioDeMesas, AjustesYEnlace) {
  Salon s;
  // Sent without a token: the settings can be read with no session, while changing them below
  // takes the admin's.
  auto r = s.l.pedir(kPc, "GET", "/api/config");
  ASSERT_EQ(r.result_int(), 200);
  auto v = nucleo::leer_json(r.body());
  ASSERT_TRUE(v && v->como_dict());
  // An exact count, so a setting added to or dropped from the answer has to be acknowledged here.
  EXPECT_EQ(v->como_dict()->size(), 21u);
  EXPECT_NE(r.body().find("\"backup_dir\":"), std::string::npos);
  EXPECT_NE(r.body().find("\"pide_datos_de_receptor\":false"), std::string::npos);
  s.l.ejecutar("UPDATE config_facturacion SET biller_habilitado = 0, api_url = 'x', tenant_id = 'y', api_key_cifrada = ''");
  EXPECT_NE(s.l.pedir(kPc, "GET", "/api/config").body().find("\"pide_datos_de_receptor\":false"), std::string::npos);
  // The key is all that changes between the two reads. The flag turns true with
  // `biller_habilitado` still 0, so it does not depend on that column.
  s.l.ejecutar("UPDATE config_facturacion SET api_key_cifrada = 'k'");
  EXPECT_NE(s.l.pedir(kPc, "GET", "/api/config").body().find("\"pide_datos_de_receptor\":true"), std::string::npos);

  // `_actor` is not taken as a setting, so a body holding nothing else counts as empty.
  EXPECT_EQ(s.como(s.admin, "POST", "/api/config", R"({"_actor":5})"), error("Nada para actualizar"));
  EXPECT_EQ(s.como(s.ana, "POST", "/api/config", R"({"moneda":"USD"})").first, 403);
  r = s.l.json(kPc, "POST", "/api/config", R"({"nombre_local":"Lo de Rosa"})", {{"X-Auth-Token", s.admin}});
  EXPECT_EQ(r.result_int(), 200) << r.body();
  EXPECT_EQ(s.l.uno("SELECT nombre_local FROM configuracion_local"), "Lo de Rosa");

  EXPECT_EQ(s.como(s.admin, "PUT", "/api/enlace-comunidad", "{}"),
            error("El enlace tiene que ser un texto que empiece con https://"));
  EXPECT_EQ(s.como(s.admin, "PUT", "/api/enlace-comunidad", R"({"enlace":"https://a b"})"),
            error("El enlace tiene que empezar con https:// y no llevar espacios"));
  // Outer spaces are trimmed before the link is checked and stored, whereas the space inside the
  // previous one was refused.
  EXPECT_EQ(s.como(s.admin, "PUT", "/api/enlace-comunidad", R"({"enlace":"  https://ej.py/x  "})"),
            (std::pair<int, std::string>{200, R"({"enlace":"https://ej.py/x"})"}));
  EXPECT_EQ(s.como(s.ana, "GET", "/api/enlace-comunidad"),
            (std::pair<int, std::string>{200, R"({"enlace":"https://ej.py/x"})"}));
  // The link itself is valid, so the refusal comes from the role: a waiter may read it but not
  // change it.
  EXPECT_EQ(s.como(s.ana, "PUT", "/api/enlace-comunidad", R"({"enlace":"https://x.py"})"),
            (std::pair<int, std::string>{403, R"({"error":"requiere rol: admin"})"}));
}

}  // namespace
}  // namespace servidor::despacho_nucleo
