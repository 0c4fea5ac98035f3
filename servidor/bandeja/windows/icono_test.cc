/*
 * Runs icons with their message loops on threads of their own against a simulated notification
 * area and desktop, then compares the lines those doubles wrote and the log sent to stderr. The
 * icon tests declare Plataforma first, so the doubles are destroyed after the icon's thread has
 * been dealt with. The test's thread posts or sends messages to the window and waits with esperar
 * for effects that happen on the icon's thread. The last test needs no window and checks the text
 * copy alone.
 */
#include "servidor/bandeja/windows/icono.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>

#include "plataforma/escritorio.h"
#include "pruebas/entorno.h"

namespace servidor::bandeja::windows {
namespace {

using namespace std::chrono_literals;
namespace v = plataforma::ventanas;
using pruebas::VariableDeEntorno;

// Polls every 2 ms until cond holds, or gives false once limite has passed; cond runs at least
// once. It is called on the test's thread while the icon's thread changes what it reads.
template <class F>
bool esperar(F cond, std::chrono::milliseconds limite = 5s) {
  auto hasta = std::chrono::steady_clock::now() + limite;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > hasta) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

class ControlDePrueba final : public ControlBandeja {
 public:
  // Atomic because the icon's thread counts while the test's thread reads. fallar_clic is a plain
  // bool, so it has to be set before arrancar starts the thread.
  std::atomic<int> clics{0}, tics{0};
  bool fallar_clic = false;
  void al_hacer_clic(const std::shared_ptr<EstadoIcono>&) override {
    // Counts before throwing, so a test can wait for a click that fails.
    ++clics;
    if (fallar_clic) throw std::runtime_error("x");
  }
  void tic(const std::shared_ptr<EstadoIcono>& e) override {
    ++tics;
    // Changes the text after the first add, which lets a test tell a tooltip taken from the
    // current state from the initial one.
    e->texto_tooltip = "Velmora ● Operativo · 192.168.1.20:8080";
  }
};

struct Plataforma {
  plataforma::notificacion::AreaSimulada area;
  plataforma::escritorio::EscritorioSimulado escritorio;
  Plataforma() {
    plataforma::notificacion::reemplazar(&area);
    plataforma::escritorio::reemplazar(&escritorio);
  }
  // Each hook is given nullptr so that none keeps pointing at a member about to be destroyed, nor
  // at the reader a test installed.
  ~Plataforma() {
    plataforma::notificacion::reemplazar(nullptr);
    plataforma::escritorio::reemplazar(nullptr);
    fijar_lector_de_copias(nullptr);
  }
};

// The build puts velmora.ico beside the programs of its folder, these tests
// among them; the tray then draws it instead of the standard icon. The lines
// the area writes for the icon, either way.
bool hay_icono_al_lado() {
  std::error_code ec;
  return std::filesystem::is_regular_file(plataforma::escritorio::ruta_del_programa().parent_path() / "velmora.ico", ec);
}
std::string icono_esperado() { return hay_icono_al_lado() ? "icono=archivo" : "icono=estandar"; }
std::vector<std::string> carga_esperada() {
  return hay_icono_al_lado() ? std::vector<std::string>{"cargar_icono velmora.ico ok"} : std::vector<std::string>{};
}

// The main icon on a thread of its own, as the start-up runs it.
struct IconoEnHilo {
  std::shared_ptr<std::atomic<bool>> vivo = std::make_shared<std::atomic<bool>>(true);
  std::shared_ptr<VentanaBandeja> ventana = std::make_shared<VentanaBandeja>(vivo);
  std::shared_ptr<ControlDePrueba> control = std::make_shared<ControlDePrueba>();
  std::optional<puro::ResultadoNada<std::string>> resultado;
  std::thread hilo;
  void arrancar() {
    hilo = std::thread([this] { resultado = ventana->correr(control); });
  }
  v::Hwnd hwnd() {
    esperar([&] { return ventana->hwnd.load() != 0; });
    return ventana->hwnd.load();
  }
  // The window must be closed before the join, or the loop would keep the thread alive. After a
  // test that already closed and joined, both steps find nothing to do.
  ~IconoEnHilo() {
    ventana->cerrar();
    if (hilo.joinable()) hilo.join();
  }
};

TEST(Icono, ArrancaAgregaYAtiendeClicsYElReinicioDelExplorador) {
  Plataforma p;
  testing::internal::CaptureStderr();
  IconoEnHilo i;
  i.arrancar();
  v::Hwnd h = i.hwnd();
  // The first tick comes after the icon is added, so by then the lines checked below are in the
  // diary, and the add shows the tooltip from before the tick.
  ASSERT_TRUE(esperar([&] { return i.control->tics.load() == 1; }));
  auto lineas = p.area.diario.lineas();
  const std::size_t carga = carga_esperada().size();
  ASSERT_GE(lineas.size(), 2u + carga);
  EXPECT_EQ(lineas[0], "identidad Corvant.Velmora");
  if (carga) EXPECT_EQ(lineas[1], carga_esperada()[0]);
  // The load line shifts the rest by one: with velmora.ico the add is at index 2, without it at
  // index 1.
  EXPECT_EQ(lineas[1 + carga], "agregar callback=0x8001 " + icono_esperado() + " tip=«Velmora»");

  // Only a button released over the icon shows the menu.
  v::postear(h, kMensajeIcono, 0, 0x200);
  v::postear(h, kMensajeIcono, 0, v::WM_LBUTTONUP);
  v::postear(h, kMensajeIcono, 0, v::WM_RBUTTONUP);
  ASSERT_TRUE(esperar([&] { return i.control->clics.load() == 2; }));

  // A new notification area gets the icon again, with the tooltip it had.
  v::difundir(v::registrar_mensaje("TaskbarCreated"), 0, 0);
  ASSERT_TRUE(esperar([&] { return p.area.diario.con_prefijo("agregar").size() == 2; }));
  EXPECT_EQ(p.area.diario.con_prefijo("agregar")[1],
            "agregar callback=0x8001 " + icono_esperado() + " tip=«Velmora ● Operativo · 192.168.1.20:8080»");

  i.ventana->cerrar();
  i.hilo.join();
  std::string errores = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(i.resultado && i.resultado->ok());
  EXPECT_EQ(i.ventana->hwnd.load(), 0u);
  EXPECT_EQ(p.area.diario.lineas().back(), "borrar");
  EXPECT_FALSE(v::existe(h));
  EXPECT_NE(errores.find("INFO:root:Ícono de Velmora al lado del reloj: agregado\n"), std::string::npos) << errores;
  i.ventana->cerrar();  // without a window: nothing
}

// Readings for the session test: {1, 1} lets the session end, {1, 2} makes the window refuse.
CuentasDeCopias copia_y_subida() { return {1, 2}; }
CuentasDeCopias solo_subida() { return {1, 1}; }

TEST(Icono, FinDeSesionConUnaCopiaEnCurso) {
  Plataforma p;
  IconoEnHilo i;
  i.arrancar();
  v::Hwnd h = i.hwnd();
  // enviar hands back the procedure's own answer, so no polling is needed: 1 lets the session end,
  // 0 holds it.
  EXPECT_EQ(v::enviar(h, v::WM_QUERYENDSESSION, 0, 0), std::optional<std::intptr_t>(1));
  fijar_lector_de_copias(solo_subida);  // an upload still arriving may be cut
  EXPECT_EQ(v::enviar(h, v::WM_QUERYENDSESSION, 0, 0), std::optional<std::intptr_t>(1));
  fijar_lector_de_copias(copia_y_subida);
  testing::internal::CaptureStderr();
  EXPECT_EQ(v::enviar(h, v::WM_QUERYENDSESSION, 0, 0), std::optional<std::intptr_t>(0));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "INFO:root:Windows va a cerrar la sesión o apagar con un respaldo en curso: se le pide que espere.\n");
  EXPECT_EQ(p.area.diario.con_prefijo("bloquear"),
            std::vector<std::string>{"bloquear Velmora está guardando o restaurando una copia de seguridad."});
  EXPECT_EQ(p.area.diario.con_prefijo("desbloquear").size(), 2u);
}

TEST(Icono, ServidorQueDejoDeAtenderCierraElIcono) {
  Plataforma p;
  IconoEnHilo i;
  // Set before the start, so the tick inside correr_icono finds it and the loop ends without a
  // close or the 5 s timer.
  i.vivo->store(false);
  testing::internal::CaptureStderr();
  i.arrancar();
  i.hilo.join();
  std::string errores = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(i.resultado && i.resultado->ok());
  EXPECT_EQ(i.control->tics.load(), 0);
  EXPECT_NE(errores.find("ERROR:root:El servidor de Velmora dejó de atender: se cierra el ícono.\n"), std::string::npos);
  EXPECT_EQ(p.escritorio.diario.lineas(),
            std::vector<std::string>{"cuadro_informativo Velmora | Velmora dejó de atender. El detalle quedó en:\\n(sin dato)"});
}

// A refused identity, a refused add and a throwing click each leave a log line, and the loop goes
// on until cerrar.
TEST(Icono, FallasQueNoLoDetienen) {
  Plataforma p;
  p.area.identidad_acepta = false;
  p.area.agregar_acepta = false;
  testing::internal::CaptureStderr();
  IconoEnHilo i;
  i.control->fallar_clic = true;
  i.arrancar();
  v::Hwnd h = i.hwnd();
  v::postear(h, kMensajeIcono, 0, v::WM_LBUTTONUP);
  ASSERT_TRUE(esperar([&] { return i.control->clics.load() == 1; }));
  EXPECT_EQ(v::enviar(h, v::WM_NULL, 0, 0), std::optional<std::intptr_t>(0));  // still answering
  i.ventana->cerrar();
  i.hilo.join();
  std::string errores = testing::internal::GetCapturedStderr();
  for (const char* linea : {"WARNING:root:Windows no aceptó la identidad Corvant.Velmora para los avisos\n",
                            "INFO:root:Ícono de Velmora al lado del reloj: NO se pudo agregar (¿sin escritorio?)\n",
                            "ERROR:root:Falló el manejo de un mensaje del ícono de Velmora\n"}) {
    EXPECT_NE(errores.find(linea), std::string::npos) << linea << errores;
  }
}

TEST(Aviso, MuestraSuGloboYSeVaSolo) {
  Plataforma p;
  // An empty value counts as not set, so the notice is shown.
  VariableDeEntorno con{"POS_SIN_BANDEJA", ""};
  // One second leaves room for the balloon of timer 3 at 300 ms before timer 2 closes the window,
  // which fixes the order of the lines compared below.
  auto a = mostrar_aviso("Velmora se está abriendo…", 1);
  ASSERT_TRUE(a);
  ASSERT_TRUE(esperar([&] { return a->terminado->load(); }, 5s));
  std::vector<std::string> esperadas{"identidad Corvant.Velmora"};
  for (const auto& l : carga_esperada()) esperadas.push_back(l);
  for (std::string l : {"agregar callback=0x8001 " + icono_esperado() + " tip=«Velmora»",
                        std::string("modificar info=«Velmora»«Velmora se está abriendo…» info"), std::string("borrar")})
    esperadas.push_back(l);
  EXPECT_EQ(p.area.diario.lineas(), esperadas);
  // The thread has finished, but it still has to be joined before its std::thread is destroyed.
  cerrar_aviso(std::move(*a));

  VariableDeEntorno sin{"POS_SIN_BANDEJA", "sí"};
  EXPECT_FALSE(mostrar_aviso("x", 5));
}

TEST(Aviso, CerrarloAntesDeTiempoYCadaIconoConSuClase) {
  Plataforma p;
  VariableDeEntorno con{"POS_SIN_BANDEJA", std::nullopt};
  // With 60 s before they close by themselves, the notices can end in time only through
  // cerrar_aviso.
  auto a = mostrar_aviso("x", 60);
  ASSERT_TRUE(a);
  auto b = mostrar_aviso("y", 60);
  ASSERT_TRUE(b);
  auto antes = std::chrono::steady_clock::now();
  cerrar_aviso(std::move(*a));
  cerrar_aviso(std::move(*b));
  EXPECT_LT(std::chrono::steady_clock::now() - antes, 2s);
  EXPECT_EQ(p.area.diario.con_prefijo("borrar").size(), 2u);
  // Each icon registered a class of its own, numbered in the process.
  std::string prefijo = "Velmora.Bandeja." + std::to_string(::getpid()) + ".";
  // Registering a taken name fails. Numbers 0 and 1 are taken whether this test runs alone or
  // after others, as the counter starts at 0 and at least two icons have started by now.
  EXPECT_FALSE(v::registrar_clase(prefijo + "0", procedimiento_ventana));
  EXPECT_FALSE(v::registrar_clase(prefijo + "1", procedimiento_ventana));
}

TEST(Icono, TextoEnUnCampoFijo) {
  std::array<char16_t, 128> tip{};
  copiar_texto_fijo("Velmora ● Operativo", tip);
  EXPECT_EQ(plataforma::notificacion::texto_de_campo(tip.data(), tip.size()), "Velmora ● Operativo");

  copiar_texto_fijo(std::string(200, 'a'), tip);
  EXPECT_EQ(plataforma::notificacion::texto_de_campo(tip.data(), tip.size()), std::string(127, 'a'));
  EXPECT_EQ(tip[127], 0);

  // The cut may fall between the two halves of a pair.
  copiar_texto_fijo(std::string(126, 'a') + "\xF0\x9F\x98\x80", tip);
  // 126 letters leave one unit before the terminator; U+1F600 needs two, so the high half 0xD83D
  // goes in and the low half is dropped.
  EXPECT_EQ(tip[126], 0xD83D);
  EXPECT_EQ(tip[127], 0);

  std::array<char16_t, 64> titulo{};
  copiar_texto_fijo(std::string(70, 'b'), titulo);
  EXPECT_EQ(plataforma::notificacion::texto_de_campo(titulo.data(), titulo.size()).size(), 63u);
}

}  // namespace
}  // namespace servidor::bandeja::windows
