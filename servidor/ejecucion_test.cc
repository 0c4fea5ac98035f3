#include "servidor/ejecucion.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/strand.hpp>

#include <atomic>
#include <barrier>
#include <future>
#include <system_error>
#include <thread>

#include "plataforma/memoria.h"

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

TEST(PoolBloqueo, EntregasQueSeCruzanConElFinDeLosHilos) {
  // Threads that rest 1 ms end all the time while four senders hand work over
  // at random moments around that instant: every piece runs once, none waits
  // for ever, and no thread touches another's slot after it has gone.
  std::atomic<int> hechos{0};
  {
    PoolBloqueo pool(3, 1ms);
    std::vector<std::thread> remitentes;
    for (int r = 0; r < 4; ++r)
      remitentes.emplace_back([&, r] {
        unsigned semilla = 17u + r;
        for (int i = 0; i < 400; ++i) {
          pool.enviar([&] { ++hechos; });
          semilla = semilla * 1103515245u + 12345u;
          std::this_thread::sleep_for(std::chrono::microseconds((semilla >> 16) % 1500));
        }
      });
    for (auto& t : remitentes) t.join();
  }
  EXPECT_EQ(hechos.load(), 1600);
}

TEST(PoolBloqueo, UnHiloQueNoArrancaNoDejaElTrabajoSinHacer) {
  const auto sin_hilos = [] {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  {
    // The one thread finishes its work and goes idle while the start of a
    // second one fails: the work goes to the idle thread, not to a queue it
    // no longer looks at (it would end after its rest, the work never run).
    std::atomic<int> arranques{0};
    std::atomic<bool> suelto{false}, primero{false}, segundo{false};
    PoolBloqueo pool(4, 300ms, [&](std::function<void()> cuerpo) {
      if (arranques++ == 0) {
        std::thread(std::move(cuerpo)).detach();
        return;
      }
      suelto = true;
      while (!primero) std::this_thread::sleep_for(1ms);
      std::this_thread::sleep_for(50ms);  // the thread is back among the idle ones
      sin_hilos();
    });
    pool.enviar([&] {
      while (!suelto) std::this_thread::sleep_for(1ms);
      primero = true;
    });
    pool.enviar([&] { segundo = true; });
    for (int i = 0; i < 500 && !segundo; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(segundo.load()) << "el trabajo quedó en la cola sin un hilo que lo tome";
  }
  {
    // No thread at all: the sender runs the work itself.
    PoolBloqueo pool(4, 300ms, [&](std::function<void()>) { sin_hilos(); });
    std::thread::id donde;
    pool.enviar([&] { donde = std::this_thread::get_id(); });
    EXPECT_EQ(donde, std::this_thread::get_id());
    EXPECT_EQ(pool.hilos(), 0u);
  }
}

TEST(PoolBloqueo, NadaVuelveAlSistemaMientrasCorreUnTrabajo) {
  // A quiet moment that comes while a piece of work runs hands the free
  // memory back once the work has ended, on the pool's thread or on the
  // sender that ran it for want of one.
  for (const bool con_hilos : {true, false}) {
    SCOPED_TRACE(con_hilos ? "en un hilo del pool" : "en el remitente, sin hilos");
    PoolBloqueo::Arrancador arrancar;
    if (!con_hilos)
      arrancar = [](std::function<void()>) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      };
    PoolBloqueo pool(4, 300ms, arrancar);
    const std::uint64_t antes = plataforma::memoria::devoluciones();
    std::promise<std::uint64_t> durante;
    std::promise<void> soltar;
    pool.enviar([&] {
      plataforma::memoria::devolver_en_reposo();
      durante.set_value(plataforma::memoria::devoluciones());
      if (con_hilos) soltar.get_future().wait();
    });
    EXPECT_EQ(durante.get_future().get(), antes);
    if (con_hilos) soltar.set_value();
    for (int i = 0; i < 500 && plataforma::memoria::devoluciones() == antes; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(plataforma::memoria::devoluciones(), antes + 1);
  }
}

TEST(Runtime, CadaConexionQuedaEnUnHiloYSeRepartenEnTurno) {
  Runtime runtime(3);
  auto hilo_de = [](const boost::asio::any_io_executor& ex) {
    std::promise<std::thread::id> p;
    boost::asio::post(ex, [&] { p.set_value(std::this_thread::get_id()); });
    return p.get_future().get();
  };
  std::vector<std::thread::id> hilos;
  for (int i = 0; i < 6; ++i) hilos.push_back(hilo_de(ejecutor_para_conexion(runtime.executor())));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(hilos[i], hilos[i + 3]) << "el turno no vuelve al mismo hilo";
    EXPECT_NE(hilos[i], hilos[(i + 1) % 3]) << "dos conexiones seguidas en un hilo";
  }
  // Everything posted to one connection's executor runs on its one thread.
  auto ex = ejecutor_para_conexion(runtime.executor());
  auto primero = hilo_de(ex);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(hilo_de(ex), primero);

  // An io_context that is no runtime's gives a strand of itself.
  boost::asio::io_context ajeno;
  auto propio = ejecutor_para_conexion(ajeno.get_executor());
  EXPECT_EQ(&boost::asio::query(propio, boost::asio::execution::context), &ajeno);
  EXPECT_NE(propio.target<boost::asio::strand<boost::asio::any_io_executor>>(), nullptr);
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

TEST(EnBloqueo, LaEtapaTerminaCuandoOtroHiloLoDice) {
  // `luego` hands the stage's end to another thread; meanwhile the pool's
  // only thread is free for other work, and the task resumes with the value
  // the end is given. A failure of the work reaches `luego` as a failure.
  Runtime runtime(1);
  PoolBloqueo pool(1);
  using Res = puro::Resultado<int, std::string>;
  struct Entrega {
    Res valor;
    FinDeEtapa<int> fin;
  };
  auto correr = [&](auto f, std::promise<Entrega>& entrega) {
    std::promise<std::string> p;
    auto resultado = p.get_future();
    boost::asio::co_spawn(
        runtime.contexto(),
        [&entrega, f, p = std::move(p), &pool]() mutable -> boost::asio::awaitable<void> {
          auto r = co_await en_bloqueo_y_luego(pool, f, [&entrega](Res v, FinDeEtapa<int> fin) {
            entrega.set_value({std::move(v), std::move(fin)});
          });
          p.set_value(r ? "valor " + std::to_string(*r) : "falla " + r.error());
        },
        boost::asio::detached);
    return resultado;
  };

  std::promise<Entrega> entrega;
  auto resultado = correr([] { return 41; }, entrega);
  Entrega e = entrega.get_future().get();
  ASSERT_TRUE(e.valor);
  std::promise<void> libre;
  pool.enviar([&] { libre.set_value(); });
  EXPECT_EQ(libre.get_future().wait_for(5s), std::future_status::ready) << "el hilo del pool quedó esperando";
  EXPECT_EQ(resultado.wait_for(20ms), std::future_status::timeout) << "la tarea siguió antes del fin";
  std::thread([&] { e.fin(*e.valor + 1); }).join();
  EXPECT_EQ(resultado.get(), "valor 42");

  std::promise<Entrega> otra;
  auto fallida = correr([]() -> int { throw std::runtime_error("se cortó"); }, otra);
  Entrega f = otra.get_future().get();
  ASSERT_FALSE(f.valor);
  f.fin(std::move(f.valor));
  EXPECT_EQ(fallida.get(), "falla se cortó");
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
