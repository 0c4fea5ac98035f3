#include "nucleo/lote.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "nucleo/error_sqlite.h"
#include "nucleo/notas_del_hilo.h"
#include "nucleo/respuesta_error.h"
#include "pruebas/apoyo.h"

namespace nucleo {
namespace {

using puro::falla;
using puro::Nada;

// What one write does: an insert that commits, an insert and then its own
// failure, an insert whose deferred foreign key fails only at COMMIT, or an
// insert whose first run loses the whole transaction (as a disk error
// makes SQLite roll it back) and whose later runs commit, or an insert and
// then a throw (of an exception, or of something else).
enum class Tipo { Bien, Falla, FallaAlConfirmar, PierdeLaTransaccion, Lanza, LanzaOtraCosa };

struct Caso {
  const char* nombre;
  std::vector<Tipo> en_espera;        // the writes that queue behind the first
  std::string filas;                  // the writes kept, by number
  std::vector<std::string> errores;   // each queued write's answer ("" for success)
  int corridas_de_las_buenas;         // how many times each successful queued write ran
};

std::string texto(sqlite3* db, const char* sql) {
  std::string r;
  sqlite3_exec(
      db, sql,
      [](void* p, int, char** v, char**) {
        *static_cast<std::string*>(p) += v[0] ? v[0] : "";
        return 0;
      },
      &r, nullptr);
  return r;
}

void crear_base(const std::filesystem::path& ruta) {
  auto s = abrir_conexion(ruta);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->conexion.ejecutar_lote(
      "PRAGMA journal_mode = WAL; CREATE TABLE t (n INTEGER NOT NULL, propia INTEGER); CREATE TABLE padre "
      "(id INTEGER PRIMARY KEY); CREATE TABLE hijo (id INTEGER PRIMARY KEY, padre INTEGER REFERENCES padre (id) "
      "DEFERRABLE INITIALLY DEFERRED)"));
  ASSERT_TRUE(cerrar_conexion(std::move(s).valor(), true));
}

// Runs escribir(0) .. escribir(n - 1), each on a thread of its own, with
// the lock held elsewhere: the first waits for it at the head of a batch of
// its own, and the others queue behind it, in their order, to share the
// next one.
void en_fila(const std::filesystem::path& ruta, std::size_t n, const std::function<void(std::size_t)>& escribir) {
  auto otra = abrir_conexion(ruta);
  ASSERT_TRUE(otra && iniciar_escritura(*otra));
  std::vector<std::thread> hilos;
  hilos.emplace_back(escribir, 0);
  const auto esperar = [&](std::size_t cuantas) {
    for (int k = 0; k < 10000 && escrituras_en_espera(ruta) < cuantas; ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return escrituras_en_espera(ruta);
  };
  // One at a time, so that they queue in their order.
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) hilos.emplace_back(escribir, i);
    EXPECT_EQ(esperar(i + 1), i + 1);
  }
  EXPECT_TRUE(cerrar_conexion(std::move(otra).valor(), true));
  for (auto& h : hilos) h.join();
}

// What each write of a line answered ("" for success, the error shown, or
// "lanzó " and what it threw), how many times it ran, and whether its row
// was there for anyone once it answered (-1: it did not answer a success).
struct Corrida {
  std::vector<std::string> respuestas;
  std::vector<int> corridas;
  std::vector<int> visibles;
};

// On a new file at `ruta`, runs through en_fila a write that commits and
// behind it those of `en_espera`, each inserting its number; `preparar`
// readies the sessions of those that queue.
Corrida en_fila_de(const std::filesystem::path& ruta, const std::vector<Tipo>& en_espera,
                   const std::function<void(ConexionBd&)>& preparar = {}) {
  crear_base(ruta);
  std::vector<Tipo> tipos{Tipo::Bien};
  tipos.insert(tipos.end(), en_espera.begin(), en_espera.end());
  const std::size_t n = tipos.size();
  std::vector<std::atomic<int>> corridas(n);
  Corrida c{std::vector<std::string>(n, "no corrió"), {}, std::vector<int>(n, -1)};
  const auto escribir = [&](std::size_t i) {
    auto s = abrir_conexion(ruta);
    if (!s) return;
    if (i > 0 && preparar) preparar(*s);
    const EscrituraEnLote w = [&, i](ConexionBd& sesion, bool propia) -> puro::Resultado<Nada, ErrorNegocio> {
      ++corridas[i];
      Conexion* cx = PROBAR(iniciar_escritura(sesion));
      const std::string sql = "INSERT INTO t VALUES (" + std::to_string(i) + ", " + (propia ? "1" : "0") + ")" +
                              (tipos[i] == Tipo::FallaAlConfirmar ? "; INSERT INTO hijo (padre) VALUES (99)" : "");
      if (auto r = cx->ejecutar_lote(sql); !r) return falla(ErrorNegocio(r.error()));
      if (tipos[i] == Tipo::Falla) return falla(ErrorNegocio::Valor("la escritura " + std::to_string(i) + " falló"));
      if (tipos[i] == Tipo::Lanza) throw std::runtime_error("la escritura lanzó");
      if (tipos[i] == Tipo::LanzaOtraCosa) throw 42;
      if (tipos[i] == Tipo::PierdeLaTransaccion && corridas[i] == 1) {
        (void)cx->ejecutar_lote("ROLLBACK");
        return falla(ErrorNegocio::Interno("disk I/O error"));
      }
      return Nada{};
    };
    try {
      auto r = escribir_en_lote(*s, w);
      c.respuestas[i] = r ? "" : mostrar_error_negocio(r.error());
    } catch (const std::exception& x) {
      c.respuestas[i] = std::string("lanzó ") + x.what();
    }
    (void)cerrar_conexion(std::move(s).valor(), true);
    if (!c.respuestas[i].empty()) return;
    // Once it answers, its row is there for anyone.
    sqlite3* otra = nullptr;
    sqlite3_open(ruta.c_str(), &otra);
    c.visibles[i] = std::stoi(texto(otra, ("SELECT count(*) FROM t WHERE n = " + std::to_string(i)).c_str()));
    sqlite3_close(otra);
  };
  en_fila(ruta, n, escribir);
  for (const auto& k : corridas) c.corridas.push_back(k);
  return c;
}

TEST(EscrituraEnLote, LasQueEsperanJuntasSeConfirmanJuntasYCadaUnaTerminaComoSola) {
  const Caso casos[] = {
      {"todas bien", {Tipo::Bien, Tipo::Bien, Tipo::Bien, Tipo::Bien}, "0,1,2,3,4", {"", "", "", ""}, 1},
      {"una falla sola", {Tipo::Bien, Tipo::Falla, Tipo::Bien}, "0,1,3", {"", "la escritura 2 falló", ""}, 1},
      {"el COMMIT compartido falla",
       {Tipo::Bien, Tipo::FallaAlConfirmar, Tipo::Bien},
       "0,1,3",
       {"", "Interno(\"FOREIGN KEY constraint failed\")", ""},
       2},
      {"una falla se lleva la transacción", {Tipo::Bien, Tipo::Bien, Tipo::PierdeLaTransaccion}, "0,1,2,3",
       {"", "", ""}, 2},
      {"una lanza", {Tipo::Bien, Tipo::Lanza, Tipo::Bien}, "0,1,3", {"", "Interno(\"la escritura lanzó\")", ""}, 1},
      {"una lanza otra cosa", {Tipo::Bien, Tipo::LanzaOtraCosa, Tipo::Bien}, "0,1,3",
       {"", "Interno(\"falla desconocida\")", ""}, 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    pruebas::CarpetaTemporal dir;
    const auto ruta = dir / "lote.db";
    const std::uint64_t lotes = lotes_confirmados();
    const Corrida hecha = en_fila_de(ruta, c.en_espera);
    const auto& errores = hecha.respuestas;
    const std::size_t n = errores.size();

    EXPECT_EQ(errores[0], "");
    EXPECT_EQ(std::vector<std::string>(errores.begin() + 1, errores.end()), c.errores);
    sqlite3* db = nullptr;
    sqlite3_open(ruta.c_str(), &db);
    EXPECT_EQ(texto(db, "SELECT group_concat(n, ',') FROM (SELECT n FROM t ORDER BY n)"), c.filas);
    EXPECT_EQ(texto(db, "SELECT count(*) FROM hijo"), "0");
    if (c.corridas_de_las_buenas == 1 &&
        std::all_of(c.errores.begin(), c.errores.end(), [](const std::string& e) { return e.empty(); })) {
      // One batch behind the first write, led by one of them: the others
      // ran on its session.
      EXPECT_EQ(lotes_confirmados(), lotes + 1);
      EXPECT_EQ(texto(db, "SELECT count(*) FROM t WHERE n > 0 AND propia = 0"),
                std::to_string(c.filas.size() / 2 - 1));
    }
    sqlite3_close(db);
    for (std::size_t i = 1; i < n; ++i) {
      if (!errores[i].empty()) continue;
      EXPECT_EQ(hecha.corridas[i], c.corridas_de_las_buenas) << "escritura " << i;
      EXPECT_EQ(hecha.visibles[i], 1) << "escritura " << i;
    }
  }
}

std::string mostrar(const NotasDelHilo& n) {
  return std::string(n.disco_lleno ? "disco lleno; " : "") + (n.dano_visto ? "daño; " : "") +
         (n.falla_interna ? "falla: " + *n.falla_interna : "");
}

// What the batch's thread notes while it runs a write (the disk full, a
// damaged file, an internal failure's text) is noted on the write's own
// thread when it answers, whichever of them led the batch, in the shared
// transaction or again alone after its COMMIT failed; what a thread had
// noted before stays, and nothing of the others' reaches it.
TEST(EscrituraEnLote, LoQueAnotaUnaEscrituraLlegaASuPropioHilo) {
  struct Escritura {
    NotasDelHilo antes;    // what its thread had noted before
    int codigo;            // the SQLite failure it reads, and answers (0: none)
    const char* texto;     // an internal failure's text it notes, or none
    NotasDelHilo despues;  // what its thread holds once it answers
  };
  const NotasDelHilo nada;
  const Escritura escrituras[] = {
      {nada, 0, nullptr, nada},  // alone, ahead of the batch
      {nada, SQLITE_FULL, "database or disk is full", {true, false, "database or disk is full"}},
      {nada, SQLITE_CORRUPT, nullptr, {false, true, std::nullopt}},
      {{true, false, std::nullopt}, 0, nullptr, {true, false, std::nullopt}},
      {{false, false, "una anterior"}, 0, "la de la 4", {false, false, "la de la 4"}},
      {nada, 0, nullptr, nada},
  };
  constexpr std::size_t n = std::size(escrituras);
  for (const bool falla_el_commit : {false, true}) {
    SCOPED_TRACE(falla_el_commit ? "el COMMIT compartido falla" : "en el lote");
    pruebas::CarpetaTemporal dir;
    const auto ruta = dir / "lote.db";
    crear_base(ruta);
    std::vector<NotasDelHilo> notas(n);
    const auto escribir = [&](std::size_t i) {
      const Escritura& e = escrituras[i];
      auto s = abrir_conexion(ruta);
      if (!s) return;
      const EscrituraEnLote w = [&, i](ConexionBd& sesion, bool) -> puro::Resultado<Nada, ErrorNegocio> {
        Conexion* cx = PROBAR(iniciar_escritura(sesion));
        const std::string sql = "INSERT INTO t VALUES (" + std::to_string(i) + ", 0)" +
                                (falla_el_commit && i + 1 == n ? "; INSERT INTO hijo (padre) VALUES (99)" : "");
        if (auto r = cx->ejecutar_lote(sql); !r) return falla(ErrorNegocio(r.error()));
        if (e.texto) anotar_falla_interna(e.texto);
        if (e.codigo != 0) return falla(ErrorNegocio(leer_error_sqlite(nullptr, e.codigo)));
        return Nada{};
      };
      notas_del_hilo() = e.antes;
      (void)escribir_en_lote(*s, w);
      notas[i] = tomar_notas_del_hilo();
      (void)cerrar_conexion(std::move(s).valor(), true);
    };
    const std::uint64_t lotes = lotes_confirmados();
    en_fila(ruta, n, escribir);
    EXPECT_EQ(lotes_confirmados(), lotes + (falla_el_commit ? 0 : 1));
    for (std::size_t i = 0; i < n; ++i)
      EXPECT_EQ(mostrar(notas[i]), mostrar(escrituras[i].despues)) << "escritura " << i;
  }
}

// The rows of `filas` but the one of write `i`.
std::string sin_la_fila(const std::string& filas, std::size_t i) {
  std::string r;
  for (std::size_t p = 0; p < filas.size();) {
    const std::size_t q = std::min(filas.find(',', p), filas.size());
    if (filas.substr(p, q - p) != std::to_string(i)) r += (r.empty() ? "" : ",") + filas.substr(p, q - p);
    p = q + 1;
  }
  return r;
}

// What the batch's own steps throw (memory running out), at each of them:
// no write is stored twice, every write answers what happened to it, and
// one that threw is rolled back. Which queued write leads their batch is
// the scheduler's choice: its own write, when it had not ended at the
// throw, leaves with the exception and is not stored; every other write
// ends as it would have without the throw.
TEST(EscrituraEnLote, LoQueLanzanSusPropiosPasosNoGuardaNadaDosVecesNiRespondeMal) {
  using enum PasoDelLote;
  using enum TramoDelLote;
  constexpr Tipo B = Tipo::Bien, P = Tipo::PierdeLaTransaccion, F = Tipo::Falla, C = Tipo::FallaAlConfirmar,
                 L = Tipo::Lanza;
  const std::string kFk = "Interno(\"FOREIGN KEY constraint failed\")";
  const std::string kSinMemoria = "Interno(\"sin memoria\")";
  const std::string kSoloLectura = "Interno(\"attempt to write a readonly database\")";
  enum class Sesiones { Listas, SinConexion, SoloLectura };  // of the queued writes
  struct Fallo {
    const char* nombre;
    PasoDelLote paso;
    TramoDelLote tramo;
    int desde;  // counting the steps of write 0, which runs alone ahead
    std::vector<Tipo> en_espera;
    Sesiones sesiones;
    std::string filas;                    // the writes stored, by number
    std::vector<std::string> respuestas;  // each queued write's answer
    // The writes that may leave by the exception (at most one): "*" exactly
    // one, the leader's, since no write had ended.
    std::string lanza;
  };
  const Fallo fallos[] = {
      {"abrir la sesión del lote", AbrirConexion, Lote, 0, {B, B, B}, Sesiones::SinConexion, "0,1,2,3", {"", "", ""},
       "*"},
      {"abrir la sesión de una sola", AbrirConexion, Sola, 1, {P, B, B}, Sesiones::SinConexion, "0,1,2,3",
       {"", "", ""}, "23"},
      {"el BEGIN del lote", Empezar, Lote, 0, {B, B, B}, Sesiones::Listas, "0,1,2,3", {"", "", ""}, "*"},
      {"el BEGIN de una sola", Empezar, Sola, 2, {P, B, B}, Sesiones::Listas, "0,1,2,3", {"", "", ""}, "23"},
      {"el COMMIT del lote", Confirmar, Lote, 0, {B, B, B}, Sesiones::Listas, "0,1,2,3", {"", "", ""}, "*"},
      {"el COMMIT de una sola, tras otra ya confirmada", Confirmar, Sola, 2, {P, B, B}, Sesiones::Listas, "0,1,2,3",
       {"", "", ""}, "23"},
      {"el ROLLBACK del lote perdido", Deshacer, Lote, 0, {B, P, B}, Sesiones::Listas, "0,1,2,3", {"", "", ""}, "*"},
      {"el ROLLBACK de una sola que falló", Deshacer, Sola, 0, {P, F, B}, Sesiones::Listas, "0,1,3",
       {"", "la escritura 2 falló", ""}, "23"},
      {"el texto de lo que lanzó una del lote", TextoDeFalla, Lote, 0, {B, L, B}, Sesiones::Listas, "0,1,3",
       {"", kSinMemoria, ""}, ""},
      {"el texto de lo que lanzó una sola, tras dos ya confirmadas", TextoDeFalla, Sola, 0, {P, B, L},
       Sesiones::Listas, "0,1,2", {"", "", kSinMemoria}, ""},
      {"el texto del COMMIT del lote que falló", TextoDeFalla, Lote, 0, {B, C, B}, Sesiones::Listas, "0,1,3",
       {"", kFk, ""}, "*"},
      {"el texto del COMMIT de una sola que falló", TextoDeFalla, Sola, 0, {P, C, B}, Sesiones::Listas, "0,1,3",
       {"", kFk, ""}, "23"},
      {"el texto del BEGIN del lote que falló", TextoDeFalla, Lote, 0, {B, B, B}, Sesiones::SoloLectura, "0",
       {kSoloLectura, kSoloLectura, kSoloLectura}, "*"},
  };
  std::set<std::pair<PasoDelLote, TramoDelLote>> cubiertos;
  for (const Fallo& c : fallos) {
    SCOPED_TRACE(c.nombre);
    pruebas::CarpetaTemporal dir;
    const auto ruta = dir / "lote.db";
    FallasDelLote fallas;
    fallas.fallar(c.paso, c.tramo, 1, c.desde);
    Corrida hecha;
    {
      UsarFallasDelLote usar(fallas);
      hecha = en_fila_de(ruta, c.en_espera, [&](ConexionBd& s) {
        if (c.sesiones == Sesiones::SinConexion) s.conexion.descartar();
        if (c.sesiones == Sesiones::SoloLectura) {
          ASSERT_TRUE(s.conexion.ejecutar_lote("PRAGMA query_only = 1"));
        }
      });
    }
    // The step was reached, and threw.
    std::string pasos;
    for (const std::string& d : fallas.diario()) pasos += d + "; ";
    EXPECT_EQ(fallas.lanzadas(), 1) << pasos;
    cubiertos.insert({c.paso, c.tramo});

    EXPECT_EQ(hecha.respuestas[0], "");
    std::vector<std::size_t> lanzaron;
    const std::size_t n = hecha.respuestas.size();
    for (std::size_t i = 1; i < n; ++i)
      if (hecha.respuestas[i].starts_with("lanzó")) lanzaron.push_back(i);
    EXPECT_LE(lanzaron.size(), c.lanza.empty() ? 0u : 1u);
    if (c.lanza == "*") {
      EXPECT_EQ(lanzaron.size(), 1u);
    }
    std::string filas = c.filas;
    for (std::size_t i : lanzaron) {
      EXPECT_EQ(hecha.respuestas[i], "lanzó std::bad_alloc");
      if (c.lanza != "*") {
        EXPECT_NE(c.lanza.find(std::to_string(i)), std::string::npos) << "escritura " << i;
      }
      filas = sin_la_fila(filas, i);
    }
    for (std::size_t i = 1; i < n; ++i) {
      if (std::find(lanzaron.begin(), lanzaron.end(), i) != lanzaron.end()) continue;
      EXPECT_EQ(hecha.respuestas[i], c.respuestas[i - 1]) << "escritura " << i;
      if (hecha.respuestas[i].empty()) {
        EXPECT_EQ(hecha.visibles[i], 1) << "escritura " << i;
      }
    }
    sqlite3* db = nullptr;
    sqlite3_open(ruta.c_str(), &db);
    EXPECT_EQ(texto(db, "SELECT group_concat(n, ',') FROM (SELECT n FROM t ORDER BY n)"), filas);
    EXPECT_EQ(texto(db, "SELECT count(*) FROM hijo"), "0");
    sqlite3_close(db);
    EXPECT_EQ(escrituras_en_espera(ruta), 0u);
  }
  // Every step of the batch's, in both stretches, has its row.
  EXPECT_EQ(cubiertos.size(), 5u * 2u);
}

}  // namespace
}  // namespace nucleo
