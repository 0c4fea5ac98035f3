/*
 * Exercises the session layer against real SQLite files in temporary folders: single sessions
 * first, then the statement cache, the connection pools and the stamps of what a file has
 * committed. A test typically opens a session with abrir, runs SQL with ejecutar, ends it with
 * cerrar_conexion and judges the outcome through a session opened later. Sesion supplies a file
 * with an empty table t, and Reservas builds on it with a write-ahead log and a pool emptied at
 * the end. SQLite callbacks report into the globals g_trazas and g_ganchos, which must be cleared
 * before they are judged. Whether a pool lent the same connection again is told by a mark set on
 * the handle.
 */
#include "nucleo/conexion.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nucleo/sello_archivo.h"
#include "nucleo/solo_lectura.h"
#include "plataforma/memoria.h"
#include "pruebas/apoyo.h"
#include "pruebas/bases.h"

namespace nucleo {
namespace {

// Every statement text the connection runs, as SQLite's trace reports it.
std::vector<std::string> g_trazas;

void seguir(ConexionBd& s) {
  g_trazas.clear();
  sqlite3_trace_v2(
      s.conexion.db(), SQLITE_TRACE_STMT,
      [](unsigned, void*, void* p, void*) {
        // With SQLITE_TRACE_STMT the third argument is the statement about to run. Its text
        // belongs to the statement, so it is copied into the list, which outlives it.
        g_trazas.emplace_back(sqlite3_sql(static_cast<sqlite3_stmt*>(p)));
        return 0;
      },
      nullptr);
}

// EXPECT is used because gtest's ASSERT macros need a function returning void. The session can be
// moved but not copied, hence the move out of the result.
ConexionBd abrir(const std::filesystem::path& ruta) {
  auto r = abrir_conexion(ruta);
  EXPECT_TRUE(r.ok()) << r.error();
  return std::move(r).valor();
}

// A failed ASSERT here returns from this helper alone: the calling test is marked as failed but
// carries on with its next line.
void ejecutar(ConexionBd& s, const char* sql) {
  auto r = s.conexion.ejecutar_lote(sql);
  ASSERT_TRUE(r.ok()) << r.error().texto;
}

// Counts through a session of its own, so it sees what was committed and nothing that another
// session still has pending. The table name is joined into the text because SQL cannot bind an
// identifier as a parameter.
int64_t contar(const std::filesystem::path& ruta, const char* tabla) {
  ConexionBd s = abrir(ruta);
  int64_t n = -1;
  {
    // Stepped once, the statement rests on its row and still counts as running. The inner block
    // finalises it before the session ends; otherwise the connection would be closed instead of
    // going back to its pool.
    auto st = s.conexion.preparar(std::string("SELECT count(*) FROM ") + tabla);
    EXPECT_TRUE(st.ok());
    EXPECT_EQ(sqlite3_step(st->get()), SQLITE_ROW);
    n = sqlite3_column_int64(st->get(), 0);
  }
  EXPECT_TRUE(cerrar_conexion(std::move(s), true).ok());
  return n;
}

// gtest builds a new fixture for each test, so each one starts from its own folder with t empty.
class Sesion : public ::testing::Test {
 protected:
  void SetUp() override {
    ConexionBd s = abrir(ruta_);
    // Runs in autocommit: the table is stored at once, and cerrar_conexion has no transaction to
    // commit.
    ejecutar(s, "CREATE TABLE t (x INTEGER)");
    ASSERT_TRUE(cerrar_conexion(std::move(s), true).ok());
  }
  // Must stay declared before ruta_, whose initialiser reads it; members are initialised in order
  // of declaration.
  pruebas::CarpetaTemporal dir_;
  std::filesystem::path ruta_ = dir_ / "pos.db";
};

// A session that never called iniciar_escritura ends without sending anything, whether it reports
// success or failure.
TEST_F(Sesion, LeerNoMandaNiCommitNiRollback) {
  for (bool exito : {true, false}) {
    ConexionBd s = abrir(ruta_);
    seguir(s);
    ejecutar(s, "SELECT count(*) FROM t");
    ASSERT_TRUE(cerrar_conexion(std::move(s), exito).ok());
    // Comparing the whole list checks the number of statements too: a stray COMMIT would make it
    // two entries long.
    EXPECT_EQ(g_trazas, std::vector<std::string>{"SELECT count(*) FROM t"});
  }
}

TEST_F(Sesion, UnSoloBeginImmediatePorSesion) {
  ConexionBd s = abrir(ruta_);
  seguir(s);
  auto c1 = iniciar_escritura(s);
  ASSERT_TRUE(c1.ok());
  EXPECT_TRUE(s.en_escritura);
  ejecutar(s, "INSERT INTO t VALUES (1)");
  auto c2 = iniciar_escritura(s);
  ASSERT_TRUE(c2.ok());
  // The pointer handed out is the address of the session's own member, so it is compared before
  // the session is moved into cerrar_conexion.
  EXPECT_EQ(*c1, &s.conexion);
  EXPECT_EQ(*c2, &s.conexion);
  ASSERT_TRUE(cerrar_conexion(std::move(s), true).ok());
  // The busy timeout is read before the lock is asked for: a session may
  // have changed it, and the wait for the writers' turn counts against it.
  EXPECT_EQ(g_trazas, (std::vector<std::string>{"PRAGMA busy_timeout", "BEGIN IMMEDIATE", "INSERT INTO t VALUES (1)",
                                                "COMMIT"}));
}

// Rows written after iniciar_escritura share the fate of the session, while one written before it
// is already committed. With antes_de_begin and a failed exit, row 0 survives and rows 1 and 2 are
// rolled back, leaving 1; with a successful exit the count is 3.
TEST_F(Sesion, ElCierreGuardaODescarta) {
  struct Caso {
    bool antes_de_begin;  // one write in autocommit before the transaction
    bool exito;
    int64_t quedan;
  } casos[] = {{false, true, 2}, {false, false, 0}, {true, false, 1}, {true, true, 3}};
  for (const auto& c : casos) {
    {
      ConexionBd s = abrir(ruta_);
      // The rows a previous case committed are still in the file, so each case empties t in a
      // session of its own before counting anew.
      ejecutar(s, "DELETE FROM t");
      ASSERT_TRUE(cerrar_conexion(std::move(s), true).ok());
    }
    ConexionBd s = abrir(ruta_);
    seguir(s);
    if (c.antes_de_begin) ejecutar(s, "INSERT INTO t VALUES (0)");
    ASSERT_TRUE(iniciar_escritura(s).ok());
    ejecutar(s, "INSERT INTO t VALUES (1)");
    ejecutar(s, "INSERT INTO t VALUES (2)");
    ASSERT_TRUE(cerrar_conexion(std::move(s), c.exito).ok());
    EXPECT_EQ(g_trazas.back(), c.exito ? "COMMIT" : "ROLLBACK");
    EXPECT_EQ(contar(ruta_, "t"), c.quedan) << c.antes_de_begin << c.exito;
  }
}

// The session is dropped inside its write transaction without cerrar_conexion. Its destructor
// finds the connection unfit for the pool and closes it, and SQLite discards row 1; row 0 was
// stored in autocommit before the transaction, so the count is 1.
TEST_F(Sesion, DescartarSinCerrarNoGuardaLaTransaccion) {
  {
    ConexionBd s = abrir(ruta_);
    ejecutar(s, "INSERT INTO t VALUES (0)");
    ASSERT_TRUE(iniciar_escritura(s).ok());
    ejecutar(s, "INSERT INTO t VALUES (1)");
  }
  EXPECT_EQ(contar(ruta_, "t"), 1);
}

// While dueno holds the write lock, a second writer must wait out the 5000 ms timeout and then
// fail with SQLite's own text.
TEST_F(Sesion, OtroEscritorEsperaElTiempoYFalla) {
  ConexionBd dueno = abrir(ruta_);
  ASSERT_TRUE(iniciar_escritura(dueno).ok());
  ejecutar(dueno, "INSERT INTO t VALUES (1)");

  ConexionBd s = abrir(ruta_);
  auto inicio = std::chrono::steady_clock::now();
  auto r = iniciar_escritura(s);
  auto espera = std::chrono::steady_clock::now() - inicio;
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), ErrorNegocio::Interno("database is locked"));
  // The flag must stay false after the failure: it is what lets a later iniciar_escritura send
  // BEGIN IMMEDIATE again instead of taking the session for one already writing.
  EXPECT_FALSE(s.en_escritura);
  // The lower bound leaves 100 ms of slack for coarse timers. The upper one shows that waiting for
  // the turn and waiting for the lock share one timeout: two full waits would take about 10 s,
  // beyond the 8 s allowed.
  EXPECT_GE(espera, std::chrono::milliseconds(4900));
  EXPECT_LT(espera, std::chrono::milliseconds(8000));

  // Once the lock is free a later call tries again and succeeds.
  ASSERT_TRUE(cerrar_conexion(std::move(dueno), true).ok());
  ASSERT_TRUE(iniciar_escritura(s).ok());
  EXPECT_TRUE(s.en_escritura);
  EXPECT_TRUE(cerrar_conexion(std::move(s), false).ok());
}

// A deferred foreign key is checked at COMMIT, so the INSERT of 7, which has no parent row, passes
// and the COMMIT fails. SQLite leaves the transaction open in that case; closing the connection is
// what discards the row.
TEST_F(Sesion, UnCommitQueFallaSeInformaYCierraIgual) {
  ConexionBd s = abrir(ruta_);
  // Created before the transaction begins, so the tables outlast its failure and h can still be
  // counted at the end.
  ejecutar(s, "CREATE TABLE p (id INTEGER PRIMARY KEY); "
              "CREATE TABLE h (id_p INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED)");
  ASSERT_TRUE(iniciar_escritura(s).ok());
  ejecutar(s, "INSERT INTO h VALUES (7)");
  auto r = cerrar_conexion(std::move(s), true);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), ErrorNegocio::Interno("FOREIGN KEY constraint failed"));
  EXPECT_EQ(contar(ruta_, "h"), 0);
}

TEST(AbrirConexion, Configuracion) {
  pruebas::CarpetaTemporal dir;
  auto ruta = dir / "nueva.db";
  ASSERT_FALSE(std::filesystem::exists(ruta));
  ConexionBd s = abrir(ruta);
  EXPECT_TRUE(std::filesystem::exists(ruta));
  EXPECT_EQ(s.ruta, ruta);
  EXPECT_FALSE(s.en_escritura);
  // sqlite3_db_readonly gives 0 for a writable database, 1 for a read-only one and -1 for an
  // unknown name, so comparing with 0 rules out both other answers.
  EXPECT_EQ(sqlite3_db_readonly(s.conexion.db(), "main"), 0);
  // The values are written out rather than taken from kAjustesDeSesion, so changing that table by
  // mistake makes this test fail.
  struct Caso {
    const char* pragma;
    int64_t valor;
  } casos[] = {{"foreign_keys", 1}, {"busy_timeout", 5000}, {"synchronous", 2},
               {"recursive_triggers", 0}, {"trusted_schema", 1}};
  for (const auto& c : casos) {
    auto st = s.conexion.preparar(std::string("PRAGMA ") + c.pragma);
    ASSERT_TRUE(st.ok());
    ASSERT_EQ(sqlite3_step(st->get()), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int64(st->get(), 0), c.valor) << c.pragma;
  }
  // Foreign keys hold in every session.
  ejecutar(s, "CREATE TABLE p (id INTEGER PRIMARY KEY); CREATE TABLE h (id_p INTEGER REFERENCES p(id))");
  // p is empty and this key is not deferred, so the INSERT itself fails, with no COMMIT needed.
  auto r = s.conexion.ejecutar_lote("INSERT INTO h VALUES (1)");
  ASSERT_FALSE(r.ok());
  // The error carries SQLite's extended code, 787 (19 + 3 * 256), not the plain SQLITE_CONSTRAINT,
  // 19. Code that compares codigo with a primary code has to mask it first.
  EXPECT_EQ(r.error().codigo, SQLITE_CONSTRAINT_FOREIGNKEY);
  EXPECT_EQ(r.error().texto, "FOREIGN KEY constraint failed");
  EXPECT_TRUE(cerrar_conexion(std::move(s), true).ok());
}

TEST(AbrirConexion, NombresUri) {
  pruebas::CarpetaTemporal dir;
  auto ruta = dir / "pos.db";
  ConexionBd s = abrir(ruta);
  ejecutar(s, "CREATE TABLE t (x)");
  ASSERT_TRUE(cerrar_conexion(std::move(s), true).ok());
  ConexionBd ro = abrir("file:" + ruta.string() + "?mode=ro");
  auto r = ro.conexion.ejecutar_lote("INSERT INTO t VALUES (1)");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().texto, "attempt to write a readonly database");
}

TEST(AbrirConexion, Rechazos) {
  pruebas::CarpetaTemporal dir;
  struct Caso {
    // A std::string rather than a C string, because one of the names holds a zero byte, built with
    // an explicit length of 2; a C interface would cut that name short at "a". The other two are a
    // file in a folder that does not exist, which SQLite does not create, and a name whose bytes
    // are not valid UTF-8.
    std::string ruta;
    const char* texto;  // nullptr: only the kind is checked
  } casos[] = {
      {(dir / "falta" / "pos.db").string(), "unable to open database file"},
      {(dir / "a").string() + std::string("\0b", 2), nullptr},
      {(dir / "\xff\xfe.db").string(), nullptr},
  };
  for (const auto& c : casos) {
    auto r = abrir_conexion(std::filesystem::path(c.ruta));
    ASSERT_FALSE(r.ok()) << c.ruta;
    EXPECT_EQ(r.error().clase, ErrorNegocio::Clase::Interno);
    if (c.texto) {
      EXPECT_EQ(r.error().mensaje, c.texto);
    }
  }
  // The name must be refused before SQLite is asked to open it, since opening would create the
  // file.
  EXPECT_FALSE(std::filesystem::exists(dir / "\xff\xfe.db"));
}

// What follows the first statement may be blanks, comments or lone semicolons, and SQLite lets an
// unclosed block comment run to the end of the text. A text with no statement at all is refused,
// as is one with a second statement.
TEST(Conexion, SentenciasDeUnaSolaOrden) {
  pruebas::CarpetaTemporal dir;
  ConexionBd s = abrir(dir / "pos.db");
  ejecutar(s, "CREATE TABLE t (x)");
  struct Caso {
    const char* sql;
    bool acepta;
  } casos[] = {
      {"SELECT 1", true},
      {"SELECT 1;", true},
      {"SELECT 1; ;  -- fin\n /* nota */ ", true},
      {"SELECT 1 /* sin cerrar", true},
      {"UPDATE t SET x = 1; DELETE FROM t", false},
      {"SELECT 1; SELECT 2", false},
      {"SELECT 1; -- nota\nSELECT 2", false},
      {"", false},
      {"  -- nada\n", false},
  };
  for (const auto& c : casos) {
    // Both ways of preparing must apply the same rule. The statement from preparar_cacheada is a
    // temporary, so it is back in the cache by the end of its line.
    EXPECT_EQ(s.conexion.preparar(c.sql).ok(), c.acepta) << c.sql;
    EXPECT_EQ(s.conexion.preparar_cacheada(c.sql).ok(), c.acepta) << c.sql;
  }
  auto r = s.conexion.preparar("SELECT 1; SELECT 2");
  EXPECT_EQ(r.error().codigo, SQLITE_MISUSE);
  auto mal = s.conexion.preparar("SELEC 1");
  ASSERT_FALSE(mal.ok());
  EXPECT_EQ(mal.error().texto, "near \"SELEC\": syntax error");
}

// Follows the cache count through lending, returning and eviction. A lent statement is out of the
// cache and not counted until its holder goes, which is why the checks sit both inside and after
// the blocks.
TEST(Conexion, CacheDeSentencias) {
  pruebas::CarpetaTemporal dir;
  ConexionBd s = abrir(dir / "pos.db");
  sqlite3_stmt* primera = nullptr;
  {
    auto a = s.conexion.preparar_cacheada("SELECT ?1");
    ASSERT_TRUE(a.ok());
    // Kept only to compare addresses later. The 7 bound to this statement must not show when it is
    // lent again, where the parameter has to read as NULL.
    primera = a->get();
    sqlite3_bind_int(primera, 1, 7);
    ASSERT_EQ(sqlite3_step(primera), SQLITE_ROW);
    EXPECT_EQ(s.conexion.en_cache(), 0u);
  }
  EXPECT_EQ(s.conexion.en_cache(), 1u);
  {
    // The same text gets the same statement back, reset and unbound.
    auto a = s.conexion.preparar_cacheada("SELECT ?1");
    EXPECT_EQ(a->get(), primera);
    ASSERT_EQ(sqlite3_step(a->get()), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_type(a->get(), 0), SQLITE_NULL);
    // Lent twice at once: the second is a statement of its own.
    auto b = s.conexion.preparar_cacheada("SELECT ?1");
    EXPECT_NE(b->get(), primera);
  }
  // Two statements with the same text came back, and the cache keeps one of them per text.
  EXPECT_EQ(s.conexion.en_cache(), 1u);
  // Prepares 68 texts, SELECT 0 to SELECT 67. With SELECT ?1 that makes 69 for 64 places, so the
  // five oldest go: SELECT ?1 and SELECT 0 to SELECT 3.
  for (std::size_t i = 0; i < Conexion::kCapacidadCache + 4; ++i) {
    ASSERT_TRUE(s.conexion.preparar_cacheada("SELECT " + std::to_string(i)).ok());
  }
  EXPECT_EQ(s.conexion.en_cache(), Conexion::kCapacidadCache);
  // The least recently used went first: the oldest texts are prepared anew.
  {
    auto ultimo = s.conexion.preparar_cacheada("SELECT 19");
    // SELECT 19 was still held, so lending it leaves 63.
    EXPECT_EQ(s.conexion.en_cache(), Conexion::kCapacidadCache - 1);
  }
  {
    auto viejo = s.conexion.preparar_cacheada("SELECT 0");
    // SELECT 0 had been dropped, so a new statement is prepared and the 64 held ones stay where
    // they are. Had it been in the cache, the count would read 63.
    EXPECT_EQ(s.conexion.en_cache(), Conexion::kCapacidadCache);
  }
  EXPECT_TRUE(cerrar_conexion(std::move(s), true).ok());
}

// Four threads open, write and commit 25 sessions each on one file. Any writer that failed to get
// the lock within its timeout, or any lost commit, would leave fewer than 100 rows.
TEST(Conexion, SesionesEnHilosDistintos) {
  pruebas::CarpetaTemporal dir;
  auto ruta = dir / "pos.db";
  {
    ConexionBd s = abrir(ruta);
    // The journal mode is stored in the file itself, so setting it once serves the connections the
    // threads open later.
    ejecutar(s, "PRAGMA journal_mode = WAL; CREATE TABLE t (x INTEGER)");
    ASSERT_TRUE(cerrar_conexion(std::move(s), true).ok());
  }
  std::vector<std::thread> hilos;
  for (int h = 0; h < 4; ++h) {
    hilos.emplace_back([&ruta, h] {
      for (int i = 0; i < 25; ++i) {
        auto s = abrir_conexion(ruta);
        ASSERT_TRUE(s.ok());
        ASSERT_TRUE(iniciar_escritura(*s).ok());
        std::string sql = "INSERT INTO t VALUES (" + std::to_string(h * 100 + i) + ")";
        ASSERT_TRUE(s->conexion.ejecutar_lote(sql).ok());
        ASSERT_TRUE(cerrar_conexion(std::move(s).valor(), true).ok());
      }
    });
  }
  for (auto& t : hilos) t.join();
  EXPECT_EQ(contar(ruta, "t"), 100);
}

// --- The pools ---------------------------------------------------------------

// A mark that stays with one connection: a connection that does not carry
// it was opened after the mark was set (a freed handle's address may come
// back, the mark does not).
char g_marca_prueba;
// The data is tied to the handle and goes when the connection is closed. Its value is just an
// address that is not null, and no destructor is passed because it points to a static variable.
void marcar(sqlite3* db) { sqlite3_set_clientdata(db, "prueba.marca", &g_marca_prueba, nullptr); }
bool marcada(sqlite3* db) { return sqlite3_get_clientdata(db, "prueba.marca") != nullptr; }

// Returns -1 when the text cannot be prepared, so no null statement is stepped. The statement is
// finalised on return, which leaves nothing running that would make the connection unfit for its
// pool.
int64_t entero(ConexionBd& s, const std::string& sql) {
  auto st = s.conexion.preparar(sql);
  EXPECT_TRUE(st.ok()) << sql;
  if (!st.ok()) return -1;
  EXPECT_EQ(sqlite3_step(st->get()), SQLITE_ROW) << sql;
  return sqlite3_column_int64(st->get(), 0);
}

// A session on a thread of its own: what `f` gives.
template <class F>
auto en_otro_hilo(F&& f) {
  // Needs a result type that can be built empty and then assigned. The thread is joined at once,
  // so the references it captures stay valid and r is complete before it is read.
  decltype(f()) r{};
  std::thread([&] { r = f(); }).join();
  return r;
}

// Uses the write-ahead log, which lets sessions read while another one writes. TearDown runs
// before the fixture's members are destroyed, so the idle connections are closed while the folder
// object still exists.
class Reservas : public Sesion {
 protected:
  void SetUp() override {
    // Must come first: it creates the file and the table t that the rest relies on.
    Sesion::SetUp();
    ConexionBd s = abrir(ruta_);
    ejecutar(s, "PRAGMA journal_mode = WAL");
    ASSERT_TRUE(cerrar_conexion(std::move(s), true).ok());
  }
  void TearDown() override { vaciar_conexiones(ruta_); }
};

int g_ganchos = 0;

// Everything a session may change on its connection, changed.
void desordenar(ConexionBd& s) {
  sqlite3* db = s.conexion.db();
  // The comma operator counts the call and then returns the value that lets work go on. A progress
  // handler that returned nonzero would interrupt the statement, and an authorizer that returned
  // anything but SQLITE_OK would refuse or alter it.
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, [](unsigned, void*, void*, void*) { return ++g_ganchos, 0; }, nullptr);
  sqlite3_progress_handler(db, 1, [](void*) { return ++g_ganchos, 0; }, nullptr);
  sqlite3_set_authorizer(
      db, [](void*, int, const char*, const char*, const char*, const char*) { return ++g_ganchos, SQLITE_OK; },
      nullptr);
  sqlite3_update_hook(db, [](void*, int, const char*, const char*, sqlite3_int64) { ++g_ganchos; }, nullptr);
  // Each setting takes a value other than the session's own (0 for 1, 0 for 5000, 0 for 2, 1 for
  // 0, 0 for 1), so one that is not restored shows up in the next session.
  ejecutar(s, "PRAGMA foreign_keys = OFF; PRAGMA busy_timeout = 0; PRAGMA synchronous = 0; "
              "PRAGMA recursive_triggers = 1; PRAGMA trusted_schema = 0");
}

// For each way a session can end cleanly, the next one, on another thread, must get the same
// marked connection with its settings restored, its hooks gone and the SQL functions still
// registered.
TEST_F(Reservas, LaSesionTerminadaDejaSuConexionALaSiguienteComoNueva) {
  struct Caso {
    const char* como;
    bool escribe;
    bool exito;
    bool cierra;  // false: dropped without cerrar_conexion, after reading only
    // Rows the next session should find in t: 1 after a commit, 0 otherwise.
    int64_t filas;
    bool instantanea = false;  // read inside a BEGIN of its own, left open
  } casos[] = {
      {"leyó", false, true, true, 0},
      {"leyó y falló", false, false, true, 0},
      {"confirmó", true, true, true, 1},
      {"descartó", true, false, true, 0},
      {"se soltó sin cerrar", false, true, false, 0},
      {"leyó en una transacción propia", false, true, true, 0, true},
      {"leyó en una transacción propia y se soltó", false, true, false, 0, true},
  };
  for (const Caso& c : casos) {
    ASSERT_EQ(contar(ruta_, "t"), 0) << c.como;
    {
      ConexionBd s = abrir(ruta_);
      marcar(s.conexion.db());
      desordenar(s);
      // Opens a transaction behind the session's back, so en_escritura stays false and
      // cerrar_conexion sends nothing to end it. As it has only read, the connection is still
      // expected back in the pool, unlike one with a write pending.
      if (c.instantanea) ejecutar(s, "BEGIN; SELECT count(*) FROM t");
      if (c.escribe) {
        ASSERT_TRUE(iniciar_escritura(s).ok());
        ejecutar(s, "INSERT INTO t VALUES (1)");
      }
      if (c.cierra) {
        ASSERT_TRUE(cerrar_conexion(std::move(s), c.exito).ok()) << c.como;
      }
    }
    // The session above made its own hooks count. From here on any increase means that a hook
    // outlived its session.
    g_ganchos = 0;
    const auto vista = en_otro_hilo([&] {
      ConexionBd s = abrir(ruta_);
      std::vector<int64_t> v{marcada(s.conexion.db()), entero(s, "SELECT count(*) FROM t"),
                             entero(s, "PRAGMA foreign_keys"), entero(s, "PRAGMA busy_timeout"),
                             entero(s, "PRAGMA synchronous"), entero(s, "PRAGMA recursive_triggers"),
                             entero(s, "PRAGMA trusted_schema"), entero(s, "SELECT monto_linea(1000, 'unidad', 2500)"),
                             entero(s, "SELECT costo_unitario(7, 3, 'kg') IS NOT NULL")};
      // Being able to begin a write shows that no earlier transaction is still open on the reused
      // connection. The DELETE then leaves t empty for the next case.
      EXPECT_TRUE(iniciar_escritura(s).ok());
      ejecutar(s, "DELETE FROM t");
      EXPECT_TRUE(cerrar_conexion(std::move(s), true).ok());
      return v;
    });
    EXPECT_EQ(vista, (std::vector<int64_t>{1, c.filas, 1, 5000, 2, 0, 1, 2500, 1})) << c.como;
    EXPECT_EQ(g_ganchos, 0) << c.como << ": un gancho de la sesión anterior siguió puesto";
  }
}

// The session is dropped with a cached statement, and three later sessions on other threads must
// be lent that very statement. It returns to the cache before the session goes, since locals are
// destroyed in reverse order.
TEST_F(Reservas, LasSentenciasGuardadasSirvenALasSesionesSiguientes) {
  sqlite3_stmt* guardada = nullptr;
  {
    ConexionBd s = abrir(ruta_);
    auto st = s.conexion.preparar_cacheada("SELECT count(*) FROM t");
    ASSERT_TRUE(st.ok());
    ASSERT_EQ(sqlite3_step(st->get()), SQLITE_ROW);
    guardada = st->get();
  }
  for (int i = 0; i < 3; ++i) {
    const auto r = en_otro_hilo([&] {
      ConexionBd s = abrir(ruta_);
      auto st = s.conexion.preparar_cacheada("SELECT count(*) FROM t");
      EXPECT_TRUE(st.ok());
      // Returning -1 tells a different statement apart from the reprepare count, which cannot be
      // negative.
      if (!st.ok() || st->get() != guardada) return -1;
      EXPECT_EQ(sqlite3_step(st->get()), SQLITE_ROW);
      // Lending the connection again did not make SQLite throw its
      // statements away.
      return sqlite3_stmt_status(st->get(), SQLITE_STMTSTATUS_REPREPARE, 0);
    });
    // The counter is read without resetting it, so a recompilation in one round would still show
    // in the rounds after it.
    EXPECT_EQ(r, 0) << i;
  }
}

// Each case leaves the connection in a state a later session must not meet, so it has to be
// closed: the pool ends up empty and the next session gets an unmarked connection.
TEST_F(Reservas, LaConexionEnDudaSeCierra) {
  pruebas::CarpetaTemporal otra;
  // 4096 bytes without SQLite's header, so attaching the file fails. The temporary stream is
  // closed at the end of this line, which puts the content on disk before it is used.
  std::ofstream(otra / "basura.db") << std::string(4096, 'x');
  struct Caso {
    const char* como;
    std::function<void(ConexionBd&)> dejar;
    // False drops the session by destruction instead of calling cerrar_conexion.
    bool cerrar;
    bool exito;
  } casos[] = {
      {"a medio escribir", [&](ConexionBd& s) {
         ASSERT_TRUE(iniciar_escritura(s).ok());
         ejecutar(s, "INSERT INTO t VALUES (1)");
       }, false, true},
      {"con un COMMIT que falló", [&](ConexionBd& s) {
         ejecutar(s, "CREATE TABLE IF NOT EXISTS p (id INTEGER PRIMARY KEY); CREATE TABLE IF NOT EXISTS h "
                     "(id_p INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED)");
         ASSERT_TRUE(iniciar_escritura(s).ok());
         ejecutar(s, "INSERT INTO h VALUES (7)");
       }, true, true},
      {"con una escritura abierta a mano", [&](ConexionBd& s) { ejecutar(s, "BEGIN; INSERT INTO t VALUES (1)"); },
       true, true},
      {"con otra base adjunta", [&](ConexionBd& s) {
         ejecutar(s, ("ATTACH DATABASE '" + (otra / "x.db").string() + "' AS x").c_str());
       }, true, true},
      {"tras leer un archivo que no es una base", [&](ConexionBd& s) {
         auto r = s.conexion.ejecutar_lote("ATTACH DATABASE '" + (otra / "basura.db").string() + "' AS b");
         ASSERT_FALSE(r.ok());
         EXPECT_EQ(r.error().texto, "file is not a database");
       }, true, true},
  };
  for (const Caso& c : casos) {
    {
      ConexionBd s = abrir(ruta_);
      marcar(s.conexion.db());
      c.dejar(s);
      // The result is ignored on purpose: in the case with the unmet foreign key, the COMMIT is
      // meant to fail.
      if (c.cerrar) (void)cerrar_conexion(std::move(s), c.exito);
    }
    EXPECT_EQ(conexiones_ociosas(ruta_), 0u) << c.como;
    ConexionBd s = abrir(ruta_);
    EXPECT_FALSE(marcada(s.conexion.db())) << c.como;
    // None of the cases may leave a row in t. The write begun by hand was never noted in
    // en_escritura, so even a successful exit sends no COMMIT, and its row goes with the
    // connection.
    EXPECT_EQ(entero(s, "SELECT count(*) FROM t"), 0) << c.como;
    // Leaves one idle connection, which the next case borrows and marks. That is why an empty pool
    // afterwards means that this connection was closed.
    ASSERT_TRUE(cerrar_conexion(std::move(s), true).ok());
  }

  // A statement still running when the session ends.
  {
    ConexionBd s = abrir(ruta_);
    marcar(s.conexion.db());
    // Two rows, so after one step the statement is still in the middle of its run when the session
    // ends.
    auto st = s.conexion.preparar("SELECT 1 UNION ALL SELECT 2");
    ASSERT_EQ(sqlite3_step(st->get()), SQLITE_ROW);
    ASSERT_TRUE(cerrar_conexion(std::move(s), true).ok());
  }
  ConexionBd s = abrir(ruta_);
  EXPECT_FALSE(marcada(s.conexion.db()));
  ASSERT_TRUE(cerrar_conexion(std::move(s), true).ok());
}

// Two connections are out at once, so they are distinct: one goes back idle and the other stays
// lent. Emptying the pool closes the first now and the second when it returns.
TEST_F(Reservas, VaciarCierraLasOciosasYLasPrestadasAlVolver) {
  ConexionBd prestada = abrir(ruta_);
  marcar(prestada.conexion.db());
  {
    ConexionBd ociosa = abrir(ruta_);
    marcar(ociosa.conexion.db());
    ASSERT_TRUE(cerrar_conexion(std::move(ociosa), true).ok());
  }
  ASSERT_EQ(conexiones_ociosas(ruta_), 1u);

  // Another spelling of the same file names it too.
  vaciar_conexiones(ruta_.parent_path() / "." / ruta_.filename());
  EXPECT_EQ(conexiones_ociosas(ruta_), 0u);
  ASSERT_TRUE(cerrar_conexion(std::move(prestada), true).ok());
  EXPECT_EQ(conexiones_ociosas(ruta_), 0u);

  // A new file put in the old one's place is what the next session reads.
  pruebas::CarpetaTemporal otra;
  pruebas::ejecutar_en_base(otra / "nueva.db", "CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (41), (42)");
  // Moving the new file in comes after both old connections are closed, so none is left that could
  // read the old content.
  std::filesystem::rename(otra / "nueva.db", ruta_);
  ConexionBd s = abrir(ruta_);
  EXPECT_FALSE(marcada(s.conexion.db()));
  // The two rows, 41 and 42, come from the new file; the old one had none.
  EXPECT_EQ(entero(s, "SELECT count(*) FROM t"), 2);
  ASSERT_TRUE(cerrar_conexion(std::move(s), true).ok());
}

// Here the file is replaced without calling vaciar_conexiones, so the pool itself must notice the
// change when it is about to lend the idle connection.
TEST_F(Reservas, UnArchivoCambiadoBajoUnaOciosaNoSeLeePorElla) {
  {
    ConexionBd s = abrir(ruta_);
    marcar(s.conexion.db());
    ASSERT_TRUE(cerrar_conexion(std::move(s), true).ok());
  }
  ASSERT_EQ(conexiones_ociosas(ruta_), 1u);
  // Behind the pool's back: the file goes, another comes whose last row
  // lives only in its -wal.
  for (const char* fin : {"", "-wal", "-shm"}) std::filesystem::remove(ruta_.string() + fin);
  pruebas::CarpetaTemporal otra;
  pruebas::base_con_log_pendiente(otra / "pos.db", "CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1)",
                                  "INSERT INTO t VALUES (2)");
  for (const char* fin : {"", "-wal", "-shm"})
    std::filesystem::rename(otra.ruta().string() + "/pos.db" + fin, ruta_.string() + fin);

  ConexionBd s = abrir(ruta_);
  EXPECT_FALSE(marcada(s.conexion.db()));
  // One row from the main file and one from its log. A count of 0 would mean the old file was
  // read, and 1 that the log was not.
  EXPECT_EQ(entero(s, "SELECT count(*) FROM t"), 2);
  ASSERT_TRUE(cerrar_conexion(std::move(s), true).ok());
  // The stale connection was closed rather than put back, so just the new one is idle.
  EXPECT_EQ(conexiones_ociosas(ruta_), 1u);
}

TEST_F(Reservas, TrasElReposoLosArchivosQuedanComoSinConexiones) {
  {
    ConexionBd s = abrir(ruta_);
    ASSERT_TRUE(iniciar_escritura(s).ok());
    ejecutar(s, "INSERT INTO t VALUES (1)");
    ASSERT_TRUE(cerrar_conexion(std::move(s), true).ok());
    // The pool's watching connection goes with the rest.
    ConexionBd mira = abrir(ruta_);
    ASSERT_TRUE(sello_del_archivo(mira.conexion).has_value());
    ASSERT_TRUE(cerrar_conexion(std::move(mira), true).ok());
  }
  EXPECT_TRUE(std::filesystem::exists(ruta_.string() + "-wal"));
  // Read before the wait is shortened, so a return of memory that happens right after is not
  // missed.
  const std::uint64_t devueltas = plataforma::memoria::devoluciones();
  fijar_reposo_conexiones(std::chrono::milliseconds(50));
  // The pool lets its connections go first, and closes them after.
  for (int i = 0; i < 500 && std::filesystem::exists(ruta_.string() + "-wal"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The wait is a setting of the whole process, so it is put back to its 30 s for the tests that
  // follow. The loop above gives up after about 5 s (500 waits of 10 ms).
  fijar_reposo_conexiones(kReposoConexiones);
  EXPECT_EQ(conexiones_ociosas(ruta_), 0u);
  EXPECT_FALSE(std::filesystem::exists(ruta_.string() + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(ruta_.string() + "-shm"));
  // The committed row outlives the log because closing the last connection folds the log into the
  // main file.
  EXPECT_EQ(contar(ruta_, "t"), 1);
  // And the memory the process no longer uses goes back, after the closing.
  for (int i = 0; i < 500 && plataforma::memoria::devoluciones() == devueltas; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GT(plataforma::memoria::devoluciones(), devueltas);
}

// The first name is opened while the file is still writable and protected halfway; the second, a
// read-only URI, runs afterwards on the same protected file. In both rounds the write fails and
// the connection is not kept.
TEST(Reserva, UnaBaseProtegidaNoSeGuarda) {
  pruebas::CarpetaTemporal dir;
  auto ruta = dir / "pos.db";
  pruebas::ejecutar_en_base(ruta, "CREATE TABLE t (x)");
  for (const auto& nombre : {ruta.string(), "file:" + ruta.string() + "?mode=ro"}) {
    ConexionBd s = abrir(nombre);
    if (nombre == ruta.string()) {
      // Opened before the file is refused: the refusal empties its pool.
      marcar(s.conexion.db());
      ASSERT_TRUE(cerrar_conexion(std::move(s), true).ok());
      ASSERT_EQ(conexiones_ociosas(ruta), 1u);
      proteger_base(ruta);
      EXPECT_EQ(conexiones_ociosas(ruta), 0u);
      s = abrir(nombre);
      EXPECT_FALSE(marcada(s.conexion.db()));
    }
    EXPECT_FALSE(s.conexion.ejecutar_lote("INSERT INTO t VALUES (1)").ok()) << nombre;
    ASSERT_TRUE(cerrar_conexion(std::move(s), true).ok());
    // Counted by the plain path, which also covers the pool of the URI name, since pools are
    // matched by the file itself as well as by spelling.
    EXPECT_EQ(conexiones_ociosas(ruta), 0u) << nombre;
  }
}


TEST_F(Reservas, LosEscritoresTomanElCerrojoEnElOrdenEnQueLoPiden) {
  // SQLite's own wait polls less often the longer a writer has waited, so
  // left to it the newest writer would usually get the lock first.
  ConexionBd dueno = abrir(ruta_);
  ASSERT_TRUE(iniciar_escritura(dueno).ok());
  std::mutex m;
  std::vector<int> orden;
  std::vector<std::thread> hilos;
  for (int i = 0; i < 3; ++i) {
    hilos.emplace_back([&, i] {
      ConexionBd s = abrir(ruta_);
      ASSERT_TRUE(iniciar_escritura(s).ok());
      {
        // Noted while the write lock is held, so the list shows the order in which the lock was
        // granted. The mutex keeps the vector itself free of concurrent access.
        std::lock_guard l(m);
        orden.push_back(i);
      }
      ejecutar(s, "INSERT INTO t VALUES (1)");
      EXPECT_TRUE(cerrar_conexion(std::move(s), true).ok());
    });
    // Spaces the requests so their order is known: about 0, 400 and 800 ms. The owner lets go near
    // 1200 ms, far within each writer's 5000 ms timeout.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  ASSERT_TRUE(cerrar_conexion(std::move(dueno), true).ok());
  for (auto& h : hilos) h.join();
  EXPECT_EQ(orden, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(contar(ruta_, "t"), 3);
}

TEST_F(Reservas, ElTurnoDuraLoQueLaTransaccionYSuEsperaLoQueElTiempoDeEspera) {
  // A session that ends without closing gives its turn back: the next
  // writer does not wait out its timeout.
  {
    // Dropped at the end of the block while still writing, without cerrar_conexion.
    ConexionBd s = abrir(ruta_);
    ASSERT_TRUE(iniciar_escritura(s).ok());
  }
  ConexionBd dueno = abrir(ruta_);
  const auto inicio = std::chrono::steady_clock::now();
  ASSERT_TRUE(iniciar_escritura(dueno).ok());
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(2500));  // a lost turn costs 5 s
  // Behind a writer that keeps the lock, the wait for the turn and then for
  // the lock ends within the session's own timeout, which stays as it was.
  auto espera = std::async(std::launch::async, [&] {
    ConexionBd s = abrir(ruta_);
    ejecutar(s, "PRAGMA busy_timeout = 300");
    auto r = iniciar_escritura(s);
    int64_t queda = -1;
    {
      // Must read 300 even after the failure: whatever share of the timeout the wait for the turn
      // used up, the session's own setting is not left altered. The block finalises the statement
      // before the connection is closed.
      auto st = s.conexion.preparar("PRAGMA busy_timeout");
      if (st.ok() && sqlite3_step(st->get()) == SQLITE_ROW) queda = sqlite3_column_int64(st->get(), 0);
    }
    s.conexion.descartar();
    return std::make_pair(r.ok() ? std::string("ok") : nucleo::mostrar_error_negocio(r.error()), queda);
  });
  ASSERT_EQ(espera.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(espera.get(), std::make_pair(nucleo::mostrar_error_negocio(ErrorNegocio::Interno("database is locked")),
                                         int64_t{300}));
  ASSERT_TRUE(cerrar_conexion(std::move(dueno), true).ok());
  ConexionBd s = abrir(ruta_);
  EXPECT_TRUE(iniciar_escritura(s).ok());
  EXPECT_TRUE(cerrar_conexion(std::move(s), false).ok());
}


// --- What a file has committed -----------------------------------------------

SelloArchivo sello(const ConexionBd& s) {
  // Falls back to an empty stamp when there is none, so the failure is recorded without reading an
  // empty optional.
  auto v = sello_del_archivo(s.conexion);
  EXPECT_TRUE(v.has_value());
  return v.value_or(SelloArchivo{});
}

// Every commit to the file moves the stamp of all the pool's connections
// alike, whoever committed it; reading does not.
TEST_F(Reservas, ElSelloDelArchivoSeMueveConCadaCommitDeQuienSea) {
  // Both sessions stay open through all the cases, so a commit made by one must be seen by the
  // other without reopening.
  ConexionBd mira = abrir(ruta_);
  ConexionBd otra = abrir(ruta_);
  // Uses a plain SQLite connection that the pool knows nothing of, playing the part of another
  // program: the pool can notice its commits only through the file.
  const auto de_afuera = [&](const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(ruta_.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  };
  struct Caso {
    const char* que;
    std::function<void()> hacer;
    bool mueve;
  } casos[] = {
      {"nada", [] {}, false},
      {"lecturas de las dos",
       [&] {
         entero(mira, "SELECT count(*) FROM t");
         entero(otra, "SELECT count(*) FROM t");
       },
       false},
      {"un commit de otra conexión de la reserva", [&] { ejecutar(otra, "BEGIN IMMEDIATE; INSERT INTO t VALUES (1); COMMIT"); },
       true},
      {"una escritura suelta de la misma conexión", [&] { ejecutar(mira, "INSERT INTO t VALUES (2)"); }, true},
      {"un commit de fuera del proceso", [&] { de_afuera("INSERT INTO t VALUES (3)"); }, true},
      {"un cambio de esquema de fuera", [&] { de_afuera("CREATE TABLE u (y)"); }, true},
  };
  for (const Caso& c : casos) {
    const SelloArchivo antes = sello(mira);
    c.hacer();
    const SelloArchivo despues = sello(mira);
    // Asked of the other connection after mira, with no commit in between, so equality shows that
    // the stamp belongs to the file and not to one connection.
    EXPECT_EQ(sello(otra), despues) << c.que;
    if (c.mueve) {
      EXPECT_GT(despues.version, antes.version) << c.que;
      // The check is not symmetric: a stamp taken before the commit does not hold for the state
      // after it, while the later stamp is accepted against the earlier one.
      EXPECT_FALSE(vale_para(antes, despues)) << c.que;
      EXPECT_TRUE(vale_para(despues, antes)) << c.que;
    } else {
      EXPECT_EQ(despues, antes) << c.que;
    }
  }

  // No stamp for what a connection reads inside its own transaction, nor on
  // a connection of no pool.
  ejecutar(mira, "BEGIN IMMEDIATE; INSERT INTO t VALUES (4)");
  EXPECT_FALSE(sello_del_archivo(mira.conexion).has_value());
  // Ends the hand-opened transaction so that mira can be given a stamp again further down.
  ejecutar(mira, "ROLLBACK");
  sqlite3* suelta = nullptr;
  ASSERT_EQ(sqlite3_open(ruta_.c_str(), &suelta), SQLITE_OK);
  // The temporary Conexion takes over the handle and closes it at the end of this statement, so no
  // sqlite3_close is needed.
  EXPECT_FALSE(sello_del_archivo(Conexion(suelta)).has_value());

  // Emptying the pool (the file is about to be replaced) leaves no stamp
  // that vouches for the new file, and none for a connection lent before.
  const SelloArchivo viejo = sello(mira);
  // Leaves otra idle and mira lent when the pool is emptied, so both kinds of connection meet the
  // call.
  ASSERT_TRUE(cerrar_conexion(std::move(otra), true).ok());
  vaciar_conexiones(ruta_);
  EXPECT_FALSE(sello_del_archivo(mira.conexion).has_value());
  ConexionBd nueva = abrir(ruta_);
  const SelloArchivo nuevo = sello(nueva);
  // Neither direction holds now, whereas between two commits of the same file the later stamp was
  // accepted. Stamps from before and after the emptying cannot be compared by version alone.
  EXPECT_FALSE(vale_para(viejo, nuevo));
  EXPECT_FALSE(vale_para(nuevo, viejo));
  ASSERT_TRUE(cerrar_conexion(std::move(nueva), true).ok());
  ASSERT_TRUE(cerrar_conexion(std::move(mira), true).ok());
}

}  // namespace
}  // namespace nucleo
