/*
 * Checks the station answer against a test database: which session row the header matches, what
 * each role may mark, and who is refused. Every request goes through pedir, which cuts the answer
 * down to the status and the fields after the station list.
 */
#include "servidor/despacho_nucleo/mi_estacion.h"

#include <gtest/gtest.h>

#include "acceso/sesiones.h"
#include "nucleo/rutas/apoyo_pruebas.h"

namespace servidor::despacho_nucleo {
namespace {

using nucleo::rutas::apoyo::BaseDePrueba;
using nucleo::rutas::apoyo::leer;
using nucleo::rutas::apoyo::ServiciosDePrueba;

// The cut is made after the first "],", which closes the station array, so the result does not
// depend on the rows. This relies on `estaciones` being written before the other two fields. In a
// body without "],", npos + 2 wraps to 1 and only the first character is lost.
std::string pedir(nucleo::Servicios& s, std::optional<std::string> token) {
  nucleo::Cabeceras cabeceras;
  if (token) cabeceras.poner("x-auth-token", *token);
  nucleo::PeticionHttp p;
  p.metodo = "GET";
  p.regla = "/api/mi-estacion";
  p.cabeceras = &cabeceras;
  const auto r = leer(api_mi_estacion(s, p));
  return std::to_string(r.estado) + " " + r.cuerpo.substr(r.cuerpo.find("],") + 2);
}

// The session row holds the token's digest: the header is hashed before the
// lookup, and a row holding the token as sent matches nothing.
TEST(MiEstacion, SesionPorElResumenDelToken) {
  BaseDePrueba base;
  const std::string id = base.celda("SELECT MIN(id) FROM estaciones WHERE activo = 1");
  // User 7 gets two sessions with the same station, one stored under the digest of "secreto" and
  // one under the plain text "crudo", so only the form of the stored token differs.
  ASSERT_EQ(base.ejecutar("INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt) VALUES (7, 'Ana', 'produccion', "
                          "x'00', x'00'); INSERT INTO sesiones_usuario (id_usuario, token, fecha_expiracion, "
                          "id_estacion_elegida) VALUES (7, '" + acceso::sesiones::resumen_de_token("secreto") +
                          "', '2099-01-01', " + id + "), (7, 'crudo', '2099-01-01', " + id + ")"),
            "");
  // The role comes from the test services, not from the user's row, so one token can be tried
  // under several roles.
  ServiciosDePrueba produccion(base.ruta(), "produccion");
  ServiciosDePrueba cajero(base.ruta(), "cajero");
  ServiciosDePrueba sin_usuario(base.ruta(), std::nullopt);
  EXPECT_EQ(pedir(produccion, "secreto"), "200 \"id_estacion\":" + id + ",\"puede_marcar_cancelada_vista\":true}");
  EXPECT_EQ(pedir(produccion, "crudo"), "200 \"id_estacion\":null,\"puede_marcar_cancelada_vista\":true}");
  EXPECT_EQ(pedir(cajero, "secreto"), "200 \"id_estacion\":" + id + ",\"puede_marcar_cancelada_vista\":false}");
  EXPECT_EQ(pedir(cajero, std::nullopt), "200 \"id_estacion\":null,\"puede_marcar_cancelada_vista\":false}");
  // Let in without a user: no station, and the flag is set.
  EXPECT_EQ(pedir(sin_usuario, "secreto"), "200 \"id_estacion\":null,\"puede_marcar_cancelada_vista\":true}");
  ServiciosDePrueba gerencia(base.ruta(), "gerencia");
  // Only the status is compared, since the refusal's body has no station list to cut at.
  EXPECT_EQ(pedir(gerencia, "secreto").substr(0, 4), "403 ");
}

}  // namespace
}  // namespace servidor::despacho_nucleo
