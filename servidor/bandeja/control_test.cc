/*
 * Checks the menu and the log folder by calling their functions directly, then drives the whole
 * icon on a real thread. The Bandeja fixture swaps the notification area and the desktop for
 * simulated ones that keep diaries. Tests change the server view, the copy flag or the clock, send
 * a message that is handled before the call returns, and read the diaries. The icon's time moves
 * just when a test sets it, so the waits take no real time.
 */
#include "servidor/bandeja/control.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "plataforma/escritorio.h"
#include "plataforma/notificacion.h"
#include "pruebas/apoyo.h"
#include "servidor/main/estado.h"

namespace servidor::bandeja {
namespace {

namespace fs = std::filesystem;
namespace v = plataforma::ventanas;
using namespace std::chrono_literals;
using redes::firewall::EstadoRegla;

// The menu as the simulated area writes it: grayed lines between brackets.
std::string como_menu(const std::vector<ItemMenu>& items) {
  std::string r;
  for (const auto& it : items) {
    if (!r.empty()) r += " | ";
    // Separators are tested first: they are disabled too, and would otherwise be written as "[]".
    r += it.separador ? "-" : it.habilitado ? it.etiqueta : "[" + it.etiqueta + "]";
  }
  return r;
}

// The default ip equals the host_qr set for a failed network, so cases that show a changed address
// pass another ip.
FotoBandeja foto(bool red_ok, bool recuperacion = false, bool cerrando = false,
                 std::optional<std::string> ip = "192.168.1.20") {
  FotoBandeja f;
  f.ip_local = std::move(ip);
  f.puerto = 8080;
  f.red_ok = red_ok;
  f.en_recuperacion = recuperacion;
  f.cerrando = cerrando;
  if (!red_ok) f.host_qr = "192.168.1.20";
  return f;
}

TEST(MenuBandeja, LasLineasPorEstado) {
  const auto normal = armar_menu(foto(true));
  EXPECT_EQ(como_menu(normal),
            "[Velmora ● Operativo] | [Servidor] | [192.168.1.20:8080] | - | Mostrar QR | Abrir Velmora | "
            "Probar celular | Ver diagnóstico | Abrir carpeta de registros | - | Salir");
  // The command identifiers count every line from 1000: "Salir" is 1010.
  ASSERT_EQ(normal.size(), 11u);
  EXPECT_EQ(normal[10].accion, "salir");
  // Three informational lines and a separator take positions 0 to 3, so the first action is at 4
  // and gets identifier 1004.
  EXPECT_EQ(normal[4].accion, "qr");

  struct Caso {
    FotoBandeja f;
    std::string menu;
  };
  // The last case combines all three conditions: recovery hides the network lines, while closing
  // takes over the title and grays "Salir".
  const std::vector<Caso> casos = {
      {foto(true, false, false, std::nullopt),
       "[Velmora ● Operativo] | [Servidor] | [localhost:8080 (no se detectó la red)] | - | Mostrar QR | Abrir Velmora "
       "| "
       "Probar celular | Ver diagnóstico | Abrir carpeta de registros | - | Salir"},
      {foto(false, false, false, "192.168.1.35"),
       "[Velmora ⚠ Problema de red] | [La dirección guardada es: 192.168.1.20] | "
       "[La PC ahora usa:          192.168.1.35] | [Los QR impresos pueden no funcionar.] | - | Abrir configuración | "
       "Abrir Velmora | Probar celular | Ver diagnóstico | Abrir carpeta de registros | - | Salir"},
      {foto(false, false, false, ""),
       "[Velmora ⚠ Problema de red] | [La dirección guardada es: 192.168.1.20] | [La PC ahora usa:          (sin red)] "
       "| "
       "[Los QR impresos pueden no funcionar.] | - | Abrir configuración | Abrir Velmora | Probar celular | "
       "Ver diagnóstico | Abrir carpeta de registros | - | Salir"},
      {foto(true, true),
       "[Velmora ⚠ En recuperación] | [La base necesita atención antes de seguir.] | - | "
       "Abrir Velmora (recuperación) | Ver diagnóstico | Abrir carpeta de registros | - | Salir"},
      {foto(true, false, true),
       "[Velmora · Cerrando] | [Esperando que termine una copia de seguridad] | [Servidor] | [192.168.1.20:8080] | - | "
       "Mostrar QR | Abrir Velmora | Probar celular | Ver diagnóstico | Abrir carpeta de registros | - | "
       "[Salir (se cierra al terminar la copia)]"},
      {foto(false, true, true),
       "[Velmora · Cerrando] | [Esperando que termine una copia de seguridad] | "
       "[La base necesita atención antes de seguir.] | - | Abrir Velmora (recuperación) | Ver diagnóstico | "
       "Abrir carpeta de registros | - | [Salir (se cierra al terminar la copia)]"},
  };
  for (const auto& c : casos) EXPECT_EQ(como_menu(armar_menu(c.f)), c.menu);
  // Only lines with an action can be enabled.
  for (const auto& c : casos) {
    for (const auto& it : armar_menu(c.f)) {
      EXPECT_TRUE(it.accion || !it.habilitado) << it.etiqueta;
    }
  }
}

TEST(MenuBandeja, LaCarpetaDeRegistros) {
  pruebas::CarpetaTemporal t;
  fs::create_directories(t / "logs");
  // Neither this folder nor "casa" is created: the existence check applies to the log's folder
  // alone.
  const fs::path base = t / "datos" / "pos.db";
  EXPECT_EQ(carpeta_de_registros((t / "logs" / "pos.log").string(), t / "casa", base), t / "logs");
  // A log whose folder is gone, or none: the business home, else the database's folder.
  EXPECT_EQ(carpeta_de_registros((t / "no" / "pos.log").string(), t / "casa", base), t / "casa");
  EXPECT_EQ(carpeta_de_registros(std::nullopt, t / "casa", base), t / "casa");
  EXPECT_EQ(carpeta_de_registros(std::nullopt, std::nullopt, base), t / "datos");
  EXPECT_EQ(carpeta_de_registros(std::nullopt, std::nullopt, "pos.db"), ".");
}

// A server view the test changes while the tray runs.
class Vista final : public EstadoParaBandeja {
 public:
  // Called on the test's thread while the tray reads from its own, hence the mutex. Leaving out
  // the last argument also ends recovery.
  void fijar(std::optional<std::string> origen, std::optional<std::string> ip, bool recuperacion = false) {
    std::lock_guard l(m_);
    origen_ = std::move(origen);
    ip_ = std::move(ip);
    recuperacion_ = recuperacion;
  }
  bool en_recuperacion() const override {
    std::lock_guard l(m_);
    return recuperacion_;
  }
  std::optional<std::string> ip_local() const override {
    std::lock_guard l(m_);
    return ip_;
  }
  std::optional<std::string> origen_qr() const override {
    std::lock_guard l(m_);
    return origen_;
  }
  // Needs no lock, being a constant.
  std::uint16_t puerto() const override { return 8080; }

 private:
  mutable std::mutex m_;
  // With no QR origin there is no address to disagree with, and the icon starts as operational.
  std::optional<std::string> origen_, ip_ = "192.168.1.20";
  bool recuperacion_ = false;
};

// The main icon on a real tray thread over the simulated notification area
// and desktop, with its clocks and the copy flag in the test's hands.
struct Bandeja {
  plataforma::notificacion::AreaSimulada area;
  plataforma::escritorio::EscritorioSimulado escritorio;
  std::shared_ptr<Vista> vista = std::make_shared<Vista>();
  // Atomic because the callbacks read it on the tray's thread while the test writes it; the same
  // goes for segundos.
  std::atomic<bool> copia{false};
  std::atomic<std::int64_t> segundos{0};
  // Has no lock, so it must be set before arrancar starts the thread that reads it.
  DatosDiagnostico diagnostico;
  std::shared_ptr<VentanaBandeja> ventana = std::make_shared<VentanaBandeja>(std::make_shared<std::atomic<bool>>(true));
  std::shared_ptr<ControlPrincipal> control = std::make_shared<ControlPrincipal>();
  // Written by the tray's thread when correr returns; read it after esperar_fin, whose join makes
  // the value visible.
  std::optional<puro::ResultadoNada<std::string>> resultado;
  std::thread hilo;

  // The simulated area and desktop go in before the thread exists, so the tray meets them from its
  // first call.
  Bandeja() {
    plataforma::notificacion::reemplazar(&area);
    plataforma::escritorio::reemplazar(&escritorio);
    control->estado = vista;
    control->ventana = ventana;
    // In order: whether a copy is running, how to close the icon, how to show a notice, and the
    // clock from which the start of the wait is taken.
    control->salida = std::make_shared<ControlSalida>(
        [this] { return copia.load(); }, [this] { ventana->cerrar(); },
        [this](std::string_view t) { ventana->aviso("Velmora", t, true); },
        [this] { return std::chrono::steady_clock::duration(std::chrono::seconds(segundos.load())); });
    control->diagnostico = [this] { return diagnostico; };
    control->carpeta_registros = [] { return fs::path("/var/log/velmora"); };
    // Reads the same counter as the exit control, so setting segundos moves both clocks together.
    control->reloj_avisos = [this] {
      return std::chrono::steady_clock::duration(std::chrono::seconds(segundos.load()));
    };
  }
  // Order matters: closing the window lets correr return, the join waits for that, and just then
  // are the simulated objects withdrawn. Withdrawing them sooner would pull them from under a
  // running thread, and destroying a joinable std::thread would end the process.
  ~Bandeja() {
    ventana->cerrar();
    if (hilo.joinable()) hilo.join();
    plataforma::notificacion::reemplazar(nullptr);
    plataforma::escritorio::reemplazar(nullptr);
  }
  void arrancar() {
    // The handle stays 0 until the window exists, and a message sent before that would have
    // nowhere to go.
    hilo = std::thread([this] { resultado = ventana->correr(control); });
    while (ventana->hwnd.load() == 0) std::this_thread::sleep_for(1ms);
    v::enviar(ventana->hwnd.load(), v::WM_NULL, 0, 0);  // once the first tick is done
  }
  // A message handled on the tray's thread before this returns.
  void enviar(std::uint32_t mensaje, std::uintptr_t w = 0, std::intptr_t l = 0) {
    v::enviar(ventana->hwnd.load(), mensaje, w, l);
  }
  // Takes the absolute second, not a step: tic(5) then tic(10) are five seconds apart. The 1 is
  // the timer identifier that WM_TIMER carries.
  void tic(std::int64_t en_segundo) {
    segundos = en_segundo;
    enviar(v::WM_TIMER, 1);
  }
  // Opens the menu and chooses the line with this text.
  void elegir(const std::string& texto) {
    // The answer is set before the click, because the click does not return until the menu has
    // been answered.
    area.elegir(texto);
    enviar(windows::kMensajeIcono, 0, v::WM_RBUTTONUP);
  }
  // Does not close the window itself: if the icon failed to end on its own, the test would hang
  // here.
  void esperar_fin() {
    if (hilo.joinable()) hilo.join();
  }
  std::vector<std::string> abiertos() { return escritorio.diario.con_prefijo("abrir "); }
  // Tooltip changes are also written as "modificar"; the longer prefix picks out the notices.
  std::vector<std::string> globos() { return area.diario.con_prefijo("modificar info="); }
};

TEST(BandejaEnHilo, LasAccionesAbrenSusPaginasYCarpetas) {
  Bandeja b;
  b.arrancar();
  b.elegir("Mostrar QR");
  b.elegir("Abrir Velmora");
  b.elegir("Probar celular");
  b.elegir("Abrir carpeta de registros");
  // It still opens a menu, so it counts among the six below, but adds nothing to the opened pages.
  b.elegir("Servidor");  // informational: nothing
  // The PC's address no longer matches the QR's host, which makes «Abrir configuración» appear.
  // The 8000 in the origin plays no part in the pages opened, which use the server's own 8080.
  b.vista->fijar("http://192.168.1.20:8000/mesa/5", "192.168.1.35");
  b.elegir("Abrir configuración");
  EXPECT_EQ(b.abiertos(), (std::vector<std::string>{
                              "abrir http://localhost:8080/admin#local/salon",
                              "abrir http://localhost:8080/",
                              "abrir http://localhost:8080/probar-celular",
                              "abrir /var/log/velmora",
                              "abrir http://localhost:8080/admin#local/salon",
                          }));
  const auto menus = b.area.diario.con_prefijo("menu ");
  ASSERT_EQ(menus.size(), 6u);
  EXPECT_EQ(menus[0],
            "menu [Velmora ● Operativo] | [Servidor] | [192.168.1.20:8080] | - | Mostrar QR | Abrir Velmora | "
            "Probar celular | Ver diagnóstico | Abrir carpeta de registros | - | Salir");
  EXPECT_TRUE(menus[5].starts_with("menu [Velmora ⚠ Problema de red]"));
  // After an action the tick runs at once: the tooltip already follows.
  EXPECT_EQ(b.area.tooltip(), "Velmora ⚠ Problema de red. QR: 192.168.1.20. Ahora: 192.168.1.35");
}

TEST(BandejaEnHilo, ElTooltipSigueAlEstadoYElAvisoLlegaALos10Segundos) {
  Bandeja b;
  b.vista->fijar("http://192.168.1.20:8000/mesa/5", "192.168.1.20");
  b.arrancar();
  EXPECT_EQ(b.area.tooltip(), "Velmora ● Operativo · 192.168.1.20:8080");
  // Taken after the first tick, which has already set the tooltip, so any later growth is a new
  // change.
  const auto modificados = b.area.diario.con_prefijo("modificar").size();
  b.tic(5);
  EXPECT_EQ(b.area.diario.con_prefijo("modificar").size(), modificados);  // same text: not sent again
  b.vista->fijar("http://192.168.1.20:8000/mesa/5", "192.168.1.35");
  b.tic(10);
  EXPECT_EQ(b.area.tooltip(), "Velmora ⚠ Problema de red. QR: 192.168.1.20. Ahora: 192.168.1.35");
  // The tick at 10 saw the new state first, so at 15 it has held for 5 seconds and nothing is
  // told; at 20 it reaches 10 and the notice appears. The tooltip did not wait.
  b.tic(15);
  EXPECT_TRUE(b.globos().empty());
  b.tic(20);
  EXPECT_EQ(b.globos(), std::vector<std::string>{
                            "modificar info=«Velmora: problema de red»«La PC ahora usa 192.168.1.35, pero los QR dicen "
                            "192.168.1.20. Los QR impresos pueden no funcionar.» advertencia"});
  // Back to normal for 10 s: told with the information icon.
  b.vista->fijar("http://192.168.1.20:8000/mesa/5", "192.168.1.20");
  // Here the normal state becomes the candidate; the tick at 35 finds it has held for 10 seconds.
  b.tic(25);
  b.tic(35);
  ASSERT_EQ(b.globos().size(), 2u);
  EXPECT_EQ(b.globos()[1], "modificar info=«Velmora»«Todo en orden: Velmora está operativo.» info");
}

TEST(BandejaEnHilo, SalirSinCopiaCierraLaBandeja) {
  Bandeja b;
  b.arrancar();
  // Captured after the start, so lines logged while starting stay out of the comparison.
  testing::internal::CaptureStderr();
  b.elegir("Salir");
  // The thread must have ended before the capture is read, or the last log line might still be on
  // its way.
  b.esperar_fin();
  const std::string errores = testing::internal::GetCapturedStderr();
  EXPECT_NE(errores.find("INFO:root:Salir: se pidió cerrar Velmora desde el ícono.\n"
                         "INFO:root:Salir: no queda nada en curso; se cierra el ícono y se apaga el servidor.\n"),
            std::string::npos)
      << errores;
  ASSERT_TRUE(b.resultado && b.resultado->ok());
  EXPECT_EQ(b.area.diario.lineas().back(), "borrar");
  // The clock was never moved from 0. The start is recorded even though there was nothing to wait
  // for.
  EXPECT_EQ(b.control->salida->inicio_espera(), std::optional<ControlSalida::Duracion>(0s));
}

TEST(BandejaEnHilo, SalirDuranteUnaCopiaEsperaAQueTermine) {
  Bandeja b;
  b.copia = true;
  b.arrancar();
  testing::internal::CaptureStderr();
  // Moves the clock without a tick, so the request itself is what records second 3.
  b.segundos = 3;
  b.elegir("Salir");
  // This notice comes straight from the exit control, so it does not go through the 10 seconds a
  // state change must hold.
  EXPECT_EQ(b.globos(),
            std::vector<std::string>{
                "modificar info=«Velmora»«Hay una copia de seguridad en curso. Velmora se cierra solo apenas "
                "termine.» advertencia"});
  // No tic is called here: the one that follows a chosen action has updated the text.
  EXPECT_EQ(b.area.tooltip(), "Velmora · Cerrando: espera a que termine una copia de seguridad");
  // While it waits "Salir" cannot be chosen again, nor asked for by the system.
  b.elegir("Salir");
  // A system request is checked against the same menu, whose "Salir" is disabled by now.
  b.enviar(windows::kMensajeSalir);
  EXPECT_TRUE(b.area.diario.con_prefijo("menu ").back().ends_with(" | - | [Salir (se cierra al terminar la copia)]"));
  // The copy is still running, so this tick leaves the window open. The one at 15 finds the flag
  // cleared and closes it.
  b.tic(10);
  EXPECT_TRUE(b.ventana->hwnd.load() != 0);
  b.copia = false;
  b.tic(15);
  b.esperar_fin();
  const std::string errores = testing::internal::GetCapturedStderr();
  // Exactly three lines: the two repeated requests and the tick at 10 logged nothing.
  EXPECT_EQ(std::count(errores.begin(), errores.end(), '\n'), 3) << errores;
  EXPECT_NE(errores.find("INFO:root:Salir: se pidió cerrar Velmora desde el ícono.\n"
                         "INFO:root:Salir: hay una copia de seguridad en curso; se espera a que termine.\n"
                         "INFO:root:Salir: no queda nada en curso; se cierra el ícono y se apaga el servidor.\n"),
            std::string::npos)
      << errores;
  // Still the second of the first request, although the clock has since reached 15.
  EXPECT_EQ(b.control->salida->inicio_espera(), std::optional<ControlSalida::Duracion>(3s));
}

TEST(BandejaEnHilo, ElPedidoDelSistemaEsElSalirDelMenu) {
  Bandeja b;
  // Even in recovery the menu has an enabled "Salir", so the request must be honoured.
  b.vista->fijar(std::nullopt, std::nullopt, true);
  b.arrancar();
  testing::internal::CaptureStderr();
  b.enviar(windows::kMensajeSalir);
  b.esperar_fin();
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "INFO:root:Salir: no queda nada en curso; se cierra el ícono y se apaga el servidor.\n"),
            std::string::npos);
  ASSERT_TRUE(b.resultado && b.resultado->ok());
  // The request consults the list of items without ever showing a menu.
  EXPECT_TRUE(b.area.diario.con_prefijo("menu ").empty());
}

TEST(BandejaEnHilo, ElDiagnosticoYLaReparacionDeLaRegla) {
  const std::string reparar =
      "cuadro_informativo Reparar la regla de firewall | Se abre «Probar celular» en el navegador: hacé la prueba y, "
      "si "
      "la regla falta, ahí aparece el botón «Reparar».";
  struct Caso {
    EstadoRegla regla;
    bool recuperacion;
    bool repara;
  };
  // Repair is expected in the first case alone: the rule is absent and there is no recovery. The
  // last case has the same rule but recovery suppresses it.
  for (const auto& c : {Caso{EstadoRegla::Ausente, false, true}, Caso{EstadoRegla::Indeterminado, false, false},
                        Caso{EstadoRegla::Presente, false, false}, Caso{EstadoRegla::Ausente, true, false}}) {
    // A new fixture for each case gives it empty diaries and its own thread; the destructor
    // restores the globals before the next one.
    Bandeja b;
    b.diagnostico.regla = c.regla;
    b.vista->fijar(std::nullopt, "192.168.1.20", c.recuperacion);
    b.arrancar();
    b.elegir("Ver diagnóstico");
    const auto cuadros = b.escritorio.diario.con_prefijo("cuadro_informativo ");
    // Asserted rather than expected, because the indexing below relies on the count.
    ASSERT_EQ(cuadros.size(), c.repara ? 2u : 1u);
    // The expected text comes from the same texto_diagnostico, so this checks that the controller
    // passes the right photo and data, not how the text is worded.
    FotoBandeja f;
    f.ip_local = "192.168.1.20";
    f.puerto = 8080;
    f.en_recuperacion = c.recuperacion;
    EXPECT_EQ(
        cuadros[0], "cuadro_informativo Diagnóstico de Velmora | " + [&] {
          std::string t;
          // The diary writes a line break as a backslash and an n, so the expected text is escaped
          // the same way.
          for (char ch : texto_diagnostico(f, b.diagnostico)) t += ch == '\n' ? std::string("\\n") : std::string(1, ch);
          return t;
        }());
    if (c.repara) {
      EXPECT_EQ(cuadros[1], reparar);
      EXPECT_EQ(b.abiertos(), std::vector<std::string>{"abrir http://localhost:8080/probar-celular"});
    } else {
      EXPECT_TRUE(b.abiertos().empty());
    }
  }
}

}  // namespace
}  // namespace servidor::bandeja
