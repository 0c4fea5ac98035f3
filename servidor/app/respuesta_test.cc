/*
 * Checks that the security headers replace values already present and leave the content type
 * alone, and that the fixed 500 carries its text.
 */
#include "servidor/app/respuesta.h"

#include <gtest/gtest.h>

namespace servidor::app {
namespace {

TEST(Respuesta, CabecerasDeSeguridadReemplazanLasAnteriores) {
  Respuesta r = respuesta_texto(200, "hola");
  // One name is added in mixed case and the other in lower case, and both are read back in the
  // opposite form, so the test also needs names to match without regard to case.
  r.cabeceras.agregar("X-Content-Type-Options", "otra");
  r.cabeceras.agregar("content-security-policy", "default-src *");
  poner_cabeceras_seguridad(r);
  EXPECT_EQ(r.cabeceras.valores("x-content-type-options"), (std::vector<std::string_view>{"nosniff"}));
  EXPECT_EQ(r.cabeceras.valores("Content-Security-Policy"), (std::vector<std::string_view>{"frame-ancestors 'self'"}));
  EXPECT_EQ(r.cabeceras.valor("content-type"), std::optional<std::string_view>("text/plain; charset=utf-8"));
  Respuesta e = error_interno();
  EXPECT_EQ(e.estado, 500);
  EXPECT_EQ(std::get<std::string>(e.cuerpo), "500 Internal Server Error");
}


}  // namespace
}  // namespace servidor::app
