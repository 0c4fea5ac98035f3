/*
 * Drives real windows, each with its message loop on its own thread, by posting and sending from
 * the test's thread. One procedure serves them all and records what it receives in a shared,
 * locked log that the tests read back. Closing follows the whole chain: WM_CLOSE goes to
 * por_defecto, which destroys the window; WM_DESTROY then asks for the quit, and the loop ends
 * with code 3. Tests that read the log clear it before they create their windows.
 */
#include "plataforma/ventanas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace plataforma::ventanas {
namespace {

using namespace std::chrono_literals;

// What the test procedure saw, shared with the test body.
struct Visto {
  std::mutex m;
  std::vector<std::uint32_t> mensajes;
  std::vector<std::uintptr_t> temporizadores;
  void limpiar() {
    std::lock_guard l(m);
    mensajes.clear();
    temporizadores.clear();
  }
  std::vector<std::uint32_t> copia() {
    std::lock_guard l(m);
    return mensajes;
  }
  size_t tics(std::uintptr_t id) {
    std::lock_guard l(m);
    return static_cast<size_t>(std::count(temporizadores.begin(), temporizadores.end(), id));
  }
};
Visto visto;

constexpr std::uint32_t kPregunta = WM_APP + 7;

std::intptr_t procedimiento(Hwnd h, std::uint32_t msg, std::uintptr_t w, std::intptr_t l) {
  {
    // Held only for the record: por_defecto answers WM_CLOSE by calling this procedure again with
    // WM_DESTROY, which would lock the same mutex twice.
    std::lock_guard g(visto.m);
    visto.mensajes.push_back(msg);
    if (msg == WM_TIMER) visto.temporizadores.push_back(w);
  }
  if (msg == WM_DESTROY) {
    postear_salida(3);
    return 0;
  }
  if (msg == kPregunta) return static_cast<std::intptr_t>(w) * 2;
  return por_defecto(h, msg, w, l);
}

// The registry lasts as long as the process and refuses a taken name, so the static lets every
// test call this while the class is registered once.
void registrar_una_vez() {
  static bool hecho = registrar_clase("Prueba.Ventanas", procedimiento);
  ASSERT_TRUE(hecho);
}

// Runs one window with its message loop on a thread of its own.
class VentanaEnHilo {
 public:
  // The class must be registered before: the constructor returns only when the thread has stored a
  // handle other than 0.
  VentanaEnHilo() {
    hilo_ = std::thread([this] {
      Hwnd h = crear_ventana("Prueba.Ventanas", "x");
      hwnd_.store(h);
      Mensaje m;
      int r;
      while ((r = obtener_mensaje(m)) > 0) despachar(m);
      // The loop ended with WM_QUIT, whose `w` carries the code given to postear_salida.
      codigo_.store(static_cast<int>(m.w));
    });
    while (hwnd_.load() == 0) std::this_thread::sleep_for(1ms);
  }
  ~VentanaEnHilo() { terminar(); }
  Hwnd hwnd() const { return hwnd_.load(); }
  // May be called twice, as when a test calls it and the destructor follows: after the join the
  // thread is no longer joinable. `hwnd_` keeps the dead handle.
  void terminar() {
    if (!hilo_.joinable()) return;
    postear(hwnd_.load(), WM_CLOSE, 0, 0);
    hilo_.join();
  }
  int codigo() const { return codigo_.load(); }

 private:
  std::atomic<Hwnd> hwnd_{0};
  std::atomic<int> codigo_{-1};
  std::thread hilo_;
};

TEST(Ventanas, CerrarDestruyeLaVentanaYTerminaElBucle) {
  registrar_una_vez();
  visto.limpiar();
  auto v = std::make_unique<VentanaEnHilo>();
  Hwnd h = v->hwnd();
  EXPECT_TRUE(existe(h));
  ASSERT_TRUE(postear(h, WM_APP + 1, 0, 0));
  ASSERT_TRUE(postear(h, WM_APP + 2, 0, 0));
  v->terminar();
  EXPECT_EQ(v->codigo(), 3);
  EXPECT_EQ(visto.copia(), (std::vector<std::uint32_t>{WM_APP + 1, WM_APP + 2, WM_CLOSE, WM_DESTROY}));
  EXPECT_FALSE(existe(h));
  EXPECT_FALSE(postear(h, WM_APP, 0, 0));
  EXPECT_EQ(ultimo_error(), "Controlador de ventana no válido. (os error 1400)");
  // Without a window the answer is immediate; the default limit of 10 s is not waited out.
  EXPECT_FALSE(enviar(h, kPregunta, 1, 0).has_value());
}

TEST(Ventanas, EnviarDesdeOtroHiloEsperaLaRespuesta) {
  registrar_una_vez();
  VentanaEnHilo v;
  // The procedure doubles `w` on the window's thread: 21 comes back as 42.
  EXPECT_EQ(enviar(v.hwnd(), kPregunta, 21, 0), std::optional<std::intptr_t>(42));
  EXPECT_EQ(enviar(v.hwnd(), WM_QUERYENDSESSION, 0, 0), std::optional<std::intptr_t>(1));
}

TEST(Ventanas, TemporizadoresRepitenHastaQueSeMatan) {
  registrar_una_vez();
  visto.limpiar();
  VentanaEnHilo v;
  ASSERT_TRUE(fijar_temporizador(v.hwnd(), 5, 20));
  ASSERT_TRUE(fijar_temporizador(v.hwnd(), 6, 10'000));
  auto hasta = std::chrono::steady_clock::now() + 5s;
  while (visto.tics(5) < 3 && std::chrono::steady_clock::now() < hasta) std::this_thread::sleep_for(5ms);
  EXPECT_GE(visto.tics(5), 3u);
  EXPECT_TRUE(matar_temporizador(v.hwnd(), 5));
  // Nothing was left to erase, so the second call answers false.
  EXPECT_FALSE(matar_temporizador(v.hwnd(), 5));
  // Lets a tick taken just before the kill reach the log; the 80 ms that follow would hold about
  // four more periods of 20 ms.
  std::this_thread::sleep_for(30ms);
  size_t antes = visto.tics(5);
  std::this_thread::sleep_for(80ms);
  EXPECT_EQ(visto.tics(5), antes);
  EXPECT_EQ(visto.tics(6), 0u);
}

TEST(Ventanas, DifundirLlegaATodasYUnHiloQueTerminaSeLlevaSusVentanas) {
  registrar_una_vez();
  visto.limpiar();
  Hwnd huerfana = 0;
  // The thread's queue object is destroyed before join returns, and it takes the window along
  // although nobody destroyed it.
  std::thread([&] { huerfana = crear_ventana("Prueba.Ventanas", "x"); }).join();
  EXPECT_NE(huerfana, 0u);
  EXPECT_FALSE(existe(huerfana));
  {
    VentanaEnHilo a, b;
    std::uint32_t creada = registrar_mensaje("TaskbarCreated");
    EXPECT_EQ(registrar_mensaje("TaskbarCreated"), creada);
    EXPECT_NE(registrar_mensaje("Otro"), creada);
    EXPECT_GE(creada, 0xC000u);
    difundir(creada, 0, 0);
    auto hasta = std::chrono::steady_clock::now() + 5s;
    auto cuantas = [&] {
      auto m = visto.copia();
      return std::count(m.begin(), m.end(), creada);
    };
    while (cuantas() < 2 && std::chrono::steady_clock::now() < hasta) std::this_thread::sleep_for(1ms);
    // Both windows write to the same log, so one broadcast shows up once for each.
    EXPECT_EQ(cuantas(), 2);
  }
}

TEST(Ventanas, ClasesYVentanasQueNoSePuedenCrear) {
  registrar_una_vez();
  EXPECT_FALSE(registrar_clase("Prueba.Ventanas", procedimiento));
  EXPECT_EQ(ultimo_error(), "La clase ya existe. (os error 1410)");
  EXPECT_EQ(crear_ventana("No.Registrada", "x"), 0u);
  EXPECT_EQ(ultimo_error(), "No se encuentra la clase de ventana. (os error 1407)");
}

}  // namespace
}  // namespace plataforma::ventanas
