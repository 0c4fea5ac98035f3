// The catalogue routes reached through the server as a browser reaches
// them: the permission table, the session check and the route table's rows.
#include <gtest/gtest.h>

#include "servidor/acceso_http/apoyo_pruebas.h"

namespace servidor::despacho_nucleo {
namespace {

using acceso_http::pruebas_acceso::Local;

// The requests build on one another: the admin creates the product that gerencia then reads and
// the admin finally deletes, so their order matters.
TEST(RutasDelCatalogo, ConSesionesDeVerdad) {
  Local l;
  const std::string admin = l.primer_admin();
  l.usuario("gera", {"gerencia"});
  const std::string gerencia = l.entrar("gera");
  const std::string desde = "127.0.0.1";

  // This is the first product of a new database and gets id 1, which the later paths rely on. The
  // raw body ends in a newline here, so it is part of the expected text.
  auto r = l.json(desde, "POST", "/api/admin/productos", R"({"nombre_plato": "Milanesa", "precio_venta": 38000})",
                  {{"X-Auth-Token", admin}});
  EXPECT_EQ(r.result_int(), 201);
  EXPECT_EQ(r.body(), "{\"id\":1}\n");
  EXPECT_EQ(r["content-type"], "application/json");

  // The body is not an object, yet the answer is 403: the permission refusal comes before any
  // complaint about the body.
  r = l.json(desde, "POST", "/api/admin/productos", "[1]", {{"X-Auth-Token", gerencia}});
  EXPECT_EQ(r.result_int(), 403);
  // The doubled backslashes are deliberate: the server sends non-ASCII letters as six-character
  // escapes, and the raw body is compared without parsing it.
  EXPECT_EQ(r.body(),
            "{\"error\":\"Gerencia puede ver y contar, pero no modificar: el due\\u00f1o lo habilita en Local \\u203a "
            "Personal.\"}\n");
  // The token just refused for writing is accepted for reading on the same path.
  r = l.pedir(desde, "GET", "/api/admin/productos", {{"X-Auth-Token", gerencia}});
  EXPECT_EQ(r.result_int(), 200);
  EXPECT_NE(r.body().find("\"nombre_plato\":\"Milanesa\""), std::string::npos);
  // This refusal names the roles the route accepts, unlike the gerencia message above, which
  // belongs to changes under the admin paths.
  r = l.pedir(desde, "POST", "/api/cajero/productos/1/reactivar", {{"X-Auth-Token", gerencia}});
  EXPECT_EQ(r.body(), "{\"error\":\"requiere rol: cajero, admin\"}\n");
  // A known session without the right role gets 403; a request with no token gets 401.
  EXPECT_EQ(l.pedir(desde, "GET", "/api/admin/canales", {{"X-Auth-Token", gerencia}}).result_int(), 403);
  EXPECT_EQ(l.pedir(desde, "GET", "/api/canales").result_int(), 401);

  // The path's id is read as a number, so 0001 finds product 1 and the answer shows it without
  // zeros.
  r = l.pedir(desde, "DELETE", "/api/admin/productos/0001", {{"X-Auth-Token", admin}});
  EXPECT_EQ(r.body(), "{\"borrado\":true,\"id\":1}\n");
  // "orden" stands where a product id would. The complaint about category 5 shows that the
  // ordering route took the request.
  r = l.json(desde, "PUT", "/api/admin/productos/orden", R"({"id_categoria": 5, "ids": []})", {{"X-Auth-Token", admin}});
  EXPECT_EQ(r.body(), "{\"error\":\"Categor\\u00eda 5 no existe\"}\n");
}

// The station chosen at login is found by the session's token, which the
// table keeps only as its digest.
TEST(RutasDelCatalogo, MiEstacionPorElTokenDeLaSesion) {
  Local l;
  const std::string admin = l.primer_admin();
  const std::string desde = "127.0.0.1";
  auto r = l.json(desde, "POST", "/api/admin/estaciones", R"({"nombre_interno": "Plancha"})", {{"X-Auth-Token", admin}});
  ASSERT_EQ(r.result_int(), 201) << r.body();
  // The id is looked up instead of assumed, because it is pasted into the login, the paths and the
  // expected bodies.
  const std::string id = l.uno("SELECT id FROM estaciones WHERE nombre_interno = 'Plancha'");
  l.usuario("cocina", {"produccion"});
  l.usuario("mozo", {"mozo"});
  // The second argument is a piece of JSON with its own leading comma, which adds the station to
  // the login. The waiter logs in without one.
  const std::string cocina = l.entrar("cocina", ",\"id_estacion\":" + id);
  const std::string mozo = l.entrar("mozo");
  // Counted before the archiving below, to be compared at the end.
  const std::string activas = l.uno("SELECT COUNT(*) FROM estaciones WHERE activo = 1");

  r = l.pedir(desde, "GET", "/api/mi-estacion", {{"X-Auth-Token", cocina}});
  ASSERT_EQ(r.result_int(), 200) << r.body();
  // The closing brace in the searched text also pins these two keys as the last of the answer.
  EXPECT_NE(r.body().find("\"id_estacion\":" + id + ",\"puede_marcar_cancelada_vista\":true}"), std::string::npos)
      << r.body();
  // Only the name was sent, so this shows the defaults: 80 mm, type "red", accents kept and the
  // remaining fields null.
  EXPECT_NE(r.body().find("{\"activo\":1,\"ancho_mm\":80,\"id\":" + id +
                          ",\"ip\":null,\"mac\":null,\"nombre_impresora\":null,\"nombre_interno\":\"Plancha\","
                          "\"nombre_windows\":null,\"puerto\":null,\"sin_tildes\":0,\"tipo\":\"red\"}"),
            std::string::npos);
  r = l.pedir(desde, "GET", "/api/mi-estacion", {{"X-Auth-Token", mozo}});
  EXPECT_NE(r.body().find("\"id_estacion\":null,\"puede_marcar_cancelada_vista\":false}"), std::string::npos)
      << r.body();
  // The admin has no station either but may mark, so the mark depends on the role and not on
  // having a station.
  r = l.pedir(desde, "GET", "/api/mi-estacion", {{"X-Auth-Token", admin}});
  EXPECT_NE(r.body().find("\"id_estacion\":null,\"puede_marcar_cancelada_vista\":true}"), std::string::npos);
  // Archived stations are left out of the list.
  ASSERT_EQ(l.json(desde, "DELETE", "/api/admin/estaciones/" + id, "", {{"X-Auth-Token", admin}}).result_int(), 200);
  // The same kitchen session asks again, although the station it logged in with is now archived.
  r = l.pedir(desde, "GET", "/api/mi-estacion", {{"X-Auth-Token", cocina}});
  EXPECT_EQ(r.body().find("Plancha"), std::string::npos) << r.body();
  EXPECT_EQ(std::to_string(std::stoi(activas) - 1), l.uno("SELECT COUNT(*) FROM estaciones WHERE activo = 1"));
  EXPECT_EQ(l.pedir(desde, "GET", "/api/mi-estacion").result_int(), 401);
}

// Suppliers, the archived lists, the keep marks, the station suggestions
// and a pasted menu, each reached by its path beside the routes it could be
// taken for.
TEST(RutasDelCatalogo, ProveedoresArchivadosSugerenciasYMenuPegado) {
  Local l;
  const std::string admin = l.primer_admin();
  const std::string desde = "127.0.0.1";
  const std::pair<std::string, std::string> sesion{"X-Auth-Token", admin};

  auto r = l.json(desde, "POST", "/api/admin/proveedores", R"({"nombre": "Distribuidora Norte"})", {sesion});
  ASSERT_EQ(r.result_int(), 201) << r.body();
  // Names are compared without regard to case or extra spaces, and the message quotes the stored
  // name, not the one sent.
  r = l.json(desde, "POST", "/api/admin/proveedores", R"({"nombre": "  distribuidora   NORTE "})", {sesion});
  EXPECT_EQ(r.body(), "{\"error\":\"Ya existe el proveedor 'Distribuidora Norte'\"}\n");
  // A key present with null is refused as a wrong type; it does not count as absent.
  r = l.json(desde, "PUT", "/api/admin/proveedores/1", R"({"telefono": null})", {sesion});
  EXPECT_EQ(r.body(), "{\"error\":\"El tel\\u00e9fono tiene que ser texto\"}\n");
  EXPECT_EQ(l.json(desde, "DELETE", "/api/admin/proveedores/1", "", {sesion}).body(), "{\"borrado\":true,\"id\":1}\n");

  // The type in the path is case-sensitive: "Producto" is unknown, while "producto" below gives an
  // empty list.
  r = l.pedir(desde, "GET", "/api/admin/archivados/Producto", {sesion});
  EXPECT_EQ(r.result_int(), 404);
  EXPECT_EQ(r.body(), "{\"error\":\"Tipo desconocido: Producto\"}\n");
  r = l.pedir(desde, "GET", "/api/admin/archivados/producto", {sesion});
  EXPECT_EQ(r.body(), "[]\n");

  // No product has been created yet, so a keep mark does not require its product to exist.
  r = l.json(desde, "POST", "/api/admin/limpieza/mantener", R"({"tipo": "producto", "id": 7})", {sesion});
  EXPECT_EQ(r.result_int(), 201);
  // The mark to remove is named in the body of the DELETE, not in the path.
  r = l.json(desde, "DELETE", "/api/admin/limpieza/mantener", R"({"tipo": "producto", "id": 7})", {sesion});
  EXPECT_EQ(r.result_int(), 200);
  EXPECT_EQ(l.uno("SELECT COUNT(*) FROM limpieza_mantenidos"), "0");

  ASSERT_EQ(l.json(desde, "POST", "/api/admin/productos", R"({"nombre_plato": "Bife ancho", "precio_venta": 1})", {sesion})
                .result_int(),
            201);
  ASSERT_EQ(l.json(desde, "POST", "/api/admin/productos", R"({"nombre_plato": "Bife ancho grande", "precio_venta": 1})",
                   {sesion})
                .result_int(),
            201);
  // The two dishes above share their first word, from which the pattern "bife" comes.
  r = l.pedir(desde, "GET", "/api/admin/estaciones/sugerencias", {sesion});
  EXPECT_EQ(r.result_int(), 200);
  EXPECT_NE(r.body().find("\"patron\":\"bife\""), std::string::npos) << r.body();

  // The pasted menu is itself JSON inside a JSON string. An object with an empty list of dishes is
  // refused; the array below is read.
  r = l.json(desde, "POST", "/api/admin/menu/interpretar", R"({"texto": "{\"platos\": []}"})", {sesion});
  EXPECT_EQ(r.result_int(), 400);
  // Different case and a double space still match the stored "Bife ancho", so the dish is flagged
  // as existing.
  r = l.json(desde, "POST", "/api/admin/menu/interpretar", R"({"texto": "[{\"nombre\": \"bife  ANCHO\", \"precio\": 1}]"})",
             {sesion});
  EXPECT_NE(r.body().find("\"ya_existe\":true"), std::string::npos) << r.body();
}

}  // namespace
}  // namespace servidor::despacho_nucleo
