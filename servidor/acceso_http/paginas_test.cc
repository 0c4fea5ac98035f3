// The login and first-run pages as served, from the built-in templates.
#include <gtest/gtest.h>

#include "servidor/acceso_http/apoyo_pruebas.h"

namespace servidor::acceso_http {
namespace {

using pruebas_acceso::Local;

// The same two pages are requested before and after the first admin exists, on one server state,
// so the order of the steps matters.
TEST(PaginasDeEntrada, ElEnlaceAlPrimerAdminSoloSinUsuarios) {
  Local l;
  // Set before the first request, because the texts searched below come from these templates.
  l.estado->plantillas = plantillas::entorno(plantillas::fuente_incorporada());
  auto login = l.pedir("127.0.0.1", "GET", "/login");
  ASSERT_EQ(login.result_int(), 200) << login.body();
  EXPECT_NE(login.body().find("<title>Entrar — Velmo-lab</title>"), std::string::npos);
  EXPECT_NE(login.body().find("<a href=\"/instalar\">Creá el primer admin acá</a>"), std::string::npos);
  EXPECT_NE(login.body().find("/static/firma/firma.js"), std::string::npos) << "the frame signs from a phone";
  auto instalar = l.pedir("127.0.0.1", "GET", "/instalar");
  ASSERT_EQ(instalar.result_int(), 200) << instalar.body();
  EXPECT_NE(instalar.body().find("Crear mi usuario y seguir"), std::string::npos);

  // From here on a user exists: the login page must drop the link, and /instalar must redirect to
  // /login instead of showing its form.
  l.primer_admin();
  login = l.pedir("127.0.0.1", "GET", "/login");
  EXPECT_EQ(login.result_int(), 200);
  EXPECT_EQ(login.body().find("Creá el primer admin acá"), std::string::npos);
  instalar = l.pedir("127.0.0.1", "GET", "/instalar");
  EXPECT_EQ(instalar.result_int(), 302);
  EXPECT_EQ(instalar["location"], "/login");
}

}  // namespace
}  // namespace servidor::acceso_http
