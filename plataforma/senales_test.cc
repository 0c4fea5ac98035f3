#include "plataforma/senales.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace plataforma::senales {
namespace {

using namespace std::chrono_literals;

bool es_por_defecto(int senal) {
  struct sigaction sa {};
  ::sigaction(senal, nullptr, &sa);
  return sa.sa_handler == SIG_DFL;
}

TEST(PedidoDeFin, LasSenalesDeFinLleganComoPedidosYLuegoVuelvenASuEfecto) {
  std::atomic<int> pedidos{0};
  std::thread::id hilo_del_pedido;
  {
    PedidoDeFin p([&] {
      hilo_del_pedido = std::this_thread::get_id();
      ++pedidos;
    });
    EXPECT_FALSE(es_por_defecto(SIGTERM));
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_EQ(std::raise(SIGINT), 0);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    auto hasta = std::chrono::steady_clock::now() + 5s;
    while (pedidos.load() < 3 && std::chrono::steady_clock::now() < hasta) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(pedidos.load(), 3);
  }
  // The process is still here; the request ran on the object's own thread.
  EXPECT_NE(hilo_del_pedido, std::this_thread::get_id());
  EXPECT_TRUE(es_por_defecto(SIGTERM));
  EXPECT_TRUE(es_por_defecto(SIGINT));
}

}  // namespace
}  // namespace plataforma::senales
