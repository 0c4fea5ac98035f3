#include "servidor/ejecucion.h"

#include <boost/asio/co_spawn.hpp>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace servidor::ejecucion {

// ---- PoolBloqueo -------------------------------------------------------------

// Shared with the threads themselves, so that a thread that is leaving never
// touches freed memory.
struct PoolBloqueo::Estado {
  std::mutex m;
  std::condition_variable hay_trabajo;
  std::condition_variable sin_hilos;
  std::deque<std::unique_ptr<TrabajoBase>> cola;
  std::size_t maximo = 0;
  std::chrono::milliseconds reposo{0};
  std::size_t hilos = 0;
  std::size_t ociosos = 0;
  bool cerrando = false;
};

namespace {

void hilo_del_pool(std::shared_ptr<PoolBloqueo::Estado> e, std::unique_ptr<PoolBloqueo::TrabajoBase> primero) {
  std::unique_ptr<PoolBloqueo::TrabajoBase> trabajo = std::move(primero);
  std::unique_lock lock(e->m);
  while (true) {
    if (trabajo) {
      lock.unlock();
      trabajo->correr();
      trabajo.reset();
      lock.lock();
    }
    if (!e->cola.empty()) {
      trabajo = std::move(e->cola.front());
      e->cola.pop_front();
      continue;
    }
    if (e->cerrando) break;
    ++e->ociosos;
    bool llego = e->hay_trabajo.wait_for(lock, e->reposo, [&] { return !e->cola.empty() || e->cerrando; });
    --e->ociosos;
    if (!llego) break;
  }
  if (--e->hilos == 0) e->sin_hilos.notify_all();
}

}  // namespace

PoolBloqueo::PoolBloqueo(std::size_t maximo, std::chrono::milliseconds reposo) : estado_(std::make_shared<Estado>()) {
  estado_->maximo = maximo == 0 ? 1 : maximo;
  estado_->reposo = reposo;
}

PoolBloqueo::~PoolBloqueo() {
  std::unique_lock lock(estado_->m);
  estado_->cerrando = true;
  estado_->hay_trabajo.notify_all();
  estado_->sin_hilos.wait(lock, [&] { return estado_->hilos == 0; });
}

void PoolBloqueo::encolar(std::unique_ptr<TrabajoBase> trabajo) {
  std::unique_lock lock(estado_->m);
  if (estado_->ociosos > estado_->cola.size() || estado_->hilos >= estado_->maximo) {
    estado_->cola.push_back(std::move(trabajo));
    estado_->hay_trabajo.notify_one();
    return;
  }
  ++estado_->hilos;
  lock.unlock();
  try {
    std::thread(hilo_del_pool, estado_, std::move(trabajo)).detach();
  } catch (...) {
    // No thread could be started: the work waits for a thread that exists,
    // or runs here when there is none.
    lock.lock();
    --estado_->hilos;
    if (estado_->hilos > 0) {
      estado_->cola.push_back(std::move(trabajo));
      estado_->hay_trabajo.notify_one();
      return;
    }
    lock.unlock();
    if (trabajo) trabajo->correr();
  }
}

// ---- Runtime -----------------------------------------------------------------

Runtime::Runtime(unsigned hilos) : trabajo_(boost::asio::make_work_guard(io_)) {
  if (hilos == 0) hilos = std::max(1u, std::thread::hardware_concurrency());
  try {
    for (unsigned i = 0; i < hilos; ++i) hilos_.emplace_back([this] { io_.run(); });
  } catch (...) {
    io_.stop();
    for (auto& h : hilos_) h.join();
    throw;
  }
}

Runtime::~Runtime() {
  io_.stop();
  for (auto& h : hilos_) h.join();
}

// ---- Aviso -------------------------------------------------------------------

struct Aviso::Estado {
  std::mutex m;
  bool dado = false;
  std::uint64_t siguiente = 1;
  std::vector<std::pair<std::uint64_t, std::function<void()>>> llamadas;
};

Aviso::Aviso() : estado_(std::make_shared<Estado>()) {}

Aviso::Suscripcion::~Suscripcion() {
  if (auto e = estado_.lock()) {
    std::function<void()> quitada;  // destroyed outside the lock
    std::lock_guard lock(e->m);
    for (auto it = e->llamadas.begin(); it != e->llamadas.end(); ++it)
      if (it->first == id_) {
        quitada = std::move(it->second);
        e->llamadas.erase(it);
        break;
      }
  }
}

void Aviso::dar() {
  std::vector<std::pair<std::uint64_t, std::function<void()>>> llamadas;
  {
    std::lock_guard lock(estado_->m);
    if (estado_->dado) return;
    estado_->dado = true;
    llamadas.swap(estado_->llamadas);
  }
  for (auto& [id, f] : llamadas) f();
}

bool Aviso::dado() const {
  std::lock_guard lock(estado_->m);
  return estado_->dado;
}

Aviso::Suscripcion Aviso::al_darse(std::function<void()> f) {
  Suscripcion s;
  {
    std::lock_guard lock(estado_->m);
    if (!estado_->dado) {
      s.estado_ = estado_;
      s.id_ = estado_->siguiente++;
      estado_->llamadas.emplace_back(s.id_, std::move(f));
      return s;
    }
  }
  f();
  return s;
}

boost::asio::awaitable<void> Aviso::esperar() {
  // Keeps a reference: the event may be dropped by its owner while we wait.
  Aviso propio = *this;
  std::optional<Suscripcion> suscripcion;
  co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void()>(
      [&](auto manejador) {
        auto ex = boost::asio::get_associated_executor(manejador);
        auto compartido = std::make_shared<decltype(manejador)>(std::move(manejador));
        suscripcion.emplace(propio.al_darse([compartido, ex] {
          boost::asio::post(ex, [compartido] { std::move (*compartido)(); });
        }));
      },
      boost::asio::use_awaitable);
}

// ---- ManijaTarea -------------------------------------------------------------

struct ManijaTarea::Estado {
  mutable std::mutex m;
  mutable std::condition_variable fin;
  bool terminada = false;
};

bool ManijaTarea::terminada() const {
  std::lock_guard lock(estado_->m);
  return estado_->terminada;
}

void ManijaTarea::esperar() const {
  std::unique_lock lock(estado_->m);
  estado_->fin.wait(lock, [&] { return estado_->terminada; });
}

bool ManijaTarea::esperar_hasta(std::chrono::steady_clock::time_point limite) const {
  std::unique_lock lock(estado_->m);
  return estado_->fin.wait_until(lock, limite, [&] { return estado_->terminada; });
}

ManijaTarea lanzar(const boost::asio::any_io_executor& ex, boost::asio::awaitable<void> tarea) {
  ManijaTarea manija;
  manija.estado_ = std::make_shared<ManijaTarea::Estado>();
  boost::asio::co_spawn(ex, std::move(tarea), [e = manija.estado_](std::exception_ptr) {
    std::lock_guard lock(e->m);
    e->terminada = true;
    e->fin.notify_all();
  });
  return manija;
}

}  // namespace servidor::ejecucion
