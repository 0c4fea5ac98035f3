#include "nucleo/solo_lectura.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "nucleo/conexion.h"
#include "nucleo/error_sqlite.h"
#include "nucleo/sello_archivo.h"
#include "pruebas/apoyo.h"
#include "pruebas/bases.h"

namespace nucleo {
namespace {

namespace fs = std::filesystem;

std::string consultar(sqlite3* db, const char* sql) {
  std::string r = "?";
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    r = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  else
    r = sqlite3_errmsg(db);
  sqlite3_finalize(s);
  return r;
}

// The error of a write on the session `s` (its transaction begun first),
// empty when the write went through.
std::string error_al_escribir(ConexionBd& s) {
  auto escritura = iniciar_escritura(s);
  if (!escritura.ok()) return mostrar_error_negocio(escritura.error());
  auto r = (*escritura)->ejecutar_lote("INSERT INTO t VALUES ('no')");
  return r.ok() ? std::string() : r.error().texto;
}

// The files a crash leaves of a database in write-ahead mode: its last
// transaction only in the -wal, with or without the -shm beside it, or a
// log folded in and gone (the file still says write-ahead mode).
enum class Forma { LogYMemoria, SoloLog, SinLog };

fs::path preparar(const pruebas::CarpetaTemporal& t, Forma forma) {
  const fs::path ruta = t / "pos.db";
  pruebas::base_con_log_pendiente(ruta, "CREATE TABLE t(x); INSERT INTO t VALUES ('doblado')",
                                  "INSERT INTO t VALUES ('en el log')");
  if (forma == Forma::SoloLog) fs::remove(ruta.string() + "-shm");
  if (forma == Forma::SinLog) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READWRITE, "unix");
    sqlite3_exec(db, "SELECT count(*) FROM t", nullptr, nullptr, nullptr);
    sqlite3_close(db);  // the last connection folds the log in and removes it
  }
  return ruta;
}

TEST(BaseProtegida, NingunaConexionCambiaNadaDeSusArchivos) {
  for (Forma forma : {Forma::LogYMemoria, Forma::SoloLog, Forma::SinLog}) {
    SCOPED_TRACE(static_cast<int>(forma));
    pruebas::CarpetaTemporal t;
    const fs::path ruta = preparar(t, forma);
    const auto antes = pruebas::archivos_de_base(ruta);
    ASSERT_EQ(antes.count("pos.db-wal"), forma == Forma::SinLog ? 0u : 1u);

    EXPECT_FALSE(base_protegida(ruta));
    proteger_base(ruta);
    EXPECT_TRUE(base_protegida(ruta));
    EXPECT_TRUE(base_protegida(t.ruta() / "." / "pos.db"));  // the file, however it is named

    // The session of the system: reads what the log holds, cannot write.
    {
      auto s = abrir_conexion(ruta);
      ASSERT_TRUE(s.ok()) << s.error();
      EXPECT_EQ(sqlite3_db_readonly(s->conexion.db(), "main"), 1);
      EXPECT_EQ(consultar(s->conexion.db(), "SELECT group_concat(x) FROM t"), "doblado,en el log");
      const std::string error = error_al_escribir(*s);
      EXPECT_NE(error.find("attempt to write a readonly database"), std::string::npos) << error;
      (void)cerrar_conexion(std::move(*s), false);
    }
    // A connection of any other code, through SQLite's default layer, even
    // one asking to write and naming the file another way.
    {
      sqlite3* db = nullptr;
      const std::string otro = (t.ruta() / "." / "pos.db").string();
      ASSERT_EQ(sqlite3_open_v2(otro.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
      EXPECT_EQ(sqlite3_db_readonly(db, "main"), 1);
      EXPECT_EQ(consultar(db, "SELECT count(*) FROM t"), "2");
      // Asked outright to fold the log in or leave write-ahead mode.
      sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
      sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
      sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
      sqlite3_close(db);
    }
    EXPECT_EQ(pruebas::archivos_de_base(ruta), antes);
  }
}

TEST(BaseProtegida, LasDemasBasesSiguenComoSiempre) {
  pruebas::CarpetaTemporal t;
  const fs::path ruta = preparar(t, Forma::LogYMemoria);
  proteger_base(ruta);
  // Another database of the same folder, and a new file at a path no
  // longer holding the protected one, are written as usual.
  const fs::path otra = t / "otra.db";
  pruebas::base_con_log_pendiente(otra, "CREATE TABLE t(x)", "INSERT INTO t VALUES (1)");
  {
    auto s = abrir_conexion(otra);
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(iniciar_escritura(*s).ok());
    ASSERT_TRUE(s->conexion.ejecutar_lote("INSERT INTO t VALUES (2)").ok());
    ASSERT_TRUE(cerrar_conexion(std::move(*s), true).ok());
  }
  // Copied raw below, so first its pool is emptied, as whoever copies a
  // database file does: the last close folds the log in.
  vaciar_conexiones(otra);
  EXPECT_FALSE(fs::exists(otra.string() + "-wal"));
  for (const char* fin : {"", "-wal", "-shm"}) fs::rename(ruta.string() + fin, (t / "vieja.db").string() + fin);
  fs::copy_file(otra, ruta);
  EXPECT_FALSE(base_protegida(ruta));
  EXPECT_TRUE(base_protegida(t / "vieja.db"));
  auto s = abrir_conexion(ruta);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(sqlite3_db_readonly(s->conexion.db(), "main"), 0);
  EXPECT_EQ(consultar(s->conexion.db(), "SELECT group_concat(x) FROM t"), "1,2");
}

TEST(BaseProtegida, SeLevantaParaReemplazarlaYVuelve) {
  pruebas::CarpetaTemporal t;
  const fs::path ruta = preparar(t, Forma::LogYMemoria);
  EXPECT_FALSE(levantar_proteccion(ruta)) << "not protected";
  proteger_base(ruta);
  const auto escribir = [&](const char* valor) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const std::string sql = std::string("INSERT INTO t VALUES ('") + valor + "')";
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
  };
  EXPECT_EQ(escribir("no"), SQLITE_READONLY);
  EXPECT_TRUE(levantar_proteccion(ruta));
  EXPECT_FALSE(base_protegida(ruta));
  EXPECT_FALSE(levantar_proteccion(ruta));
  EXPECT_EQ(escribir("si"), SQLITE_OK);
  proteger_base(ruta);
  EXPECT_TRUE(base_protegida(ruta));
  EXPECT_EQ(escribir("no"), SQLITE_READONLY);
  sqlite3* db = nullptr;
  sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  EXPECT_EQ(consultar(db, "SELECT group_concat(x) FROM t"), "doblado,en el log,si");
  sqlite3_close(db);
}

// A log damaged under a running program: another process committed an
// update of every page of t and left it in the -wal, whose frames a
// failing disk then wrote noise over, the index in the -shm still pointing
// at them. Whichever connection of this process is the file's last to
// close, the noise is never folded into the sound file: not the one that
// read the damage, nor any that was open when the file was then protected.
TEST(BaseProtegida, NingunaConexionPliegaUnLogDanado) {
  struct Caso {
    const char* nombre;
    // With `antes` open (one session, read before the damage), after the
    // damage: whatever makes the file's last connection close.
    std::function<void(const fs::path&, ConexionBd antes)> cerrar;
  };
  const auto leer_todo = [](ConexionBd& s) { return s.conexion.ejecutar_lote("SELECT sum(length(x)) FROM t"); };
  const Caso casos[] = {
      {"la que leyó el daño, sin proteger nada",
       [&](const fs::path&, ConexionBd s) {
         auto r = leer_todo(s);
         ASSERT_FALSE(r.ok());
         EXPECT_EQ(r.error().codigo & 0xFF, SQLITE_CORRUPT) << r.error().texto;
         (void)cerrar_conexion(std::move(s), false);
       }},
      {"ociosa en la reserva",
       [](const fs::path& ruta, ConexionBd s) {
         ASSERT_TRUE(cerrar_conexion(std::move(s), true).ok());
         ASSERT_EQ(conexiones_ociosas(ruta), 1u);
         proteger_base(ruta);
       }},
      {"con la vigía de la reserva",
       [](const fs::path& ruta, ConexionBd s) {
         ASSERT_TRUE(sello_del_archivo(s.conexion).has_value());
         ASSERT_TRUE(cerrar_conexion(std::move(s), true).ok());
         proteger_base(ruta);
       }},
      {"prestada, que quiere escribir y vuelve",
       [](const fs::path& ruta, ConexionBd s) {
         proteger_base(ruta);
         auto escritura = iniciar_escritura(s);
         ASSERT_FALSE(escritura.ok());
         EXPECT_NE(mostrar_error_negocio(escritura.error()).find("attempt to write a readonly database"),
                   std::string::npos);
         (void)cerrar_conexion(std::move(s), false);
       }},
      {"prestada hasta después de cerrar todas, como al salir",
       [](const fs::path& ruta, ConexionBd s) {
         proteger_base(ruta);
         vaciar_todas_las_conexiones();
         ASSERT_TRUE(cerrar_conexion(std::move(s), true).ok());
       }},
      {"de otro código, por la capa de SQLite",
       [](const fs::path& ruta, ConexionBd s) {
         sqlite3* otra = nullptr;
         ASSERT_EQ(sqlite3_open_v2(ruta.c_str(), &otra, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
         EXPECT_EQ(consultar(otra, "SELECT count(*) FROM sqlite_master"), "1");
         ASSERT_TRUE(cerrar_conexion(std::move(s), true).ok());
         proteger_base(ruta);
         EXPECT_EQ(sqlite3_exec(otra, "PRAGMA wal_checkpoint", nullptr, nullptr, nullptr), SQLITE_OK);
         sqlite3_close(otra);
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    pruebas::CarpetaTemporal t;
    const fs::path ruta = t / "pos.db";
    pruebas::base_con_log_pendiente(
        ruta,
        "CREATE TABLE t(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO t SELECT hex(randomblob(100)) FROM n",
        "SELECT 1");
    auto s = abrir_conexion(ruta);
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_EQ(consultar(s->conexion.db(), "SELECT count(*) FROM t"), "300");
    pruebas::confirmar_sin_plegar(ruta, "UPDATE t SET x = lower(x)");
    pruebas::pisar_marcos_con_ruido(ruta);
    // Readers may still mark in the -shm where they read up to.
    const auto archivo_y_log = [&] {
      auto a = pruebas::archivos_de_base(ruta);
      EXPECT_EQ(a.erase("pos.db-shm"), 1u);
      return a;
    };
    const auto danados = archivo_y_log();
    ASSERT_EQ(danados.count("pos.db-wal"), 1u);

    c.cerrar(ruta, std::move(*s));
    EXPECT_EQ(archivo_y_log(), danados);
    EXPECT_EQ(pruebas::integridad_sin_el_log(ruta), "ok");
  }
}

// What the protection of a file found damaged refuses, or shows, is damage
// met for the request that meets it (nucleo::tomar_dano_visto): a write
// refused on a connection opened before the protection (its log's writer
// lock) or after it (a read-only one, whose very opening is noted: it reads
// the file with an index built from its log's bytes alone). The same
// refusal by a file SQLite opened read-only, or by the layer that only
// looks, is no damage.
TEST(BaseProtegida, LoQueLaProteccionRechazaEsDanoVisto) {
  const struct {
    const char* nombre;
    bool abierta_antes;  // opened before the file is protected
    bool proteger;
    int banderas;        // of a connection of any code; 0: the system's session
    const char* capa;
    bool dano_al_abrir, dano_al_escribir;
  } casos[] = {
      {"la sesión abierta antes", true, true, 0, nullptr, false, true},
      {"la sesión abierta después", false, true, 0, nullptr, true, true},
      {"otra abierta después para escribir", false, true, SQLITE_OPEN_READWRITE, nullptr, true, true},
      {"una de solo lectura, sin proteger nada", false, false, SQLITE_OPEN_READONLY, nullptr, false, false},
      {"una de la capa que sólo mira", false, false, SQLITE_OPEN_READONLY, nombre_vfs_solo_lectura(), false, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    pruebas::CarpetaTemporal t;
    const fs::path ruta = preparar(t, Forma::LogYMemoria);
    const auto abrir = [&]() -> ConexionBd {
      if (c.banderas == 0) {
        auto s = abrir_conexion(ruta);
        EXPECT_TRUE(s.ok());
        return std::move(s).valor();
      }
      sqlite3* db = nullptr;
      EXPECT_EQ(sqlite3_open_v2(ruta.c_str(), &db, c.banderas, c.capa), SQLITE_OK);
      return ConexionBd{ruta, Conexion(db)};
    };
    (void)tomar_dano_visto();
    std::optional<ConexionBd> s;
    if (c.abierta_antes) s = abrir();
    EXPECT_FALSE(tomar_dano_visto());
    if (c.proteger) proteger_base(ruta);
    if (!s) s = abrir();
    EXPECT_EQ(tomar_dano_visto(), c.dano_al_abrir);
    EXPECT_EQ(consultar(s->conexion.db(), "SELECT count(*) FROM t"), "2");
    EXPECT_FALSE(tomar_dano_visto()) << "reading is no news";

    const std::string error = error_al_escribir(*s);
    EXPECT_NE(error.find("readonly database"), std::string::npos) << error;
    EXPECT_EQ(escritura_protegida(s->conexion.db()), c.dano_al_escribir);
    EXPECT_EQ(tomar_dano_visto(), c.dano_al_escribir);
    (void)cerrar_conexion(std::move(*s), false);
    (void)levantar_proteccion(ruta);
  }
}

// A protected file beside a -wal whose header SQLite does not take (noise
// over the whole log): a reader that builds the log's index in private
// memory never begins on it, and SQLite would retry, sleeping, for about
// ten seconds before it says "locking protocol". The layer says so when the
// log is opened: no read begins, so no retry sleeps. Told by a layer that
// is the guarding one but for counting its sleeps.
TEST(BaseProtegida, UnLogQueSQLiteNoTomaSeRechazaSinEsperar) {
  static std::atomic<int> esperas{0};
  sqlite3_vfs contadora = *vfs_guardia();
  contadora.zName = "velmora_guardia_que_cuenta";
  contadora.pNext = nullptr;
  contadora.xSleep = [](sqlite3_vfs*, int microsegundos) {
    ++esperas;
    return vfs_guardia()->xSleep(vfs_guardia(), microsegundos);
  };
  ASSERT_EQ(sqlite3_vfs_register(&contadora, 0), SQLITE_OK);
  struct Baja {
    sqlite3_vfs* vfs;
    ~Baja() { sqlite3_vfs_unregister(vfs); }
  } baja{&contadora};

  pruebas::CarpetaTemporal t;
  const fs::path ruta = preparar(t, Forma::LogYMemoria);
  pruebas::pisar_log_con_ruido(ruta, fs::file_size(ruta.string() + "-wal"));
  const auto antes = pruebas::archivos_de_base(ruta);
  proteger_base(ruta);
  (void)tomar_dano_visto();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READWRITE, contadora.zName), SQLITE_OK);
  Conexion c(db);
  auto r = c.ejecutar_lote("SELECT count(*) FROM t");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().codigo, SQLITE_PROTOCOL) << r.error().texto;
  EXPECT_EQ(r.error().texto, "locking protocol");
  EXPECT_EQ(esperas.load(), 0);
  EXPECT_TRUE(tomar_dano_visto());
  c.cerrar();
  EXPECT_EQ(pruebas::archivos_de_base(ruta), antes);
  (void)levantar_proteccion(ruta);
}

TEST(BaseProtegida, LaCapaDeSoloLecturaNoCreaNiCambiaNada) {
  // Any file, not yet judged: the version probe looks at it this way.
  for (Forma forma : {Forma::LogYMemoria, Forma::SoloLog, Forma::SinLog}) {
    SCOPED_TRACE(static_cast<int>(forma));
    pruebas::CarpetaTemporal t;
    const fs::path ruta = preparar(t, forma);
    const auto antes = pruebas::archivos_de_base(ruta);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READONLY, nombre_vfs_solo_lectura()), SQLITE_OK);
    EXPECT_EQ(consultar(db, "SELECT group_concat(x) FROM t"), "doblado,en el log");
    sqlite3_close(db);
    EXPECT_EQ(pruebas::archivos_de_base(ruta), antes);
    EXPECT_FALSE(base_protegida(ruta));
  }
  // A missing file is not made, with or without the create flag.
  pruebas::CarpetaTemporal t;
  for (int banderas : {SQLITE_OPEN_READONLY, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE}) {
    sqlite3* db = nullptr;
    EXPECT_NE(sqlite3_open_v2((t / "nada.db").c_str(), &db, banderas, nombre_vfs_solo_lectura()), SQLITE_OK);
    sqlite3_close(db);
  }
  EXPECT_TRUE(fs::is_empty(t.ruta()));
}

}  // namespace
}  // namespace nucleo
