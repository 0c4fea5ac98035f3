#include "plataforma/senales.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

namespace plataforma::senales {
namespace {

using namespace std::chrono_literals;

void (*efecto(int senal))(int) {
  struct sigaction sa {};
  ::sigaction(senal, nullptr, &sa);
  return sa.sa_handler;
}

// Waits (5 s at most) until `n` holds `cuantos`.
void esperar_pedidos(const std::atomic<int>& n, int cuantos) {
  const auto hasta = std::chrono::steady_clock::now() + 5s;
  while (n.load() < cuantos && std::chrono::steady_clock::now() < hasta) std::this_thread::sleep_for(1ms);
}

// SIGHUP as a terminal leaves it, and as nohup does.
TEST(PedidoDeFin, LasSenalesDeFinLleganComoPedidosYLuegoVuelvenASuEfecto) {
  struct Caso {
    const char* que;
    void (*hup_antes)(int);
    int pedidos;  // of SIGTERM, SIGINT, SIGHUP and SIGTERM raised
  };
  const Caso casos[] = {
      {"desde una terminal", SIG_DFL, 4},
      {"con nohup", SIG_IGN, 3},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    std::signal(SIGHUP, c.hup_antes);
    std::atomic<int> pedidos{0};
    std::thread::id hilo_del_pedido;
    {
      PedidoDeFin p([&] {
        hilo_del_pedido = std::this_thread::get_id();
        ++pedidos;
      });
      EXPECT_NE(efecto(SIGTERM), SIG_DFL);
      EXPECT_EQ(efecto(SIGHUP) == SIG_IGN, c.hup_antes == SIG_IGN);
      for (int s : {SIGTERM, SIGINT, SIGHUP, SIGTERM}) ASSERT_EQ(std::raise(s), 0);
      esperar_pedidos(pedidos, c.pedidos);
      std::this_thread::sleep_for(20ms);  // none more comes
      EXPECT_EQ(pedidos.load(), c.pedidos);
    }
    // The process is still here; the request ran on the object's own thread.
    EXPECT_NE(hilo_del_pedido, std::this_thread::get_id());
    EXPECT_EQ(efecto(SIGTERM), SIG_DFL);
    EXPECT_EQ(efecto(SIGINT), SIG_DFL);
    EXPECT_EQ(efecto(SIGHUP), c.hup_antes);
  }
  std::signal(SIGHUP, SIG_DFL);
}

// The process's open pipes: descriptor and inode.
std::map<int, ino_t> tubos_abiertos() {
  std::map<int, ino_t> r;
  DIR* d = ::opendir("/proc/self/fd");
  if (!d) return r;
  std::vector<int> fds;
  while (const dirent* e = ::readdir(d)) {
    char* fin = nullptr;
    const long n = std::strtol(e->d_name, &fin, 10);
    if (fin != e->d_name && *fin == '\0' && n != ::dirfd(d)) fds.push_back(static_cast<int>(n));
  }
  ::closedir(d);
  for (int fd : fds) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) r.emplace(fd, st.st_ino);
  }
  return r;
}

// A handler that has loaded the pipe's write end may write into it after
// the object is gone: the pipe stays open until the process ends, so no
// file opened meanwhile (the databases' last checkpoint, at exit) can take
// its number. Later objects use the same pipe, and none of the first one's
// signals reaches them.
TEST(PedidoDeFin, ElTuboDeLasSenalesQuedaAbiertoHastaElFinDelProceso) {
  std::map<int, ino_t> con_el_primero;
  std::atomic<int> primeros{0};
  {
    PedidoDeFin p([&] { ++primeros; });
    con_el_primero = tubos_abiertos();
    ASSERT_EQ(std::raise(SIGTERM), 0);
    esperar_pedidos(primeros, 1);
  }
  EXPECT_EQ(tubos_abiertos(), con_el_primero);
  std::atomic<int> segundos{0};
  {
    PedidoDeFin p([&] { ++segundos; });
    EXPECT_EQ(tubos_abiertos(), con_el_primero);
    ASSERT_EQ(std::raise(SIGINT), 0);
    esperar_pedidos(segundos, 1);
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(primeros.load(), 1);
  EXPECT_EQ(segundos.load(), 1);
  EXPECT_EQ(tubos_abiertos(), con_el_primero);
}

}  // namespace
}  // namespace plataforma::senales
