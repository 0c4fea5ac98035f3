#include "servidor/ejecucion.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>

#include <openssl/crypto.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "nucleo/conexion.h"
#include "plataforma/memoria.h"

namespace servidor::ejecucion {

// Every blocking thread may hold a session of one file at once: a pool keeps
// that many idle connections per file, and no more.
static_assert(kMaximoHilosBloqueo == nucleo::kOciosasPorBase);

// ---- PoolBloqueo -------------------------------------------------------------

namespace {

// How long a thread that just finished its work looks for the next piece
// before it goes to sleep. Waking a sleeping thread costs tens of
// microseconds (more on a virtual machine), more than answering a short
// request, and a client that is waiting for its answers sends the next
// request within that time; an idle server spins once, after its last work.
// Every thread that looks (here and on the I/O threads) offers its processor
// to any other ready thread between looks: when the machine has more ready
// threads than processors, the work looked for is often on a thread waiting
// for one, and a looking thread that kept its processor held that work back
// (on a loaded 15-core machine, yielding gave about 40% more answers per
// second at 64 connections and half the pool's processor time per answer).
// With processors to spare the yield returns at once.
constexpr auto kBusquedaAntesDeDormir = std::chrono::microseconds(100);

// How many idle threads look for work at once; the others sleep at once.
// Work goes to a looking thread first, so a few of them catch it as well as
// many would, and under load every thread beyond them that spun took a
// processor from one that had work.
constexpr int kBuscadores = 2;

// One pool thread as the pool sees it. Work is handed to an idle thread
// directly, in its own slot, so that waking it never makes it fight the
// senders for the pool's lock. The thread sleeps on a condition variable of
// its own, not on a semaphore: libstdc++ 12's timed semaphore wait, whenever
// its first sleep ends without the count, goes on polling with sleeps of up
// to 64 ms that no release cuts short.
struct Obrero {
  std::mutex m;
  std::condition_variable cv;
  std::atomic<bool> listo{false};                     // trabajo holds this thread's next work
  std::unique_ptr<PoolBloqueo::TrabajoBase> trabajo;  // written before listo
};

}  // namespace

// Shared with the threads themselves, so that a thread that is leaving never
// touches freed memory.
struct PoolBloqueo::Estado {
  std::mutex m;
  std::condition_variable sin_hilos;
  std::deque<std::unique_ptr<TrabajoBase>> cola;  // work waiting for a thread
  std::deque<Obrero*> ociosos;                    // the first choice last
  std::atomic<int> buscando{0};                   // idle threads looking for work before they sleep
  std::size_t maximo = 0;
  std::chrono::milliseconds reposo{0};
  std::size_t hilos = 0;
  bool cerrando = false;
};

namespace {

// Runs a piece of work, and frees it, counted as work under way: the
// allocator's free memory is not handed back meanwhile.
void correr_en_obra(std::unique_ptr<PoolBloqueo::TrabajoBase> trabajo) {
  plataforma::memoria::EnObra obra;
  trabajo->correr();
  trabajo.reset();
}

void entregar(Obrero& o, std::unique_ptr<PoolBloqueo::TrabajoBase> trabajo) {
  o.trabajo = std::move(trabajo);
  // Notified under the lock: once the thread has seen its work it may run it
  // and end, and it takes this lock before it goes (hilo_del_pool).
  std::lock_guard lock(o.m);
  o.listo.store(true, std::memory_order_release);
  o.cv.notify_one();
}

// Waits for the slot to be filled, until `limite`; false when it came first.
// A thread counted in `buscando` looks for its work for a while before it
// sleeps, and leaves the count when it stops looking.
bool esperar_entrega(Obrero& o, std::chrono::steady_clock::time_point limite,
                     std::atomic<int>* buscando = nullptr) {
  if (buscando) {
    const auto fin_busqueda = std::chrono::steady_clock::now() + kBusquedaAntesDeDormir;
    bool llego = false;
    do {
      for (int i = 0; i < 64 && !llego; ++i) llego = o.listo.load(std::memory_order_acquire);
      if (!llego) sched_yield();
    } while (!llego && std::chrono::steady_clock::now() < fin_busqueda);
    buscando->fetch_sub(1, std::memory_order_relaxed);
    if (llego) return true;
  }
  std::unique_lock lock(o.m);
  return o.cv.wait_until(lock, limite, [&] { return o.listo.load(std::memory_order_acquire); });
}

void hilo_del_pool(std::shared_ptr<PoolBloqueo::Estado> e, std::unique_ptr<PoolBloqueo::TrabajoBase> primero) {
  Obrero yo;
  std::unique_ptr<PoolBloqueo::TrabajoBase> trabajo = std::move(primero);
  std::unique_lock lock(e->m, std::defer_lock);
  while (true) {
    if (trabajo) correr_en_obra(std::move(trabajo));
    lock.lock();
    if (!e->cola.empty()) {
      trabajo = std::move(e->cola.front());
      e->cola.pop_front();
      lock.unlock();
      continue;
    }
    if (e->cerrando) break;
    yo.listo.store(false, std::memory_order_relaxed);
    const bool buscar = e->buscando.load(std::memory_order_relaxed) < kBuscadores;
    if (buscar) {
      e->buscando.fetch_add(1, std::memory_order_relaxed);
      e->ociosos.push_back(&yo);
    } else {
      e->ociosos.push_front(&yo);
    }
    lock.unlock();
    if (!esperar_entrega(yo, std::chrono::steady_clock::now() + e->reposo, buscar ? &e->buscando : nullptr)) {
      lock.lock();
      auto it = std::find(e->ociosos.begin(), e->ociosos.end(), &yo);
      if (it != e->ociosos.end()) {
        e->ociosos.erase(it);
        break;  // rested long enough: this thread ends
      }
      // A sender took this thread just as it timed out: its work is coming.
      lock.unlock();
      esperar_entrega(yo, std::chrono::steady_clock::time_point::max());
    }
    trabajo = std::move(yo.trabajo);
    if (!trabajo) {  // woken without work: the pool is closing
      lock.lock();
      break;
    }
  }
  { std::lock_guard ultimo_envio(yo.m); }  // a sender still inside entregar is done with `yo`
  // What OpenSSL keeps for this thread (its error queue, mostly) is freed
  // while the thread still counts: left to the thread's own end, it could
  // still be held after the pool's destructor returned, and a process
  // ending then would leave it behind.
  lock.unlock();
  OPENSSL_thread_stop();
  lock.lock();
  if (--e->hilos == 0) e->sin_hilos.notify_all();
}

}  // namespace

PoolBloqueo::PoolBloqueo(std::size_t maximo, std::chrono::milliseconds reposo, Arrancador arrancar)
    : estado_(std::make_shared<Estado>()), arrancar_(std::move(arrancar)) {
  estado_->maximo = maximo == 0 ? 1 : maximo;
  estado_->reposo = reposo;
  if (!arrancar_) arrancar_ = [](std::function<void()> cuerpo) { std::thread(std::move(cuerpo)).detach(); };
}

PoolBloqueo::~PoolBloqueo() {
  std::unique_lock lock(estado_->m);
  estado_->cerrando = true;
  for (Obrero* o : estado_->ociosos) entregar(*o, nullptr);
  estado_->ociosos.clear();
  estado_->sin_hilos.wait(lock, [&] { return estado_->hilos == 0; });
}

std::size_t PoolBloqueo::hilos() const {
  std::lock_guard lock(estado_->m);
  return estado_->hilos;
}

void PoolBloqueo::encolar(std::unique_ptr<TrabajoBase> trabajo) {
  std::unique_lock lock(estado_->m);
  if (!estado_->ociosos.empty()) {
    Obrero* o = estado_->ociosos.back();
    estado_->ociosos.pop_back();
    lock.unlock();
    entregar(*o, std::move(trabajo));
    return;
  }
  if (estado_->hilos >= estado_->maximo) {
    estado_->cola.push_back(std::move(trabajo));
    return;
  }
  ++estado_->hilos;
  lock.unlock();
  // Shared, so that the thread's body can travel as a std::function and the
  // work comes back here when no thread starts.
  auto caja = std::make_shared<std::unique_ptr<TrabajoBase>>(std::move(trabajo));
  try {
    arrancar_([e = estado_, caja] { hilo_del_pool(e, std::move(*caja)); });
  } catch (...) {
    trabajo = std::move(*caja);
    // No thread could be started. A thread may have gone idle meanwhile: the
    // work goes to it, since an idle thread looks at the queue no more and
    // would end after its rest with the work still queued. Otherwise it waits
    // for a busy thread; when there is none (another start failed too), this
    // thread runs what waits, so nothing stays queued without a thread.
    lock.lock();
    --estado_->hilos;
    if (!estado_->ociosos.empty()) {
      Obrero* o = estado_->ociosos.back();
      estado_->ociosos.pop_back();
      lock.unlock();
      entregar(*o, std::move(trabajo));
      return;
    }
    estado_->cola.push_back(std::move(trabajo));
    while (estado_->hilos == 0 && !estado_->cola.empty()) {
      auto aqui = std::move(estado_->cola.front());
      estado_->cola.pop_front();
      lock.unlock();
      if (aqui) correr_en_obra(std::move(aqui));
      lock.lock();
    }
  }
}

// ---- Runtime -----------------------------------------------------------------

// Installed in every context of a runtime: the ring of its contexts that new
// connections are dealt over.
struct Runtime::Reparto {
  std::vector<boost::asio::io_context*> contextos;
  std::atomic<std::size_t> siguiente{0};

  boost::asio::any_io_executor tomar() {
    auto i = siguiente.fetch_add(1, std::memory_order_relaxed) % contextos.size();
    return contextos[i]->get_executor();
  }
};

namespace {

class ServicioReparto final : public boost::asio::execution_context::service {
 public:
  static boost::asio::execution_context::id id;
  ServicioReparto(boost::asio::execution_context& ctx, Runtime::Reparto* reparto = nullptr)
      : service(ctx), reparto(reparto) {}
  Runtime::Reparto* const reparto;

 private:
  void shutdown() override {}
};

boost::asio::execution_context::id ServicioReparto::id;

// How long an I/O thread keeps looking for ready handlers after its last one
// before it sleeps in the kernel: long enough for the blocking pool to answer
// a short request, so that the answer finds the thread awake instead of
// waking it.
constexpr auto kBusquedaDeIo = std::chrono::microseconds(50);

void correr_contexto(boost::asio::io_context& io) {
  while (io.run_one() > 0) {
    auto fin = std::chrono::steady_clock::now() + kBusquedaDeIo;
    while (!io.stopped()) {
      if (io.poll() > 0) fin = std::chrono::steady_clock::now() + kBusquedaDeIo;
      else if (std::chrono::steady_clock::now() >= fin) break;
      else sched_yield();  // as the pool's looking threads do
    }
  }
}

}  // namespace

Runtime::Runtime(unsigned hilos) : reparto_(std::make_unique<Reparto>()) {
  if (hilos == 0) hilos = std::max(1u, std::thread::hardware_concurrency() / 2);
  for (unsigned i = 0; i < hilos; ++i) {
    contextos_.push_back(std::make_unique<boost::asio::io_context>(1));
    reparto_->contextos.push_back(contextos_.back().get());
    boost::asio::make_service<ServicioReparto>(*contextos_.back(), reparto_.get());
    trabajo_.push_back(boost::asio::make_work_guard(*contextos_.back()));
  }
  try {
    for (auto& io : contextos_) hilos_.emplace_back([&io = *io] { correr_contexto(io); });
  } catch (...) {
    for (auto& io : contextos_) io->stop();
    for (auto& h : hilos_) h.join();
    throw;
  }
}

Runtime::~Runtime() {
  for (auto& io : contextos_) io->stop();
  for (auto& h : hilos_) h.join();
}

boost::asio::any_io_executor ejecutor_para_conexion(const boost::asio::any_io_executor& base) {
  auto& contexto = boost::asio::query(base, boost::asio::execution::context);
  if (boost::asio::has_service<ServicioReparto>(contexto))
    return boost::asio::use_service<ServicioReparto>(contexto).reparto->tomar();
  return boost::asio::make_strand(base);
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
