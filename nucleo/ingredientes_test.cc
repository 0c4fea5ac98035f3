#include "nucleo/ingredientes.h"

#include <gtest/gtest.h>

#include "nucleo/filas.h"
#include "pruebas/apoyo.h"

namespace nucleo::ingredientes {
namespace {

// Numbers of any script, numbers with a unit, unit words and single
// characters, and the keys made of the rest, as CPython's \\d decides.
TEST(PalabrasSignificativas, ComoPython) {
  const auto casos = pruebas::leer_casos("nucleo/casos/palabras.tsv");
  ASSERT_GT(casos.size(), 60u);
  for (const auto& c : casos) {
    ASSERT_EQ(c.size(), 3u);
    if (c[0] == "es_palabra_significativa") EXPECT_EQ(es_palabra_significativa(c[1]) ? "1" : "0", c[2]) << c[1];
    else EXPECT_EQ(clave_significativa(c[1]), c[2]) << c[1];
  }
  EXPECT_EQ(palabras_significativas(" harina\t000  de trigo 1kg "), (std::vector<std::string>{"harina", "de", "trigo"}));
  // A byte that is not UTF-8 is one character of a word, never a blank.
  EXPECT_EQ(clave_significativa("a\xff b \xff"), "a\xff");
}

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
