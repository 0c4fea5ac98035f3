/*
 * Checks the reading of the version on small databases made for each case, and the judging of it
 * on plain numbers. The reading tests tell apart a missing table, an empty one, a value that is
 * not an integer and a file that is no database, since each gives a different result.
 */
#include "base/version.h"

#include <gtest/gtest.h>

#include "base/apoyo_pruebas.h"
#include "pruebas/apoyo.h"

namespace base::version {
namespace {

using base::pruebas::Conexion;

constexpr int kCrear = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;

TEST(LeerVersionEsquema, SinTablaEsSinTablaVersion) {
  ::pruebas::CarpetaTemporal dir;
  // The new database has no tables at all, so the query already fails when it is compiled.
  Conexion c(dir / "x.db", kCrear);
  auto r = leer_version_esquema(c.db());
  ASSERT_FALSE(r.ok());
  ASSERT_NE(r.error().como<ErrorBase::SinTablaVersion>(), nullptr);
  const std::string m = mostrar_error(r.error());
  EXPECT_TRUE(m.ends_with("no se atiende (no such table: schema_version).")) << m;
}

// The highest version decides; gaps and row order do not matter.
TEST(LeerVersionEsquema, DaLaMasAlta) {
  const struct {
    const char* filas;
    std::int64_t version;
  } casos[] = {
      {"", 0},
      {"(115), (1), (44), (46)", 115},
      {"(114)", 114},
      {"(116), (3)", 116},
      {"(-1)", -1},
  };
  for (const auto& caso : casos) {
    ::pruebas::CarpetaTemporal dir;
    Conexion c(dir / "x.db", kCrear);
    ASSERT_EQ(c.ejecutar("CREATE TABLE schema_version (version INTEGER PRIMARY KEY, descripcion TEXT)"), "");
    // The empty case leaves the table without rows and expects 0; VALUES with nothing after it
    // would be a syntax error.
    if (*caso.filas) {
      ASSERT_EQ(c.ejecutar(std::string("INSERT INTO schema_version (version) VALUES ") + caso.filas), "");
    }
    auto r = leer_version_esquema(c.db());
    ASSERT_TRUE(r.ok()) << caso.filas << ": " << mostrar_error(r.error());
    EXPECT_EQ(*r, caso.version) << caso.filas;
  }
}

TEST(LeerVersionEsquema, ValorQueNoEsEnteroEsErrorDeSqlite) {
  ::pruebas::CarpetaTemporal dir;
  Conexion c(dir / "x.db", kCrear);
  // The column has no declared type, so it keeps the text. An INTEGER PRIMARY KEY, as in the other
  // tests, would refuse it.
  ASSERT_EQ(c.ejecutar("CREATE TABLE schema_version (version); INSERT INTO schema_version VALUES ('ciento')"), "");
  auto r = leer_version_esquema(c.db());
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().como<ErrorBase::Sqlite>(), nullptr);
}

// Read-only, inside a transaction, and without changing anything.
TEST(LeerVersionEsquema, LeeSinEscribir) {
  ::pruebas::CarpetaTemporal dir;
  {
    Conexion c(dir / "x.db", kCrear);
    ASSERT_EQ(c.ejecutar("CREATE TABLE schema_version (version INTEGER PRIMARY KEY); "
                         "INSERT INTO schema_version VALUES (115)"),
              "");
  }
  // The inner blocks end each connection before the bytes are read, so both copies are taken with
  // the database at rest.
  const std::string antes = ::pruebas::leer_archivo(dir / "x.db");
  {
    Conexion c(dir / "x.db", SQLITE_OPEN_READONLY);
    ASSERT_EQ(c.ejecutar("BEGIN"), "");
    auto r = leer_version_esquema(c.db());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, 115);
    EXPECT_EQ(c.ejecutar("COMMIT"), "");
  }
  EXPECT_EQ(::pruebas::leer_archivo(dir / "x.db"), antes);
}

TEST(LeerVersionEsquema, ArchivoQueNoEsBaseDaNotadb) {
  ::pruebas::CarpetaTemporal dir;
  ::pruebas::escribir_archivo(dir / "x.db", std::string(4096, 'x'));
  // SQLite does not look at the content on opening; the error comes with the first statement that
  // needs it.
  Conexion c(dir / "x.db", SQLITE_OPEN_READONLY);
  auto r = leer_version_esquema(c.db());
  ASSERT_FALSE(r.ok());
  const auto* s = r.error().como<ErrorBase::Sqlite>();
  ASSERT_NE(s, nullptr);
  // The low byte is the primary result code, so the check also holds if an extended code is
  // reported.
  EXPECT_EQ(s->codigo & 0xff, SQLITE_NOTADB);
  EXPECT_EQ(mostrar_error(r.error()), "Error de SQLite: file is not a database");
}

TEST(ComprobarVersion, SoloLa115) {
  // On an error valor_o gives 0, so the comparison fails instead of reading a missing value.
  EXPECT_EQ(comprobar_version(115).valor_o(0), 115);

  auto vacia = comprobar_version(0);
  ASSERT_FALSE(vacia.ok());
  ASSERT_NE(vacia.error().como<ErrorBase::NoEsBase>(), nullptr);
  EXPECT_EQ(vacia.error().como<ErrorBase::NoEsBase>()->texto, "la tabla schema_version no tiene ninguna versión");

  // Both neighbours of 115 are refused, and so is -1: only 0 means that no version is recorded.
  for (std::int64_t v : {114, 116, -1, 1}) {
    auto r = comprobar_version(v);
    ASSERT_FALSE(r.ok()) << v;
    const auto* d = r.error().como<ErrorBase::VersionDistinta>();
    ASSERT_NE(d, nullptr) << v;
    EXPECT_EQ(d->encontrada, v);
    EXPECT_EQ(d->esperada, 115);
  }
  EXPECT_TRUE(mostrar_error(comprobar_version(114).error())
                  .starts_with("La base está en la versión 114 del esquema y este programa trabaja sólo con la 115. "));
}

}  // namespace
}  // namespace base::version
