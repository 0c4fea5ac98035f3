#include "servidor/app/cupos.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>

namespace servidor::app {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Requests asking for places on one thread, each keeping what it got until
// the test lets it go.
struct Pedidos {
  CuposCuerpo cupos{2};
  asio::io_context io;
  std::map<std::string, std::optional<CuposCuerpo::Cupo>> tomados;
  std::map<std::string, bool> respondidos;  // true: got a place

  static asio::awaitable<void> pedir(Pedidos* p, std::string quien, std::optional<std::int64_t> aparato,
                                     std::chrono::milliseconds plazo) {
    auto tomar = p->cupos.tomar(aparato, plazo);
    auto cupo = co_await std::move(tomar);
    p->respondidos[quien] = cupo.has_value();
    if (cupo) p->tomados[quien].emplace(std::move(*cupo));
  }
  void pedir(const std::string& quien, std::optional<std::int64_t> aparato, std::chrono::milliseconds plazo = 10s) {
    asio::co_spawn(io, pedir(this, quien, aparato, plazo), asio::detached);
    correr();
  }
  void soltar(const std::string& quien) {
    tomados.erase(quien);
    correr();
  }
  void correr() {
    io.restart();
    io.poll();
  }
};

TEST(CuposCuerpo, UnoPorAparatoYPocosEnTotalEnElOrdenPedido) {
  Pedidos p;
  p.pedir("aparato 1", 1);
  p.pedir("aparato 1 otra vez", 1);
  p.pedir("aparato 2", 2);
  p.pedir("esta PC", std::nullopt);
  p.pedir("aparato 3", 3);
  EXPECT_EQ(p.respondidos, (std::map<std::string, bool>{{"aparato 1", true}, {"aparato 2", true}}));
  EXPECT_EQ(p.cupos.ocupados(), 2u);
  // The device's second body goes when its first does; the others, queued
  // before a place freed up, keep their turn.
  p.soltar("aparato 1");
  EXPECT_TRUE(p.respondidos.contains("aparato 1 otra vez"));
  EXPECT_FALSE(p.respondidos.contains("esta PC"));
  p.soltar("aparato 2");
  EXPECT_TRUE(p.respondidos["esta PC"]);
  EXPECT_FALSE(p.respondidos.contains("aparato 3"));
  p.soltar("aparato 1 otra vez");
  EXPECT_TRUE(p.respondidos["aparato 3"]);
  // A device that still holds a place waits however many are free.
  p.pedir("aparato 3 otra vez", 3);
  p.soltar("esta PC");
  EXPECT_FALSE(p.respondidos.contains("aparato 3 otra vez"));
  p.soltar("aparato 3");
  EXPECT_TRUE(p.respondidos["aparato 3 otra vez"]);
  p.soltar("aparato 3 otra vez");
  EXPECT_EQ(p.cupos.ocupados(), 0u);
}

TEST(CuposCuerpo, QuienNoLoConsigueATiempoSeVaSinLugar) {
  Pedidos p;
  p.pedir("aparato 1", 1);
  p.pedir("aparato 2", 2);
  const auto antes = std::chrono::steady_clock::now();
  p.pedir("aparato 3", 3, 100ms);
  while (!p.respondidos.contains("aparato 3") && std::chrono::steady_clock::now() - antes < 5s) {
    std::this_thread::sleep_for(10ms);
    p.correr();
  }
  ASSERT_TRUE(p.respondidos.contains("aparato 3"));
  EXPECT_FALSE(p.respondidos["aparato 3"]);
  EXPECT_GE(std::chrono::steady_clock::now() - antes, 100ms);
  // Gone from the queue: a freed place goes to the next one asking.
  p.soltar("aparato 1");
  EXPECT_EQ(p.cupos.ocupados(), 1u);
  p.pedir("aparato 4", 4);
  EXPECT_TRUE(p.respondidos["aparato 4"]);
}

}  // namespace
}  // namespace servidor::app
