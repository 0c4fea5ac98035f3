// The alert routes reached through the server with real sessions: the
// permission table, the route table's rows and the answers on the wire.
#include <gtest/gtest.h>

#include "servidor/acceso_http/apoyo_pruebas.h"

namespace servidor::despacho_nucleo {
namespace {

using acceso_http::pruebas_acceso::Local;

// Three callers meet the same listing: the admin gets 200, a logged-in user with only the gerencia
// role 403, and a request with no token 401.
TEST(RutasDeAlertas, ConSesionesDeVerdad) {
  Local l;
  const std::string admin = l.primer_admin();
  l.usuario("gera", {"gerencia"});
  const std::string gerencia = l.entrar("gera");
  const std::string desde = "127.0.0.1";
  // The insert leaves out contexto, detalle and estado, so the listing shows their defaults. With
  // z at -5e9, the expected body also pins that large value to plain decimals, -5000000000.0, with
  // no exponent.
  l.ejecutar("INSERT INTO alertas_anomalia (senal, id_entidad, esperado, real, residual, z, monto_gs, fecha) VALUES "
             "('caja', 3, 100, 95, -5, -5e9, 5, '2026-03-01 12:00:00')");

  auto r = l.pedir(desde, "GET", "/api/admin/alertas", {{"X-Auth-Token", admin}});
  EXPECT_EQ(r.result_int(), 200);
  EXPECT_EQ(r.body(),
            "[{\"contexto\":\"\",\"detalle\":null,\"esperado\":100.0,\"estado\":\"nueva\",\"fecha\":\"2026-03-01 "
            "12:00:00\",\"id\":1,\"id_entidad\":3,\"monto_gs\":5.0,\"real\":95.0,\"residual\":-5.0,\"senal\":\"caja\","
            "\"z\":-5000000000.0}]\n");
  EXPECT_EQ(l.pedir(desde, "GET", "/api/admin/alertas", {{"X-Auth-Token", gerencia}}).result_int(), 403);
  EXPECT_EQ(l.pedir(desde, "GET", "/api/admin/alertas").result_int(), 401);

  // An empty object is refused before anything changes, so the same alert can still be resolved by
  // the next request.
  r = l.json(desde, "POST", "/api/admin/alertas/1/resolver", "{}", {{"X-Auth-Token", admin}});
  EXPECT_EQ(r.result_int(), 400);
  EXPECT_EQ(r.body(), "{\"error\":\"falta el campo 'estado'\"}\n");
  r = l.json(desde, "POST", "/api/admin/alertas/1/resolver", R"({"estado": "descartada"})", {{"X-Auth-Token", admin}});
  EXPECT_EQ(r.result_int(), 200);
  EXPECT_EQ(r.body(), "{\"base_actualizada\":false,\"estado\":\"descartada\",\"id_alerta\":1}\n");
  // The listing drops an alert once it is descartada, so the only row is gone and an empty array
  // remains.
  EXPECT_EQ(l.pedir(desde, "GET", "/api/admin/alertas", {{"X-Auth-Token", admin}}).body(), "[]\n");
}

}  // namespace
}  // namespace servidor::despacho_nucleo
