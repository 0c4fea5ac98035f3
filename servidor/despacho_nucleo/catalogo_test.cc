// The catalogue routes reached through the server as a browser reaches
// them: the permission table, the session check and the route table's rows.
#include <gtest/gtest.h>

#include "servidor/acceso_http/apoyo_pruebas.h"

namespace servidor::despacho_nucleo {
namespace {

using acceso_http::pruebas_acceso::Local;

TEST(RutasDelCatalogo, ConSesionesDeVerdad) {
  Local l;
  const std::string admin = l.primer_admin();
  l.usuario("gera", {"gerencia"});
  const std::string gerencia = l.entrar("gera");
  const std::string desde = "127.0.0.1";

  auto r = l.json(desde, "POST", "/api/admin/productos", R"({"nombre_plato": "Milanesa", "precio_venta": 38000})",
                  {{"X-Auth-Token", admin}});
  EXPECT_EQ(r.result_int(), 201);
  EXPECT_EQ(r.body(), "{\"id\":1}\n");
  EXPECT_EQ(r["content-type"], "application/json");

  r = l.json(desde, "POST", "/api/admin/productos", "[1]", {{"X-Auth-Token", gerencia}});
  EXPECT_EQ(r.result_int(), 403);
  EXPECT_EQ(r.body(),
            "{\"error\":\"Gerencia puede ver y contar, pero no modificar: el due\\u00f1o lo habilita en Local \\u203a "
            "Personal.\"}\n");
  r = l.pedir(desde, "GET", "/api/admin/productos", {{"X-Auth-Token", gerencia}});
  EXPECT_EQ(r.result_int(), 200);
  EXPECT_NE(r.body().find("\"nombre_plato\":\"Milanesa\""), std::string::npos);
  r = l.pedir(desde, "POST", "/api/cajero/productos/1/reactivar", {{"X-Auth-Token", gerencia}});
  EXPECT_EQ(r.body(), "{\"error\":\"requiere rol: cajero, admin\"}\n");
  EXPECT_EQ(l.pedir(desde, "GET", "/api/admin/canales", {{"X-Auth-Token", gerencia}}).result_int(), 403);
  EXPECT_EQ(l.pedir(desde, "GET", "/api/canales").result_int(), 401);

  r = l.pedir(desde, "DELETE", "/api/admin/productos/0001", {{"X-Auth-Token", admin}});
  EXPECT_EQ(r.body(), "{\"borrado\":true,\"id\":1}\n");
  r = l.json(desde, "PUT", "/api/admin/productos/orden", R"({"id_categoria": 5, "ids": []})", {{"X-Auth-Token", admin}});
  EXPECT_EQ(r.body(), "{\"error\":\"Categor\\u00eda 5 no existe\"}\n");
}

}  // namespace
}  // namespace servidor::despacho_nucleo
