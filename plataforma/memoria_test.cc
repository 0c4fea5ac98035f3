/*
 * Watches devoluciones() to see when memory is given back. The count carries over from one test to
 * the next, so expectations are relative to an earlier reading. EnObra objects held in
 * std::optional stand for work in progress and let a test end each one at a chosen point. The last
 * test repeats the race between a request and the end of the work on real threads.
 */
#include "plataforma/memoria.h"

#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace plataforma::memoria {
namespace {

TEST(Memoria, LoLibreVuelveEnElReposoYNuncaConObraEnCurso) {
  const std::uint64_t antes = devoluciones();
  devolver_en_reposo();
  EXPECT_EQ(devoluciones(), antes + 1) << "sin obra en curso, vuelve en el acto";

  std::optional<EnObra> una(std::in_place), otra(std::in_place);
  devolver_en_reposo();
  devolver_en_reposo();
  EXPECT_EQ(devoluciones(), antes + 1) << "con obra en curso, nada";
  una.reset();
  EXPECT_EQ(devoluciones(), antes + 1) << "queda otra obra";
  otra.reset();
  EXPECT_EQ(devoluciones(), antes + 2) << "al terminar la última, una vez por los dos pedidos";
  { EnObra mas; }
  EXPECT_EQ(devoluciones(), antes + 2) << "una obra después no devuelve otra vez";
}

TEST(Memoria, SinReposoVuelvePasadoElPlazoAlTerminarLaUltimaObra) {
  const std::uint64_t antes = devoluciones();
  { EnObra una; }
  EXPECT_EQ(devoluciones(), antes) << "dentro del plazo, nada";
  fijar_plazo_entre_devoluciones(std::chrono::milliseconds(0));
  {
    std::optional<EnObra> una(std::in_place), otra(std::in_place);
    una.reset();
    EXPECT_EQ(devoluciones(), antes) << "queda otra obra";
  }
  EXPECT_EQ(devoluciones(), antes + 1) << "pasado el plazo, al terminar la última";
  // The time limit outlives the test; left at zero, it would change when later tests see memory go
  // back.
  fijar_plazo_entre_devoluciones(kPlazoEntreDevoluciones);
}

TEST(Memoria, UnReposoQueSeCruzaConElFinDeLasObrasNoSePierde) {
  // Each round, a quiet moment is asked for just as three works end: once
  // they have all ended, the memory has gone back, whatever the order.
  constexpr int kObreros = 3, kRondas = 10000;
  std::barrier salida(kObreros + 1), llegada(kObreros + 1);
  std::vector<std::thread> obreros;
  for (int i = 0; i < kObreros; ++i)
    obreros.emplace_back([&] {
      for (int r = 0; r < kRondas; ++r) {
        // Opened before the barrier, so all three works are in progress when the round starts and
        // none can end before the main thread has read the counter.
        std::optional<EnObra> obra(std::in_place);
        salida.arrive_and_wait();
        obra.reset();
        llegada.arrive_and_wait();
      }
    });
  int perdidas = 0;
  for (int r = 0; r < kRondas; ++r) {
    const std::uint64_t antes = devoluciones();
    salida.arrive_and_wait();
    devolver_en_reposo();
    llegada.arrive_and_wait();
    // Counted, not asserted: leaving the loop early would strand the workers at a barrier and
    // destroy joinable threads, which terminates the process.
    if (devoluciones() == antes) ++perdidas;
  }
  for (auto& o : obreros) o.join();
  EXPECT_EQ(perdidas, 0);
}

}  // namespace
}  // namespace plataforma::memoria
