/*
 * Keeps a process-wide registry of windows, classes and message numbers, and one queue per thread
 * that its windows share. Posting, and sending from another thread, look the window up, put the
 * message in its owner's queue and wake that thread, which takes it in obtener_mensaje. Posted
 * messages then reach the procedure through despachar, while sent ones run inside the wait. The
 * registry's mutex and a queue's are never held together, and neither is held while a window
 * procedure runs, so a procedure may call back into these functions.
 */
#include "plataforma/ventanas.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace plataforma::ventanas {
namespace {

using Reloj = std::chrono::steady_clock;

// Shared by the sender and the queue: a sender that gives up at its limit leaves a valid object
// behind, and the late answer goes into a promise nobody reads.
struct Enviado {
  Mensaje m;
  std::promise<std::intptr_t> respuesta;
};

struct Temporizador {
  Hwnd ventana;
  std::uintptr_t id;
  std::chrono::milliseconds periodo;
  Reloj::time_point vence;
};

// `m` guards the other fields. Only the owning thread waits on `cv`; the others notify it after a
// change.
struct Cola {
  std::mutex m;
  std::condition_variable cv;
  std::deque<Mensaje> publicados;
  std::deque<std::shared_ptr<Enviado>> enviados;
  std::vector<Temporizador> temporizadores;
  bool salir = false;
  int codigo_salida = 0;
};

struct Ventana {
  std::shared_ptr<Cola> cola;
  Procedimiento procedimiento;
};

struct Registro {
  std::mutex m;
  std::map<Hwnd, Ventana> ventanas;
  std::map<std::string, Procedimiento, std::less<>> clases;
  std::map<std::string, std::uint32_t, std::less<>> mensajes;
  // Goes up by 0x10 for each window (0x10010, 0x10020, ...) and never back, so a stale handle
  // finds no window instead of a newer one.
  Hwnd siguiente = 0x10010;
  std::uint32_t siguiente_mensaje = 0xC000;
};

// Never destroyed: windows of detached threads may outlive static teardown.
Registro& registro() {
  static Registro* r = new Registro;
  return *r;
}

void olvidar_ventanas_de(const std::shared_ptr<Cola>& cola);

// The calling thread's queue; a thread that ends takes its windows with it,
// as on Windows.
struct Hilo {
  std::shared_ptr<Cola> cola = std::make_shared<Cola>();
  ~Hilo() { olvidar_ventanas_de(cola); }
};
thread_local Hilo hilo;
// Written on failure only: a call that succeeds leaves the earlier text in place.
thread_local std::string error_del_hilo;

// Erases the windows without sending them WM_DESTROY; the queue itself lasts while somebody still
// holds a pointer to it.
void olvidar_ventanas_de(const std::shared_ptr<Cola>& cola) {
  auto& r = registro();
  std::lock_guard l(r.m);
  std::erase_if(r.ventanas, [&](const auto& par) { return par.second.cola == cola; });
}

// Answers a copy, so the caller can use the procedure and the queue once the registry's lock is
// released, even if the window is erased meanwhile.
std::optional<Ventana> buscar(Hwnd h) {
  auto& r = registro();
  std::lock_guard l(r.m);
  auto it = r.ventanas.find(h);
  if (it == r.ventanas.end()) return std::nullopt;
  return it->second;
}

void fallar_con(std::string texto) { error_del_hilo = std::move(texto); }

constexpr const char* kVentanaInvalida = "Controlador de ventana no válido. (os error 1400)";

}  // namespace

std::uint32_t registrar_mensaje(std::string_view nombre) {
  auto& r = registro();
  std::lock_guard l(r.m);
  auto it = r.mensajes.find(nombre);
  if (it != r.mensajes.end()) return it->second;
  std::uint32_t n = r.siguiente_mensaje++;
  r.mensajes.emplace(std::string(nombre), n);
  return n;
}

bool registrar_clase(std::string_view nombre, Procedimiento procedimiento) {
  auto& r = registro();
  std::lock_guard l(r.m);
  if (procedimiento == nullptr) {
    fallar_con("El parámetro no es correcto. (os error 87)");
    return false;
  }
  if (!r.clases.emplace(std::string(nombre), procedimiento).second) {
    fallar_con("La clase ya existe. (os error 1410)");
    return false;
  }
  return true;
}

Hwnd crear_ventana(std::string_view clase, std::string_view) {
  auto& r = registro();
  std::lock_guard l(r.m);
  auto it = r.clases.find(clase);
  if (it == r.clases.end()) {
    fallar_con("No se encuentra la clase de ventana. (os error 1407)");
    return 0;
  }
  Hwnd h = r.siguiente;
  r.siguiente += 0x10;
  // The queue stored here is what marks the owner: destruir_ventana and enviar compare it with the
  // calling thread's.
  r.ventanas.emplace(h, Ventana{hilo.cola, it->second});
  return h;
}

bool destruir_ventana(Hwnd h) {
  auto v = buscar(h);
  if (!v) {
    fallar_con(kVentanaInvalida);
    return false;
  }
  if (v->cola != hilo.cola) {
    fallar_con("Acceso denegado. (os error 5)");
    return false;
  }
  // The window still exists while its procedure handles this, so it can use its own handle;
  // whatever it posts to itself here is purged below.
  v->procedimiento(h, WM_DESTROY, 0, 0);
  {
    auto& r = registro();
    std::lock_guard l(r.m);
    r.ventanas.erase(h);
  }
  std::lock_guard l(v->cola->m);
  // Messages sent from other threads are not purged: they stay in `enviados` and are answered 0
  // when their turn comes.
  std::erase_if(v->cola->publicados, [h](const Mensaje& m) { return m.ventana == h; });
  std::erase_if(v->cola->temporizadores, [h](const Temporizador& t) { return t.ventana == h; });
  return true;
}

bool postear(Hwnd h, std::uint32_t mensaje, std::uintptr_t w, std::intptr_t l) {
  auto v = buscar(h);
  if (!v) {
    fallar_con(kVentanaInvalida);
    return false;
  }
  {
    std::lock_guard g(v->cola->m);
    v->cola->publicados.push_back({h, mensaje, w, l});
  }
  v->cola->cv.notify_all();
  return true;
}

void difundir(std::uint32_t mensaje, std::uintptr_t w, std::intptr_t l) {
  // The handles are gathered first because postear locks the registry again through buscar, and
  // that mutex is not recursive. A window destroyed in between only makes its postear answer
  // false.
  std::vector<Hwnd> todas;
  {
    auto& r = registro();
    std::lock_guard g(r.m);
    for (const auto& par : r.ventanas) todas.push_back(par.first);
  }
  for (Hwnd h : todas) postear(h, mensaje, w, l);
}

std::optional<std::intptr_t> enviar(Hwnd h, std::uint32_t mensaje, std::uintptr_t w, std::intptr_t l,
                                    std::chrono::milliseconds limite) {
  auto v = buscar(h);
  if (!v) {
    fallar_con(kVentanaInvalida);
    return std::nullopt;
  }
  // Queued, the message would wait for a loop that this thread cannot run while it waits here. The
  // limit does not apply to the direct call.
  if (v->cola == hilo.cola) return v->procedimiento(h, mensaje, w, l);
  auto e = std::make_shared<Enviado>();
  e->m = {h, mensaje, w, l};
  auto futuro = e->respuesta.get_future();
  {
    std::lock_guard g(v->cola->m);
    v->cola->enviados.push_back(e);
  }
  v->cola->cv.notify_all();
  // Giving up does not withdraw the message: it stays queued, and the procedure may still run
  // later.
  if (futuro.wait_for(limite) != std::future_status::ready) {
    fallar_con("Se excedió el tiempo de espera. (os error 1460)");
    return std::nullopt;
  }
  try {
    return futuro.get();
  } catch (const std::future_error&) {
    // The window's thread ended without taking the message.
    fallar_con(kVentanaInvalida);
    return std::nullopt;
  }
}

void postear_salida(int codigo) {
  {
    std::lock_guard g(hilo.cola->m);
    // A flag and not a queued message, so messages posted after this call are still taken before
    // the quit. A second call before then replaces the code.
    hilo.cola->salir = true;
    hilo.cola->codigo_salida = codigo;
  }
  hilo.cola->cv.notify_all();
}

int obtener_mensaje(Mensaje& m) {
  Cola& c = *hilo.cola;
  std::unique_lock l(c.m);
  for (;;) {
    if (!c.enviados.empty()) {
      auto e = c.enviados.front();
      c.enviados.pop_front();
      // Unlocked because the procedure may post or set timers on this same queue. The loop then
      // starts again from the top, so other sent messages still go before posted ones.
      l.unlock();
      auto v = buscar(e->m.ventana);
      e->respuesta.set_value(v ? v->procedimiento(e->m.ventana, e->m.mensaje, e->m.w, e->m.l) : 0);
      l.lock();
      continue;
    }
    if (!c.publicados.empty()) {
      m = c.publicados.front();
      c.publicados.pop_front();
      return 1;
    }
    if (c.salir) {
      // Cleared once answered, so the thread can run another loop afterwards.
      c.salir = false;
      m = {0, WM_QUIT, static_cast<std::uintptr_t>(c.codigo_salida), 0};
      return 0;
    }
    auto ahora = Reloj::now();
    Temporizador* proximo = nullptr;
    for (auto& t : c.temporizadores) {
      if (proximo == nullptr || t.vence < proximo->vence) proximo = &t;
    }
    if (proximo != nullptr && proximo->vence <= ahora) {
      // A late timer fires once, however many periods it missed.
      m = {proximo->ventana, WM_TIMER, proximo->id, 0};
      // Counted from now, not from the missed time: with a period of 20 ms, due at 100 and seen at
      // 170, the next is due at 190.
      proximo->vence = ahora + proximo->periodo;
      return 1;
    }
    if (proximo != nullptr) {
      // A copy: wait_until keeps reading its argument while the lock is
      // released, and another thread may set or kill a timer meanwhile.
      const auto vence = proximo->vence;
      c.cv.wait_until(l, vence);
    } else {
      c.cv.wait(l);
    }
  }
}

std::intptr_t despachar(const Mensaje& m) {
  auto v = buscar(m.ventana);
  // Possible even after the purge in destruir_ventana: postear may have found the window before it
  // was erased and queued the message later.
  if (!v) return 0;
  return v->procedimiento(m.ventana, m.mensaje, m.w, m.l);
}

std::intptr_t por_defecto(Hwnd h, std::uint32_t mensaje, std::uintptr_t, std::intptr_t) {
  // The procedure runs again, nested, with WM_DESTROY before this call returns.
  if (mensaje == WM_CLOSE) destruir_ventana(h);
  if (mensaje == WM_QUERYENDSESSION) return 1;
  return 0;
}

bool fijar_temporizador(Hwnd h, std::uintptr_t id, std::uint32_t ms) {
  auto v = buscar(h);
  if (!v) {
    fallar_con(kVentanaInvalida);
    return false;
  }
  {
    std::lock_guard g(v->cola->m);
    auto& ts = v->cola->temporizadores;
    std::erase_if(ts, [&](const Temporizador& t) { return t.ventana == h && t.id == id; });
    auto periodo = std::chrono::milliseconds(ms);
    ts.push_back({h, id, periodo, Reloj::now() + periodo});
  }
  // The owner may be asleep until a later deadline, or with none at all; waking it makes it look
  // for the nearest timer again.
  v->cola->cv.notify_all();
  return true;
}

bool matar_temporizador(Hwnd h, std::uintptr_t id) {
  auto v = buscar(h);
  if (!v) {
    fallar_con(kVentanaInvalida);
    return false;
  }
  // No wake-up is needed: a loop waiting for the killed timer wakes at the old time, finds nothing
  // due and waits again.
  std::lock_guard g(v->cola->m);
  return std::erase_if(v->cola->temporizadores,
                       [&](const Temporizador& t) { return t.ventana == h && t.id == id; }) > 0;
}

bool existe(Hwnd h) { return buscar(h).has_value(); }

std::string ultimo_error() { return error_del_hilo; }

}  // namespace plataforma::ventanas
