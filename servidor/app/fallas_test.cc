/*
 * Checks how failures reach the log: the cap that admits a few records per time window, and the
 * path from a 500 answer to its line in pos.log. The first test feeds the cap instants of its own,
 * so it never waits; the second sends whole requests and then reads the log file.
 */
#include "servidor/app/fallas.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "pruebas/apoyo.h"
#include "servidor/acceso_http/apoyo_pruebas.h"
#include "transversal/log.h"

namespace servidor::app {
namespace {

TEST(TopeDeRegistros, LosDeMasEsperanLaVentanaSiguienteYSeCuentan) {
  using namespace std::chrono_literals;
  TopeDeRegistros tope(3, 60s);
  const auto t0 = TopeDeRegistros::Reloj::time_point{} + 1h;
  std::vector<std::optional<std::int64_t>> vistos;
  for (auto t : {t0, t0 + 1s, t0 + 2s, t0 + 3s, t0 + 59s, t0 + 60s, t0 + 61s, t0 + 200s})
    vistos.push_back(tope.admitir(t));
  // With 3 admitted per 60 s, the instants at 0, 1 and 2 s pass and those at 3 and 59 s are
  // refused. The one at exactly 60 s opens a new window and returns 2, the number refused before
  // it; the later ones return 0 because nothing was refused in between.
  const std::vector<std::optional<std::int64_t>> esperados = {0, 0, 0, std::nullopt, std::nullopt, 2, 0, 0};
  EXPECT_EQ(vistos, esperados);
}

// The 500s answered away from the handlers' own errors reach pos.log as
// theirs do: a page whose template cannot be rendered, and an upload that
// cannot get its temporary file.
TEST(Fallas, CadaRespuesta500QuedaEnElLog) {
  acceso_http::pruebas_acceso::Local l;
  ASSERT_TRUE(transversal::registrar_log((l.t / "data" / "pos.db").string()));
  plantillas::Fuente rota = plantillas::fuente_incorporada();
  // The capture copies the built-in lookup before the assignment replaces it, so the other
  // templates still load.
  rota.buscar = [buscar = rota.buscar](std::string_view nombre) -> std::optional<std::string_view> {
    if (nombre == "login.html") return "{% if %}";
    return buscar(nombre);
  };
  l.estado->plantillas = plantillas::entorno(rota);
  EXPECT_EQ(l.pedir("127.0.0.1", "GET", "/login").result_int(), 500);

  const char* antes = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string tmpdir = antes ? antes : "";
  ::setenv("TMPDIR", (l.t / "no-existe").c_str(), 1);
  const auto subida = l.pedir("127.0.0.1", "POST", "/api/admin/backup/restaurar",
                              {{"Content-Type", "application/octet-stream"}}, "copia");
  // A variable that was unset goes back to unset, not to an empty value, so later tests see the
  // same environment.
  if (antes) ::setenv("TMPDIR", tmpdir.c_str(), 1);
  else ::unsetenv("TMPDIR");
  EXPECT_EQ(subida.result_int(), 500);
  EXPECT_EQ(subida.body(), "500 Internal Server Error");

  const std::string log = pruebas::leer_archivo(l.t / "data" / "pos.log");
  for (const char* linea : {" ERROR servidor: 500 en GET /login: error al renderizar login.html: ",
                            " ERROR servidor: 500 en POST /api/admin/backup/restaurar: no se pudo crear el archivo "
                            "de la subida: "})
    EXPECT_NE(log.find(linea), std::string::npos) << linea << "\n" << log;
}

}  // namespace
}  // namespace servidor::app
