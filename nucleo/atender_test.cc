/*
 * Exercises the settings reader against a real database file holding a minimal settings table.
 * Every statement runs on a connection that is closed before the reader opens its own, so each
 * check sees only what was committed to the file.
 */
#include "nucleo/atender.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "nucleo/conexion.h"
#include "pruebas/apoyo.h"

namespace nucleo::atender {
namespace {

// The fatal assertions end only this helper, not the test that called it, so a failed statement
// shows up here first and may bring further failures after it.
void ejecutar(const std::filesystem::path& ruta, const std::string& sql) {
  auto s = abrir_conexion(ruta);
  ASSERT_TRUE(s.ok());
  ASSERT_TRUE(s->conexion.ejecutar_lote(sql).ok()) << sql;
  ASSERT_TRUE(cerrar_conexion(std::move(s).valor(), true).ok());
}

// The two columns as the settings table declares them (without type
// affinity here, so that any stored kind comes back as written).
struct Base {
  // Must stay declared before ruta, whose initializer uses it.
  pruebas::CarpetaTemporal t;
  std::filesystem::path ruta = t / "pos.db";
  Base() {
    ejecutar(ruta, "CREATE TABLE configuracion_local (id INTEGER PRIMARY KEY, gerencia_puede_modificar, "
                   "gerencia_ve_costos)");
  }
};

// The value, or none on a failure.
std::optional<bool> leer(const std::filesystem::path& ruta, ColumnaGerencia columna) {
  auto r = leer_config_local(ruta, columna);
  if (!r) return std::nullopt;
  return *r;
}

TEST(ConfigLocal, SinFilaEsFalsoYCadaValorPorLaVerdadDePython) {
  Base b;
  EXPECT_EQ(leer(b.ruta, ColumnaGerencia::PuedeModificar), false);
  EXPECT_EQ(leer(b.ruta, ColumnaGerencia::VeCostos), false);

  // Text and blobs count by length, not content: '0' and x'00' are true because they are not
  // empty, while both zero floats are false.
  const std::pair<const char*, bool> casos[] = {
      {"1", true}, {"0", false}, {"NULL", false}, {"0.0", false}, {"-0.0", false}, {"2.5", true},
      {"''", false}, {"'0'", true}, {"x''", false}, {"x'00'", true},
  };
  // Naming only the id leaves both columns NULL until the loop updates one of them.
  ejecutar(b.ruta, "INSERT INTO configuracion_local (id) VALUES (1)");
  for (const auto& [valor, esperado] : casos) {
    ejecutar(b.ruta, std::string("UPDATE configuracion_local SET gerencia_ve_costos = ") + valor);
    EXPECT_EQ(leer(b.ruta, ColumnaGerencia::VeCostos), esperado) << valor;
  }
  // Only row 1 counts.
  ejecutar(b.ruta, "DELETE FROM configuracion_local; INSERT INTO configuracion_local VALUES (2, 1, 1)");
  EXPECT_EQ(leer(b.ruta, ColumnaGerencia::PuedeModificar), false);
  // The two columns differ on purpose: a reader that mixed them up would fail one of the next two
  // checks.
  ejecutar(b.ruta, "INSERT INTO configuracion_local VALUES (1, 1, 0)");
  EXPECT_EQ(leer(b.ruta, ColumnaGerencia::PuedeModificar), true);
  EXPECT_EQ(leer(b.ruta, ColumnaGerencia::VeCostos), false);
}

TEST(ConfigLocal, FallasDeSqliteSonInternoConSuTexto) {
  Base b;
  // Dropping just the column lets the connection open normally, so the failure comes from the
  // read.
  ejecutar(b.ruta, "ALTER TABLE configuracion_local DROP COLUMN gerencia_ve_costos");
  auto r = leer_config_local(b.ruta, ColumnaGerencia::VeCostos);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), ErrorNegocio::Interno("no such column: gerencia_ve_costos"));

  // The connection was let go: the file can be written again at once.
  ejecutar(b.ruta, "DROP TABLE configuracion_local");

  // Here the parent folders do not exist, so the failure comes from opening; only its class is
  // compared, not its text.
  pruebas::CarpetaTemporal t;
  auto sin_carpeta = leer_config_local(t / "no" / "hay" / "pos.db", ColumnaGerencia::PuedeModificar);
  ASSERT_FALSE(sin_carpeta.ok());
  EXPECT_EQ(sin_carpeta.error().clase, ErrorNegocio::Clase::Interno);
}

}  // namespace
}  // namespace nucleo::atender
