#include "nucleo/ingredientes.h"

#include <gtest/gtest.h>

#include "nucleo/filas.h"
#include "pruebas/apoyo.h"

namespace nucleo::ingredientes {
namespace {

TEST(BorrarOArchivar, SoloUnaRestriccionArchivaYLoDemasEsInterno) {
  pruebas::CarpetaTemporal t;
  auto s = abrir_conexion(t / "b.db");
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->conexion.ejecutar_lote(
      "CREATE TABLE padre (id INTEGER PRIMARY KEY, activo INTEGER DEFAULT 1);"
      "CREATE TABLE hijo (id_padre INTEGER REFERENCES padre(id));"
      "INSERT INTO padre (id) VALUES (1), (2); INSERT INTO hijo VALUES (1);"));
  constexpr std::string_view borrar = "DELETE FROM padre WHERE id = ?", archivar = "UPDATE padre SET activo = 0 WHERE id = ?";
  EXPECT_EQ(borrar_o_archivar(*s, borrar, archivar, 1).valor_o(true), false);
  EXPECT_TRUE(s->en_escritura);
  EXPECT_EQ(borrar_o_archivar(*s, borrar, archivar, 2).valor_o(false), true);
  auto fila = leer_una_fila(s->conexion, "SELECT group_concat(id || ':' || activo) AS f FROM padre");
  ASSERT_TRUE(fila && *fila);
  EXPECT_EQ(str_de_celda((*fila)->celda("f")), "1:0");
  auto otro = borrar_o_archivar(*s, "DELETE FROM nada WHERE id = ?", archivar, 1);
  ASSERT_FALSE(otro);
  EXPECT_EQ(otro.error(), ErrorNegocio::Interno("no such table: nada"));
  EXPECT_TRUE(cerrar_conexion(std::move(s).valor(), true));
}

}  // namespace
}  // namespace nucleo::ingredientes
