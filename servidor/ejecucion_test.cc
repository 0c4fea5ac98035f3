#include "servidor/ejecucion.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/strand.hpp>

#include <atomic>
#include <barrier>
#include <future>
#include <thread>

namespace servidor::ejecucion {
namespace {

using namespace std::chrono_literals;

TEST(PoolBloqueo, VariosALaVezYNingunoCuandoNoHayTrabajo) {
  PoolBloqueo pool(8, 50ms);
  // Four pieces of work that can only finish together prove they run at once.
  std::barrier juntos(4);
  std::atomic<int> hechos{0};
  for (int i = 0; i < 4; ++i)
    pool.enviar([&] {
      juntos.arrive_and_wait();
      ++hechos;
    });
  for (int i = 0; i < 200 && hechos < 4; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(hechos.load(), 4);
  for (int i = 0; i < 200 && pool.hilos() > 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(pool.hilos(), 0u) << "un hilo sin trabajo sigue vivo";
}

TEST(PoolBloqueo, MasTrabajoQueHilosEsperaSuTurno) {
  std::atomic<int> hechos{0};
  {
    PoolBloqueo pool(2);
    for (int i = 0; i < 50; ++i) pool.enviar([&] { ++hechos; });
    EXPECT_LE(pool.hilos(), 2u);
  }  // the destructor waits for all of it
  EXPECT_EQ(hechos.load(), 50);
}

TEST(EnBloqueo, DevuelveElValorOLaFalla) {
  Runtime runtime(2);
  auto correr = [&](auto f) {
    std::promise<std::string> p;
    boost::asio::co_spawn(
        boost::asio::make_strand(runtime.contexto()),
        [&, f]() -> boost::asio::awaitable<void> {
          auto r = co_await en_bloqueo(runtime.bloqueo(), f);
          p.set_value(r ? "valor " + std::to_string(*r) : "falla " + r.error());
        },
        boost::asio::detached);
    return p.get_future().get();
  };
  EXPECT_EQ(correr([] { return 7; }), "valor 7");
  EXPECT_EQ(correr([]() -> int { throw std::runtime_error("se cortó"); }), "falla se cortó");
}

TEST(AvisoDeUnaVez, ParaTodosLosQueEsperan) {
  Runtime runtime(2);
  Aviso aviso;
  std::atomic<int> llamadas{0};
  auto antes = aviso.al_darse([&] { ++llamadas; });
  std::optional<Aviso::Suscripcion> retirada = aviso.al_darse([&] { llamadas += 100; });
  retirada.reset();  // dropped before the event: never runs
  std::promise<void> esperado;
  boost::asio::co_spawn(
      runtime.contexto(),
      [&]() -> boost::asio::awaitable<void> {
        co_await aviso.esperar();
        esperado.set_value();
      },
      boost::asio::detached);
  EXPECT_FALSE(aviso.dado());
  aviso.dar();
  aviso.dar();
  EXPECT_EQ(esperado.get_future().wait_for(5s), std::future_status::ready);
  EXPECT_EQ(llamadas.load(), 1);
  auto despues = aviso.al_darse([&] { ++llamadas; });  // already given: at once
  EXPECT_EQ(llamadas.load(), 2);
}

TEST(ManijaTarea, DiceCuandoTermino) {
  Runtime runtime(1);
  Aviso seguir;
  auto manija = lanzar(runtime.executor(), [](Aviso a) -> boost::asio::awaitable<void> { co_await a.esperar(); }(seguir));
  EXPECT_FALSE(manija.esperar_hasta(std::chrono::steady_clock::now() + 20ms));
  EXPECT_FALSE(manija.terminada());
  seguir.dar();
  manija.esperar();
  EXPECT_TRUE(manija.terminada());
  auto fallida = lanzar(runtime.executor(), []() -> boost::asio::awaitable<void> {
    throw std::runtime_error("x");
    co_return;
  }());
  EXPECT_TRUE(fallida.esperar_hasta(std::chrono::steady_clock::now() + 5s));
}

}  // namespace
}  // namespace servidor::ejecucion
