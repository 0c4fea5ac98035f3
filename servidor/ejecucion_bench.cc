// Many short connections against the whole request path of a running server
// (accept, the I/O thread, the hand-off to the blocking pool, the dispatch,
// the way back): every request must be answered within kPlazo. Each client
// waits a few hundred microseconds between its requests at random, so that
// the pool's threads keep crossing from looking for work to sleeping, the
// moment a lost wake-up would strand a request. A request left unanswered
// ends the run with an error that says how many; the figures are the
// slowest answer and the 99th percentile.
//
// Meant for the sanitizer build on a loaded machine, where the timing that
// hides such a fault shifts:
//   cmake -S . -B build/estres -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_PRUEBAS=ON \
//     -DVELMORA_SANITIZADORES=ON -DVELMORA_BENCH=ON ... && ninja -C build/estres servidor_bench
//   build/estres/servidor/servidor_bench --benchmark_filter=ConexionesCortas
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/strand.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/nueva.h"
#include "pruebas/apoyo.h"
#include "servidor/app/atender.h"
#include "servidor/bandeja/apagado.h"
#include "servidor/main/escucha.h"
#include "servidor/main/estado.h"

namespace servidor {
namespace {

using Reloj = std::chrono::steady_clock;
constexpr auto kPlazo = std::chrono::seconds(5);

// The server as the start-up builds it, on a data folder of its own,
// listening on a free loopback port.
class Servidor {
 public:
  explicit Servidor(unsigned hilos_io) : runtime_(hilos_io) {
    std::filesystem::create_directories(t_ / "data");
    main::ConfigArranque c;
    c.ruta_base = (t_ / "data" / "pos.db").string();
    c.casa_host = (t_ / "host").string();
    c.casa_negocio = (t_ / "data").string();
    c.puerto = 8080;
    if (!base::nueva::crear_desde_contrato(c.ruta_base)) return;
    auto e = main::armar_estado(c, std::nullopt);
    if (!e) return;
    estado_ = std::move(e).valor();
    auto servicios =
        main::armar_servicios(app::manejador_de_pedidos(estado_, runtime_.bloqueo()), runtime_.bloqueo(), *estado_);
    auto escucha = main::escuchar(runtime_.contexto(), {boost::asio::ip::make_address_v4("127.0.0.1"), 0});
    if (!escucha) return;
    puerto_ = (*escucha)->local_endpoint().port();
    tarea_ = ejecucion::lanzar(boost::asio::make_strand(runtime_.contexto()),
                               servir(*escucha, servicios.principal, senal_));
  }
  ~Servidor() {
    senal_.dar();
    if (tarea_) tarea_->esperar_hasta(Reloj::now() + std::chrono::seconds(5));
  }
  int puerto() const { return puerto_; }

 private:
  static boost::asio::awaitable<void> servir(std::shared_ptr<boost::asio::ip::tcp::acceptor> escucha,
                                             std::shared_ptr<const http::Servicio> servicio,
                                             bandeja::SenalApagado senal) {
    auto tarea = bandeja::servir_hasta_apagado(escucha, servicio, senal);
    co_await std::move(tarea);
  }

  pruebas::CarpetaTemporal t_;
  ejecucion::Runtime runtime_;
  std::shared_ptr<main::EstadoServidor> estado_;
  bandeja::SenalApagado senal_;
  std::optional<ejecucion::ManijaTarea> tarea_;
  int puerto_ = 0;
};

// One request on a connection of its own: the time to the end of the
// answer, or none when no whole answer came within kPlazo.
std::optional<Reloj::duration> un_pedido(int puerto, const std::string& pedido) {
  const auto inicio = Reloj::now();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(puerto));
  ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  std::string recibido;
  bool completa = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::send(fd, pedido.data(), pedido.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(pedido.size())) {
    char buf[4096];
    const auto fin = inicio + kPlazo;
    while (Reloj::now() < fin) {
      pollfd p{fd, POLLIN, 0};
      const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fin - Reloj::now()).count();
      if (::poll(&p, 1, static_cast<int>(std::max<long long>(resta, 1))) <= 0) continue;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) {
        completa = n == 0 && recibido.starts_with("HTTP/1.1 200");
        break;
      }
      recibido.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  if (!completa) return std::nullopt;
  return Reloj::now() - inicio;
}

// state.range(0) clients at once, each with state.range(1) requests per
// iteration, alternating the health probe and the customers' menu (which
// reads the database).
void BM_ConexionesCortas(benchmark::State& state) {
  Servidor servidor(0);
  if (servidor.puerto() == 0) {
    state.SkipWithError("no arrancó el servidor");
    return;
  }
  const int clientes = static_cast<int>(state.range(0));
  const int por_cliente = static_cast<int>(state.range(1));
  const std::string pedidos[] = {"GET /api/salud HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
                                 "GET /api/menu HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"};
  std::vector<double> ms;
  std::atomic<int> sin_respuesta{0};
  for (auto _ : state) {
    std::vector<std::vector<double>> tiempos(static_cast<size_t>(clientes));
    std::vector<std::thread> hilos;
    for (int c = 0; c < clientes; ++c)
      hilos.emplace_back([&, c] {
        std::mt19937 azar(static_cast<unsigned>(c));
        std::uniform_int_distribution<int> pausa(0, 400);
        for (int i = 0; i < por_cliente; ++i) {
          auto t = un_pedido(servidor.puerto(), pedidos[i % 2]);
          if (!t) ++sin_respuesta;
          else tiempos[static_cast<size_t>(c)].push_back(std::chrono::duration<double, std::milli>(*t).count());
          std::this_thread::sleep_for(std::chrono::microseconds(pausa(azar)));
        }
      });
    for (auto& h : hilos) h.join();
    for (auto& t : tiempos) ms.insert(ms.end(), t.begin(), t.end());
  }
  std::sort(ms.begin(), ms.end());
  state.counters["pedidos"] = static_cast<double>(ms.size() + static_cast<size_t>(sin_respuesta.load()));
  state.counters["sin_respuesta"] = sin_respuesta.load();
  if (!ms.empty()) {
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
  }
  if (sin_respuesta.load() > 0)
    state.SkipWithError((std::to_string(sin_respuesta.load()) + " pedido(s) sin respuesta en 5 s").c_str());
}
BENCHMARK(BM_ConexionesCortas)
    ->ArgNames({"clientes", "por_cliente"})
    ->Args({8, 250})
    ->Args({64, 50})
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace servidor
