/*
 * Checks the access file against real SQLite files: what a first opening creates, when the mark is
 * computed, what a reused connection skips, and how notices repeat. Most tests hinge on whether a
 * connection is new or pooled, since the preparation runs on new ones alone; they use abrir_nueva
 * or vaciar_conexiones when they need it to run again.
 */
#include "acceso/instalacion.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "acceso/apoyo_pruebas.h"

namespace acceso::instalacion {
namespace {

using pruebas_acceso::Lugar;

constexpr const char* kUsuarioRetirado =
    "INSERT INTO usuarios (nombre, rol, pin_hash, pin_salt, activo) VALUES ('ana', 'mozo', x'00', x'00', 0)";

TEST(Instalacion, Ruta) {
  EXPECT_EQ(ruta_acceso_db("/casa/host"), std::filesystem::path("/casa/host/acceso.db"));
  EXPECT_EQ(ruta_acceso_db(""), std::filesystem::path("acceso.db"));
}

TEST(Instalacion, PrimeraAperturaPreparaElArchivo) {
  Lugar l;
  {
    auto s = l.abrir();
    ASSERT_TRUE(s.conexion.db());
    // The connection is a business session: foreign keys on, busy timeout.
    EXPECT_EQ(l.uno("SELECT 1"), "1");
  }
  // Ordering by rowid lists the tables in the order they were created, so this also pins the order
  // inside the schema batch. The sqlite_% filter leaves out sqlite_sequence, which SQLite adds for
  // the AUTOINCREMENT tables.
  EXPECT_EQ(l.uno("SELECT group_concat(name, ',') FROM (SELECT name FROM acceso.sqlite_master WHERE type = 'table' "
                  "AND name NOT LIKE 'sqlite_%' ORDER BY rowid)"),
            "acceso_esquema,instalacion,recuperacion_codigo,recuperacion_codigo_pendiente,recuperacion_preguntas,"
            "aparatos,aparato_personas,sesion_lugar,avisos");
  EXPECT_EQ(l.uno("SELECT group_concat(version) FROM acceso.acceso_esquema"), "1");
  // 19 is the length of what CURRENT_TIMESTAMP writes, \"YYYY-MM-DD HH:MM:SS\"; the 0 is the mark
  // of a base without users.
  EXPECT_EQ(l.uno("SELECT mudanza || ' ' || length(creado) FROM acceso.instalacion WHERE id = 1"), "0 19");
  EXPECT_EQ(l.uno("PRAGMA acceso.journal_mode"), "wal");
  // Indexes that SQLite makes by itself for primary keys have a NULL sql, so the count covers only
  // those created by a statement.
  EXPECT_EQ(l.uno("SELECT count(*) FROM acceso.sqlite_master WHERE type = 'index' AND sql IS NOT NULL"), "0");
}

TEST(Instalacion, MudanzaSeCalculaUnaVez) {
  Lugar l;
  l.ejecutar(kUsuarioRetirado);
  l.abrir();
  EXPECT_EQ(l.uno("SELECT mudanza FROM acceso.instalacion"), "1") << "a retired user counts";
  {
    auto s = l.abrir();
    EXPECT_TRUE(*leer_mudanza(s.conexion));
    EXPECT_EQ(*borrar_mudanza(s.conexion), 1);
    EXPECT_FALSE(*leer_mudanza(s.conexion));
  }
  // A pooled connection would skip the preparation and prove nothing; a new one runs it, finds the
  // row holding 0 and leaves it, although the user is still there.
  l.abrir_nueva();
  EXPECT_EQ(l.uno("SELECT mudanza FROM acceso.instalacion"), "0") << "an existing row is never recomputed";
  // Without the row, the next new connection computes it again from today's users.
  l.ejecutar("DELETE FROM acceso.instalacion");
  auto s = l.abrir_nueva();
  EXPECT_TRUE(*leer_mudanza(s.conexion));
  // The connection s was prepared before this delete and does not prepare again, so it sees the
  // table without its row.
  l.ejecutar("DELETE FROM acceso.instalacion");
  EXPECT_FALSE(*leer_mudanza(s.conexion)) << "a missing row reads as false";
}

TEST(Instalacion, ArchivoPreparadoSoloSeLee) {
  Lugar l;
  l.abrir();
  l.ejecutar("UPDATE acceso.acceso_esquema SET version = 2");
  auto s = l.abrir_nueva();
  // The counter covers the connection's whole life, including its opening, so 0 proves that
  // preparing a ready file inserts, updates and deletes nothing.
  EXPECT_EQ(sqlite3_total_changes64(s.conexion.db()), 0);
  EXPECT_EQ(l.uno("SELECT group_concat(version) FROM acceso.acceso_esquema"), "2") << "no migration";
}

TEST(Instalacion, BaseSinUsuariosFallaSoloSinLaFilaDeInstalacion) {
  Lugar l;
  l.abrir();
  l.ejecutar("PRAGMA foreign_keys = OFF; DROP TABLE usuarios");
  // Without emptying the pool, the next opening could be lent a connection that is already
  // prepared, and the INSERT that reads main.usuarios would not be put to the test in either half.
  nucleo::vaciar_conexiones(l.base);
  EXPECT_TRUE(abrir_base_con_acceso(l.base, l.acceso));
  l.ejecutar("DELETE FROM acceso.instalacion");
  nucleo::vaciar_conexiones(l.base);
  auto r = abrir_base_con_acceso(l.base, l.acceso);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().texto, "no such table: main.usuarios");
}

TEST(Instalacion, LaConexionPreparadaVuelveALaReserva) {
  Lugar l;
  static char marca;
  for (bool con_base : {true, false}) {
    const auto abrir = [&] {
      if (con_base) return std::move(l.abrir().conexion);
      auto c = abrir_con_acceso(l.acceso);
      EXPECT_TRUE(c);
      return c ? std::move(c).valor() : nucleo::Conexion();
    };
    // The temporary connection goes back to the pool at the end of this statement. The address of
    // marca stays attached to it, so finding the same pointer later shows that the very same
    // connection was lent again.
    sqlite3_set_clientdata(abrir().db(), "prueba.marca", &marca, nullptr);
    l.ejecutar("DELETE FROM acceso.instalacion");
    auto s = abrir();
    EXPECT_EQ(sqlite3_get_clientdata(s.db(), "prueba.marca"), &marca) << con_base;
    // The row is not made again: the preparation ran when the connection was new.
    EXPECT_EQ(l.uno("SELECT count(*) FROM acceso.instalacion"), "0");
  }
}

TEST(Instalacion, ArchivoIlegible) {
  Lugar l;
  ::pruebas::escribir_archivo(l.acceso, std::string(4096, 'x'));
  auto r = abrir_base_con_acceso(l.base, l.acceso);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().texto, "file is not a database");
  // SQLite creates a missing file but not a missing folder, so the attachment itself fails and its
  // message names the path.
  auto sin_carpeta = abrir_base_con_acceso(l.base, l.t / "no" / "hay" / "acceso.db");
  ASSERT_FALSE(sin_carpeta);
  EXPECT_EQ(sin_carpeta.error().texto, "unable to open database: " + (l.t / "no" / "hay" / "acceso.db").string());
}

TEST(Instalacion, Avisos) {
  Lugar l;
  auto s = l.abrir();
  auto& c = s.conexion;
  EXPECT_TRUE(avisos_no_leidos(c)->empty());
  EXPECT_EQ(*anotar_aviso_no_leido(c, "uno"), 1);
  EXPECT_EQ(*anotar_aviso_no_leido(c, "uno"), 0) << "already waiting unread";
  EXPECT_EQ(*anotar_aviso_unico(c, "dos"), 1);
  EXPECT_EQ(*anotar_aviso_unico(c, "uno"), 0);
  const auto avisos = *avisos_no_leidos(c);
  ASSERT_EQ(avisos.size(), 2u);
  EXPECT_EQ(avisos[0].texto, "uno");
  EXPECT_EQ(avisos[1].texto, "dos");

  EXPECT_EQ(*marcar_aviso_leido(c, avisos[0].id), 1);
  EXPECT_EQ(*marcar_aviso_leido(c, 9999), 0);
  EXPECT_EQ(*anotar_aviso_unico(c, "uno"), 0) << "read or not, noted once ever";
  EXPECT_EQ(*anotar_aviso_no_leido(c, "uno"), 1) << "read: noted again";
  const auto despues = *avisos_no_leidos(c);
  ASSERT_EQ(despues.size(), 2u);
  EXPECT_EQ(despues[0].texto, "dos");
  EXPECT_EQ(despues[1].texto, "uno");
  // The repeated text is a new row with a higher id, not the old one set back to unread, which is
  // why it now comes after \"dos\".
  EXPECT_GT(despues[1].id, avisos[1].id);
}

TEST(Instalacion, ConexionSoloDeAcceso) {
  Lugar l;
  l.abrir();
  auto c = abrir_con_acceso(l.acceso);
  ASSERT_TRUE(c);
  EXPECT_EQ(*anotar_aviso_unico(*c, "desde la firma"), 1);
  EXPECT_EQ(l.uno("SELECT texto FROM acceso.avisos"), "desde la firma");
  // The main schema is an empty database in memory.
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(c->db(), "SELECT count(*) FROM main.sqlite_master", -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(s, 0), 0);
  sqlite3_finalize(s);
  EXPECT_STREQ(sqlite3_db_filename(c->db(), "main"), "");
}

}  // namespace
}  // namespace acceso::instalacion
