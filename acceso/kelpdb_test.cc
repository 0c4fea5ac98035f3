#include "acceso/kelpdb.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "acceso/sqlite_directo.h"
#include "pruebas/apoyo.h"

namespace acceso::kelpdb {
namespace {

TEST(Kelpdb, Ruta) {
  EXPECT_EQ(ruta_kelpdb("datos/pos.db"), std::filesystem::path("datos/kelp.db"));
  EXPECT_EQ(ruta_kelpdb("pos.db"), std::filesystem::path("./kelp.db"));
}

TEST(Kelpdb, CreaSubeDeVersionYNoTocaLaFecha) {
  pruebas::CarpetaTemporal t;
  const auto base = t / "pos.db";
  {
    auto c = abrir_kelpdb(base, {2024, 5, 1});
    ASSERT_TRUE(c);
    EXPECT_EQ(*consultar_entero(*c, "SELECT version FROM kelp_esquema"), 4);
    ASSERT_TRUE(c->ejecutar_lote("UPDATE kelp_esquema SET version = 3"));
  }
  auto c = abrir_kelpdb(base, {2030, 1, 1});
  ASSERT_TRUE(c);
  EXPECT_EQ(*consultar_entero(*c, "SELECT version FROM kelp_esquema"), 4);
  EXPECT_EQ(*consultar_entero(*c, "SELECT COUNT(*) FROM kelp_esquema"), 1);
  auto s = c->preparar("SELECT fecha FROM kelp_corte");
  ASSERT_TRUE(s);
  ASSERT_EQ(sqlite3_step(s->get()), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s->get(), 0)), "2024-05-01");
  ASSERT_TRUE(c->ejecutar_lote("UPDATE kelp_esquema SET version = 5"));
  ASSERT_TRUE(abrir_kelpdb(base, {2030, 1, 1}));
  EXPECT_EQ(*consultar_entero(*c, "SELECT version FROM kelp_esquema"), 5);  // only 3 is upgraded
}

}  // namespace
}  // namespace acceso::kelpdb
