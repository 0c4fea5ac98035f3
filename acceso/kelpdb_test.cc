/*
 * Runs the kelp.db functions on real files in a temporary folder, most of them built by kelp_con
 * from plain SQL so that layouts abrir_kelpdb would not write can be tried. The tables of cases
 * compare whole messages, so changing a word in a refusal, or the order of the checks behind it,
 * shows up here.
 */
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
    // Turns the file back into a version-3 one, so that the next opening has something to upgrade.
    // The block then closes the connection.
    ASSERT_TRUE(c->ejecutar_lote("UPDATE kelp_esquema SET version = 3"));
  }
  // The later date must be ignored: the file already holds 2024-05-01, which is read back below.
  auto c = abrir_kelpdb(base, {2030, 1, 1});
  ASSERT_TRUE(c);
  EXPECT_EQ(*consultar_entero(*c, "SELECT version FROM kelp_esquema"), 4);
  EXPECT_EQ(*consultar_entero(*c, "SELECT COUNT(*) FROM kelp_esquema"), 1);
  auto s = c->preparar("SELECT fecha FROM kelp_corte");
  ASSERT_TRUE(s);
  ASSERT_EQ(sqlite3_step(s->get()), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s->get(), 0)), "2024-05-01");
  ASSERT_TRUE(c->ejecutar_lote("UPDATE kelp_esquema SET version = 5"));
  // This opening is a second connection while c stays open; c then reads the committed result and
  // still finds 5.
  ASSERT_TRUE(abrir_kelpdb(base, {2030, 1, 1}));
  EXPECT_EQ(*consultar_entero(*c, "SELECT version FROM kelp_esquema"), 5);  // only 3 is upgraded
}

// A kelp.db made by `sql` on a plain connection, beside a pos.db path.
std::filesystem::path kelp_con(const pruebas::CarpetaTemporal& t, const std::string& sql) {
  const auto ruta = t / "kelp.db";
  // Cases run one after another in the same folder, so the previous file is removed first; its
  // tables would make the CREATE TABLE statements fail.
  std::filesystem::remove(ruta);
  sqlite3* db = nullptr;
  sqlite3_open(ruta.c_str(), &db);
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) ADD_FAILURE() << sql << ": " << error;
  sqlite3_free(error);
  sqlite3_close(db);
  return ruta;
}

// The smallest content that validar_kelpdb accepts. The cases append one change to it, so a
// refusal can be traced to that change.
constexpr const char* kBuena =
    "CREATE TABLE kelp_esquema (version INTEGER NOT NULL); CREATE TABLE kelp_corte (fecha TEXT NOT NULL);"
    "INSERT INTO kelp_esquema VALUES (4); INSERT INTO kelp_corte VALUES ('2024-05-01');";

TEST(Kelpdb, FechaDeCorte) {
  pruebas::CarpetaTemporal t;
  const auto base = t / "pos.db";
  EXPECT_EQ(*fecha_de_corte(base), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(t / "kelp.db")) << "reading never creates the file";
  struct Caso {
    std::string sql;
    std::string esperado;
  };
  const Caso casos[] = {
      {kBuena, "2024-05-01"},
      {std::string(kBuena) + "INSERT INTO kelp_corte VALUES ('2023-12-31');", "2023-12-31"},  // the earliest
      {"CREATE TABLE kelp_esquema (version INTEGER)", "ninguna"},
      {"CREATE TABLE kelp_corte (fecha TEXT)", "ninguna"},
      {"CREATE TABLE kelp_corte (fecha TEXT); INSERT INTO kelp_corte VALUES ('2024-2-1')",
       "la fecha de corte no es una fecha (\"2024-2-1\")"},
  };
  for (const auto& c : casos) {
    kelp_con(t, c.sql);
    auto f = fecha_de_corte(base);
    // Folds the three outcomes into one text to compare: the error, \"ninguna\" when there is no
    // date, or the date written out. The order matters, since the optional inside may be looked at
    // only after the result is known to be good.
    const std::string obtenido = !f ? f.error() : !*f ? "ninguna" : [&] {
      char b[16];
      std::snprintf(b, sizeof b, "%04d-%02d-%02d", (*f)->anio, (*f)->mes, (*f)->dia);
      return std::string(b);
    }();
    EXPECT_EQ(obtenido, c.esperado) << c.sql;
  }
  std::filesystem::remove(t / "kelp.db");
  // 4096 equal bytes make a file that exists but lacks the SQLite header, so opening it works and
  // the first query fails. The tab in the expected text is part of the message.
  pruebas::escribir_archivo(t / "kelp.db", std::string(4096, 'k'));
  EXPECT_EQ(fecha_de_corte(base).error(), "\tkelp.db: file is not a database");
}

TEST(Kelpdb, Validar) {
  pruebas::CarpetaTemporal t;
  struct Caso {
    std::string sql;
    std::optional<std::string> error;
  };
  // Zero and two versions share one message, because the check asks for exactly one. In the case
  // that adds avisos and aparatos, the latter is named although it was created second, since
  // tables are read in name order. In the last case sqlite_sequence sorts before t, so SQLite's
  // own table is the one reported.
  const Caso casos[] = {
      {kBuena, std::nullopt},
      {std::string(kBuena) + "UPDATE kelp_esquema SET version = 5", "es de otra versión del programa (la 5; este programa usa la 4)"},
      {std::string(kBuena) + "INSERT INTO kelp_esquema VALUES (4)", "no es la de este programa: kelp_esquema no tiene una sola versión"},
      {std::string(kBuena) + "DELETE FROM kelp_esquema", "no es la de este programa: kelp_esquema no tiene una sola versión"},
      {std::string(kBuena) + "INSERT INTO kelp_corte VALUES ('2024-05-02')", "no es la de este programa: kelp_corte no tiene una sola fecha"},
      {"CREATE TABLE kelp_esquema (version INTEGER); INSERT INTO kelp_esquema VALUES (4)",
       "no es la de este programa: kelp_corte no tiene una sola fecha"},
      {std::string(kBuena) + "UPDATE kelp_corte SET fecha = '2024-05-01 '",
       "no es la de este programa: la fecha de corte no es una fecha (\"2024-05-01 \")"},
      {"CREATE TABLE kelp_corte (fecha TEXT)", "no es la de este programa: le falta kelp_esquema"},
      {std::string(kBuena) + "CREATE TABLE avisos (x); CREATE TABLE aparatos (x);",
       "no es la de este programa: tiene una tabla que no conoce (aparatos)"},
      {std::string(kBuena) + "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT);",
       "no es la de este programa: tiene una tabla que no conoce (sqlite_sequence)"},
  };
  for (const auto& c : casos) EXPECT_EQ(validar_kelpdb(kelp_con(t, c.sql)), c.error) << c.sql;

  // The read-only opening does not create the missing file, so the refusal comes from the opening
  // and not from the checks on contents.
  EXPECT_EQ(validar_kelpdb(t / "no-existe.db"), "no se pudo abrir: unable to open database file");
  pruebas::escribir_archivo(t / "texto.db", std::string(4096, 'k'));
  EXPECT_EQ(validar_kelpdb(t / "texto.db"), "no es una base SQLite válida: file is not a database");

  // A damaged index: integrity_check reports it on its first line.
  const auto rota = kelp_con(t, std::string(kBuena) + "CREATE INDEX i ON kelp_corte(fecha);"
                                "PRAGMA writable_schema = ON;"
                                "UPDATE sqlite_master SET sql = 'CREATE INDEX i ON kelp_corte(fecha || ''x'')' WHERE name = 'i';");
  // The index was filled under its first definition and holds '2024-05-01'. With the definition
  // rewritten, SQLite looks for '2024-05-01x', does not find it and reports row 1 as missing.
  EXPECT_EQ(validar_kelpdb(rota), "está CORRUPTA (integrity_check devolvió: \"row 1 missing from index i\")");
}

TEST(Kelpdb, TablasAnterioresYFechaEstricta) {
  pruebas::CarpetaTemporal t;
  // The tables are created out of name order, and otra belongs to no earlier layout, so the result
  // below shows both the sorting and the filtering. Opening the file through abrir_kelpdb leaves
  // them all in place.
  kelp_con(t, "CREATE TABLE recuperacion_preguntas (x); CREATE TABLE avisos (x); CREATE TABLE otra (x);"
              "CREATE TABLE aparatos (x);");
  auto c = abrir_kelpdb(t / "pos.db", {2024, 5, 1});
  ASSERT_TRUE(c);
  const auto anteriores = *tablas_anteriores(*c);
  EXPECT_EQ(anteriores, (std::vector<std::string>{"aparatos", "avisos", "recuperacion_preguntas"}));
  EXPECT_EQ(aviso_tablas_anteriores(anteriores),
            "data/kelp.db todavía tiene tablas de una versión anterior (aparatos, avisos, recuperacion_preguntas)");

  // The pairs set real dates against near misses: 2024 is a leap year and 2023 is not, and a
  // missing zero, a leading space or a trailing letter is enough to be refused.
  const std::pair<const char*, bool> fechas[] = {
      {"2024-02-01", true}, {"2024-02-29", true}, {"0001-01-01", true}, {"2023-02-29", false},
      {"2024-2-1", false},  {"2024-02-1", false}, {" 2024-02-01", false}, {"2024-02-01x", false},
      {"+2024-02-01", false}, {"0000-01-01", false}, {"2024-13-01", false}, {"", false},
  };
  for (const auto& [texto, vale] : fechas) EXPECT_EQ(leer_fecha_corte(texto).ok(), vale) << texto;
  EXPECT_EQ(leer_fecha_corte("2024-2-1").error(), "la fecha de corte no es una fecha (\"2024-2-1\")");
  // The quote and the line break come back escaped, so the message stays on one line whatever the
  // stored text holds.
  EXPECT_EQ(leer_fecha_corte("a\"b\n").error(), "la fecha de corte no es una fecha (\"a\\\"b\\n\")");
  const auto f = *leer_fecha_corte("2024-02-29");
  EXPECT_EQ(f, (puro::tiempo::Fecha{2024, 2, 29}));
}

}  // namespace
}  // namespace acceso::kelpdb
