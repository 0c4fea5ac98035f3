// The endpoints served by name reached through the server with real
// sessions: the route rows, the permission table, the role lists and the
// answers on the wire.
#include <gtest/gtest.h>

#include "servidor/acceso_http/apoyo_pruebas.h"

namespace servidor::gestion {
namespace {

using acceso_http::pruebas_acceso::Local;
using Par = std::pair<int, std::string>;

TEST(GestionPorNombre, RolesYRespuestasConSesionesDeVerdad) {
  Local l;
  const std::string admin = l.primer_admin();
  l.usuario("Beto", {"mozo"});
  l.usuario("Gera", {"gerencia"});
  l.usuario("Ceci", {"cajero"});
  const std::string mozo = l.entrar("Beto"), gerencia = l.entrar("Gera"), cajero = l.entrar("Ceci");

  // A row nobody serves, even for the owner.
  EXPECT_EQ(l.como(admin, "POST", "/api/facturacion/emisor", "{\"ruc\": 1}"), (Par{404, "{\"error\":\"no encontrado\"}"}));
  EXPECT_EQ(l.como(admin, "POST", "/api/facturacion/instalacion/confirmar", "{}").first, 404);

  const std::string sin_conciliar = "{\"cantidad\":0,\"documentos\":[],\"mensajes\":{}}";
  EXPECT_EQ(l.como(cajero, "GET", "/api/facturacion/sin-conciliar"), (Par{200, sin_conciliar}));
  EXPECT_EQ(l.como(admin, "GET", "/api/facturacion/instalacion").first, 200);
  EXPECT_EQ(l.como(gerencia, "GET", "/api/facturacion/sin-conciliar"),
            (Par{403, "{\"error\":\"requiere rol: cajero, admin\"}"}));
  EXPECT_EQ(l.pedir("127.0.0.1", "GET", "/api/facturacion/instalacion").result_int(), 401);

  // Any staff member comments; only the owner lists and marks.
  EXPECT_EQ(l.como(mozo, "POST", "/api/sugerencias", R"({"texto": "  hola  ", "pantalla": "/mozo"})"),
            (Par{201, "{\"id\":1}"}));
  EXPECT_EQ(l.como(gerencia, "POST", "/api/sugerencias", R"({"texto": "otra", "pantalla": "/admin"})").first, 201);
  EXPECT_EQ(l.uno("SELECT texto || ' ' || contexto FROM sugerencias_usuarios WHERE id = 1"),
            "hola {\"id_usuario\": 2, \"nombre\": \"Beto\", \"rol\": \"mozo\", \"pantalla\": \"/mozo\"}");
  EXPECT_EQ(l.como(mozo, "GET", "/api/admin/sugerencias"), (Par{403, "{\"error\":\"requiere rol: admin\"}"}));
  EXPECT_EQ(l.como(mozo, "POST", "/api/admin/sugerencias/1/estado", R"({"estado": "vista"})").first, 403);
  EXPECT_EQ(l.como(admin, "POST", "/api/admin/sugerencias/1/estado", R"({"estado": "vista", "respuesta": "Dale"})"),
            (Par{200, "{\"estado\":\"vista\",\"id\":1,\"respuesta\":\"Dale\"}"}));
  const auto lista = l.como(admin, "GET", "/api/admin/sugerencias?estado=todas&limite=1");
  EXPECT_EQ(lista.first, 200);
  EXPECT_EQ(lista.second.find("\"texto\":", lista.second.find("\"texto\":") + 1), std::string::npos)
      << lista.second;  // one row
  EXPECT_EQ(l.como(admin, "GET", "/api/admin/sugerencias?limite=abc"),
            (Par{400, "{\"error\":\"El l\\u00edmite tiene que ser un n\\u00famero entero\"}"}));

  // The checklist, measured on this server's data: two active users and
  // the starting accounts, none of them confirmed yet.
  EXPECT_EQ(l.como(cajero, "GET", "/api/admin/puesta-en-marcha"), (Par{403, "{\"error\":\"requiere rol: admin\"}"}));
  EXPECT_EQ(l.como(admin, "GET", "/api/admin/puesta-en-marcha"),
            (Par{200,
                 "{\"falta\":true,\"hechos\":{\"caja_abierta\":false,\"cliente_por_qr\":false,\"equipo\":true,"
                 "\"formas_de_cobro\":false,\"modalidad_elegida\":false,\"plato_vendible\":false,\"qr_origen\":false,"
                 "\"respaldo_escribible\":false,\"usuario_y_local\":false}}"}));

  EXPECT_EQ(l.como(admin, "POST", "/api/admin/qr/svg", "{\"identificadores\": [1]}").first, 400);
  EXPECT_EQ(l.como(cajero, "POST", "/api/admin/qr/svg", "{}").first, 403);
}

}  // namespace
}  // namespace servidor::gestion
