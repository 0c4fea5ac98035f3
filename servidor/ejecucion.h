// The asynchronous runtime the whole server runs on: I/O threads (one per
// two processors) that carry the listeners and the connections, a separate pool
// of threads for blocking work (the request dispatch and every database or
// file access), one-shot events that any thread can give and any task can
// wait for, and join handles of spawned tasks.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "puro/resultado.h"

namespace servidor::ejecucion {

// The runtime's limit of threads for blocking work.
inline constexpr std::size_t kMaximoHilosBloqueo = 512;

// Threads for blocking work, started when work arrives and no thread is free
// (up to `maximo`), and ended after `reposo` without work: an idle server
// keeps none of them awake.
class PoolBloqueo {
 public:
  // Starts a detached thread running `cuerpo`; throws std::system_error when
  // the system has no thread to give (what std::thread does).
  using Arrancador = std::function<void(std::function<void()> cuerpo)>;

  explicit PoolBloqueo(std::size_t maximo = kMaximoHilosBloqueo,
                       std::chrono::milliseconds reposo = std::chrono::seconds(10), Arrancador arrancar = {});
  // Waits for the work already handed over.
  ~PoolBloqueo();
  PoolBloqueo(const PoolBloqueo&) = delete;
  PoolBloqueo& operator=(const PoolBloqueo&) = delete;

  // Runs `trabajo` on one of the pool's threads. Work beyond the thread limit
  // waits its turn.
  template <class F>
  void enviar(F&& trabajo) {
    encolar(std::make_unique<Trabajo<std::decay_t<F>>>(std::forward<F>(trabajo)));
  }

  // Threads alive at this moment, busy or idle.
  std::size_t hilos() const;

  struct TrabajoBase {
    virtual ~TrabajoBase() = default;
    virtual void correr() = 0;
  };
  struct Estado;

 private:
  template <class F>
  struct Trabajo final : TrabajoBase {
    explicit Trabajo(F f) : f_(std::move(f)) {}
    void correr() override { f_(); }
    F f_;
  };
  void encolar(std::unique_ptr<TrabajoBase> trabajo);
  std::shared_ptr<Estado> estado_;
  Arrancador arrancar_;
};

// The I/O side: `hilos` threads (0: one per two processors, at least one),
// each running an io_context of its own, kept alive while the runtime
// exists, and its pool for blocking work. Every request takes about as much
// processor time on the pool as on its I/O thread: with a thread per
// processor, under load the I/O threads took the processors that the
// pool's work was waiting for. A connection stays on one thread from accept to close
// (ejecutor_para_conexion), so its handlers never hop between I/O threads and
// the answer from the blocking pool wakes the one thread that waits for it.
// One io_context shared by every thread woke idle threads at each event only
// for them to find nothing to do; at a few connections those wake-ups, not
// the work, set the pace.
class Runtime {
 public:
  // Throws std::system_error when the threads cannot be started.
  explicit Runtime(unsigned hilos = 0);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The first thread's context, run by that thread alone: the listeners and
  // the start-up's own tasks. Work meant to spread over the threads gets its
  // executor from ejecutor_para_conexion.
  boost::asio::io_context& contexto() { return *contextos_.front(); }
  boost::asio::any_io_executor executor() { return contexto().get_executor(); }
  PoolBloqueo& bloqueo() { return bloqueo_; }
  std::size_t hilos() const { return hilos_.size(); }

  struct Reparto;  // the ring of contexts, inside the runtime's own code

 private:
  std::vector<std::unique_ptr<boost::asio::io_context>> contextos_;
  std::unique_ptr<Reparto> reparto_;
  std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> trabajo_;
  PoolBloqueo bloqueo_;
  std::vector<std::thread> hilos_;
};

// The executor a connection accepted on `base` runs on: the next I/O thread
// of base's runtime in turn, or a strand of `base` when base belongs to no
// runtime.
boost::asio::any_io_executor ejecutor_para_conexion(const boost::asio::any_io_executor& base);

namespace detalle {
template <class V, class F>
puro::Resultado<V, std::string> correr_capturando(F& f) {
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
      f();
      return puro::Nada{};
    } else {
      return V(f());
    }
  } catch (const std::exception& e) {
    return puro::falla(std::string(e.what()));
  } catch (...) {
    return puro::falla(std::string("falla desconocida"));
  }
}
}  // namespace detalle

// Runs `f` on the blocking pool and resumes the awaiting task on its own
// executor with f's value (puro::Nada for void), or with the text of an
// exception that escaped `f` (such a stage is a failure, not a crash).
template <class F>
auto en_bloqueo(PoolBloqueo& pool, F f) {
  using R = std::invoke_result_t<F&>;
  using V = std::conditional_t<std::is_void_v<R>, puro::Nada, R>;
  using Res = puro::Resultado<V, std::string>;
  return boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void(Res)>(
      [&pool](auto manejador, F f) {
        auto ex = boost::asio::get_associated_executor(manejador);
        pool.enviar([f = std::move(f), m = std::move(manejador), ex]() mutable {
          Res r = detalle::correr_capturando<V>(f);
          boost::asio::post(ex, [m = std::move(m), r = std::move(r)]() mutable { std::move(m)(std::move(r)); });
        });
      },
      boost::asio::use_awaitable, std::move(f));
}

// The end of a stage of en_bloqueo_y_luego: called once, from any thread.
template <class V>
using FinDeEtapa = std::function<void(puro::Resultado<V, std::string>)>;

// Runs `f` on the blocking pool as en_bloqueo does; then, on the same
// thread, `luego` gets f's result and the stage's end, and the awaiting task
// resumes when that end is called: by `luego` at once, or later by any
// thread it handed the end to (so that the pool's thread need not wait for
// what comes after f). `luego` must not throw, and must see that the end is
// called exactly once.
template <class F, class L>
auto en_bloqueo_y_luego(PoolBloqueo& pool, F f, L luego) {
  using R = std::invoke_result_t<F&>;
  using V = std::conditional_t<std::is_void_v<R>, puro::Nada, R>;
  using Res = puro::Resultado<V, std::string>;
  return boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void(Res)>(
      [&pool](auto manejador, F f, L luego) {
        auto ex = boost::asio::get_associated_executor(manejador);
        // Shared, so that the end can travel as a std::function.
        auto m = std::make_shared<decltype(manejador)>(std::move(manejador));
        pool.enviar([f = std::move(f), luego = std::move(luego), m = std::move(m), ex]() mutable {
          FinDeEtapa<V> fin = [m = std::move(m), ex](Res r) mutable {
            boost::asio::post(ex, [m = std::move(m), r = std::move(r)]() mutable { std::move(*m)(std::move(r)); });
          };
          luego(detalle::correr_capturando<V>(f), std::move(fin));
        });
      },
      boost::asio::use_awaitable, std::move(f), std::move(luego));
}

// A one-shot event: given once, from any thread; waited for by callbacks or
// by tasks on any executor.
class Aviso {
  struct Estado;

 public:
  Aviso();

  // Keeps a callback registered; dropping it removes the callback.
  class Suscripcion {
   public:
    Suscripcion() = default;
    Suscripcion(Suscripcion&&) noexcept = default;
    Suscripcion& operator=(Suscripcion&&) noexcept = default;
    ~Suscripcion();

   private:
    friend class Aviso;
    std::weak_ptr<Estado> estado_;
    std::uint64_t id_ = 0;
  };

  // Gives the event; later calls do nothing. Callbacks run on this thread.
  void dar();
  bool dado() const;
  // Runs `f` once when the event is given: at once, on this thread, when it
  // already was.
  [[nodiscard]] Suscripcion al_darse(std::function<void()> f);
  // Completes on the awaiting task's executor once the event is given.
  boost::asio::awaitable<void> esperar();

 private:
  std::shared_ptr<Estado> estado_;
};

// Tells whether a spawned task has ended and lets a thread outside the
// runtime (the main thread) wait for it.
class ManijaTarea {
 public:
  bool terminada() const;
  void esperar() const;
  // False when the instant came first.
  bool esperar_hasta(std::chrono::steady_clock::time_point limite) const;

 private:
  friend ManijaTarea lanzar(const boost::asio::any_io_executor&, boost::asio::awaitable<void>);
  struct Estado;
  std::shared_ptr<Estado> estado_;
};

// Starts the task on `ex`. An exception that escapes it ends the task (the
// handle then reports it as ended) without taking the process down.
ManijaTarea lanzar(const boost::asio::any_io_executor& ex, boost::asio::awaitable<void> tarea);

}  // namespace servidor::ejecucion
