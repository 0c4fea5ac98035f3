#include "caja/py/recordadas.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "caja/py/sentencias.h"
#include "pruebas/apoyo.h"
#include "pruebas/bases.h"

namespace caja::py {
namespace {

using nucleo::ConexionBd;

// How many times the kept statement really ran, on any connection.
std::atomic<int> g_lecturas{0};

ConexionBd abrir(const std::filesystem::path& ruta) {
  auto r = nucleo::abrir_conexion(ruta);
  EXPECT_TRUE(r.ok()) << r.error();
  ConexionBd s = std::move(r).valor();
  // Once per connection: defining it again would expire its statements.
  sqlite3* db = s.conexion.db();
  if (sqlite3_get_clientdata(db, "prueba.lecturas") == nullptr) {
    sqlite3_create_function_v2(
        db, "lecturas", 0, SQLITE_UTF8, nullptr,
        [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_int(c, ++g_lecturas); }, nullptr, nullptr,
        nullptr);
    sqlite3_set_clientdata(db, "prueba.lecturas", &g_lecturas, nullptr);
  }
  return s;
}

constexpr std::string_view kSql = "SELECT n, lecturas() AS l FROM t";

// The n the kept statement answers on `s`, or -1.
int64_t n_de(const ConexionBd& s) {
  auto filas = consultar_recordadas(s.conexion, kSql);
  EXPECT_TRUE(filas.ok()) << filas.error();
  if (!filas || filas->size() != 1) return -1;
  const int64_t* n = (*filas)[0].celda("n").si_entero();
  return n ? *n : -1;
}

void ejecutar(const ConexionBd& s, const std::string& sql) {
  auto r = s.conexion.ejecutar_lote(sql);
  ASSERT_TRUE(r.ok()) << r.error().texto;
}

class Recordadas : public ::testing::Test {
 protected:
  void SetUp() override {
    pruebas::ejecutar_en_base(ruta_, "PRAGMA journal_mode = WAL; CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (0)");
  }
  void TearDown() override { nucleo::vaciar_conexiones(ruta_); }
  pruebas::CarpetaTemporal dir_;
  std::filesystem::path ruta_ = dir_ / "pos.db";
};

// A poll right after a commit, on whatever connection, sees it: the commit
// may come from another connection of the pool held at the same time, from
// the polling connection itself, from a session on another thread, or from
// outside the process. After a commit the connections share one reading;
// after none, nothing runs.
TEST_F(Recordadas, LaConsultaSiguienteAUnCommitLoVeDesdeCualquierConexion) {
  ConexionBd a = abrir(ruta_), b = abrir(ruta_), c = abrir(ruta_);
  const auto poner = [](int64_t n) { return "UPDATE t SET n = " + std::to_string(n); };
  struct Caso {
    const char* quien;
    std::function<void(int64_t)> escribir;
  } casos[] = {
      {"otra conexión de la reserva", [&](int64_t n) { ejecutar(b, "BEGIN IMMEDIATE; " + poner(n) + "; COMMIT"); }},
      {"la misma conexión", [&](int64_t n) { ejecutar(a, poner(n)); }},
      {"una sesión en otro hilo",
       [&](int64_t n) {
         std::thread([&] {
           auto s = nucleo::abrir_conexion(ruta_);
           ASSERT_TRUE(s.ok());
           ASSERT_TRUE(nucleo::iniciar_escritura(*s).ok());
           ejecutar(*s, poner(n));
           ASSERT_TRUE(nucleo::cerrar_conexion(std::move(s).valor(), true).ok());
         }).join();
       }},
      {"fuera del proceso",
       [&](int64_t n) {
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open(ruta_.c_str(), &db), SQLITE_OK);
         EXPECT_EQ(sqlite3_exec(db, poner(n).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
         sqlite3_close(db);
       }},
  };
  int64_t n = 0;
  for (const Caso& caso : casos) {
    EXPECT_EQ(n_de(a), n) << caso.quien;
    const int antes = g_lecturas;
    EXPECT_EQ(n_de(b), n) << caso.quien;
    EXPECT_EQ(n_de(c), n) << caso.quien;
    EXPECT_EQ(g_lecturas - antes, 0) << caso.quien << ": read again after no commit";
    caso.escribir(++n);
    EXPECT_EQ(n_de(a), n) << caso.quien;
    EXPECT_EQ(n_de(c), n) << caso.quien;
    EXPECT_EQ(n_de(b), n) << caso.quien;
    EXPECT_EQ(g_lecturas - antes, 1) << caso.quien << ": one reading for the pool after the commit";
  }
  for (ConexionBd* s : {&a, &b, &c}) ASSERT_TRUE(nucleo::cerrar_conexion(std::move(*s), true).ok());
}

// Inside a transaction a connection reads what it has not committed, which
// no other connection may be answered with.
TEST_F(Recordadas, DentroDeUnaTransaccionSeLeeLoPropio) {
  ConexionBd a = abrir(ruta_), b = abrir(ruta_);
  EXPECT_EQ(n_de(a), 0);
  ejecutar(a, "BEGIN IMMEDIATE; UPDATE t SET n = 7");
  EXPECT_EQ(n_de(a), 7);
  EXPECT_EQ(n_de(b), 0);
  ejecutar(a, "ROLLBACK");
  EXPECT_EQ(n_de(a), 0);
  EXPECT_EQ(n_de(b), 0);
  for (ConexionBd* s : {&a, &b}) ASSERT_TRUE(nucleo::cerrar_conexion(std::move(*s), true).ok());
}

// Pollers on sessions of their own, as the server's, while a writer commits
// on others: no poll is answered with rows older than the last commit that
// ended before the poll began.
TEST_F(Recordadas, NingunaConsultaVeMenosQueElUltimoCommitAnteriorAElla) {
  std::atomic<int64_t> confirmado{0};
  std::atomic<bool> fin{false};
  std::atomic<int> viejas{0}, consultas{0};
  std::vector<std::thread> hilos;
  for (int h = 0; h < 4; ++h) {
    hilos.emplace_back([&] {
      while (!fin) {
        const int64_t minimo = confirmado;
        ConexionBd s = abrir(ruta_);
        if (n_de(s) < minimo) ++viejas;
        ++consultas;
        ASSERT_TRUE(nucleo::cerrar_conexion(std::move(s), true).ok());
      }
    });
  }
  for (int64_t n = 1; n <= 300; ++n) {
    auto s = nucleo::abrir_conexion(ruta_);
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(nucleo::iniciar_escritura(*s).ok());
    ejecutar(*s, "UPDATE t SET n = " + std::to_string(n));
    ASSERT_TRUE(nucleo::cerrar_conexion(std::move(s).valor(), true).ok());
    confirmado = n;
    if (n % 3 == 0) std::this_thread::yield();
  }
  fin = true;
  for (auto& t : hilos) t.join();
  EXPECT_EQ(viejas, 0) << "of " << consultas << " polls";
  EXPECT_GT(consultas, 0);
}

}  // namespace
}  // namespace caja::py
