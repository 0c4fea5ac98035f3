/*
 * Forwards the tray window's operations to the platform layer with the current handle, and decides
 * whether a session end must be held back. The copy counts come through an atomic function pointer
 * that starts at a reader returning zeros, so they can be asked for before the real one is
 * installed.
 */
#include "servidor/bandeja/ventana.h"

#include "plataforma/escritorio.h"
#include "plataforma/notificacion.h"
#include "servidor/bandeja/windows/icono.h"
#include "servidor/bandeja/windows/llamadas.h"

namespace servidor::bandeja {
namespace {

CuentasDeCopias ninguna() { return {}; }
std::atomic<LectorDeCopias> lector{ninguna};

}  // namespace

puro::ResultadoNada<std::string> VentanaBandeja::correr(std::shared_ptr<ControlBandeja> control) {
  return windows::correr_icono(shared_from_this(), std::move(control), std::nullopt, std::nullopt);
}

void VentanaBandeja::cerrar() {
  // One load serves both the test and the post, so a handle cleared in between is not posted as 0.
  if (auto h = hwnd.load()) plataforma::ventanas::postear(h, plataforma::ventanas::WM_CLOSE, 0, 0);
}

void VentanaBandeja::aviso(std::string_view titulo, std::string_view texto, bool advertencia) {
  windows::mostrar_globo(hwnd.load(), titulo, texto, advertencia);
}

void VentanaBandeja::mensaje(std::string_view titulo, std::string_view texto) {
  plataforma::escritorio::actual().cuadro_informativo(hwnd.load(), titulo, texto);
}

void VentanaBandeja::abrir_url(std::string_view direccion) { windows::abrir_con_shell(direccion); }

void VentanaBandeja::abrir_ruta(const std::filesystem::path& ruta) {
  windows::abrir_con_shell(ruta.string());
}

// A null reader becomes `ninguna`, because bloqueo_fin_de_sesion calls the pointer without
// checking it.
void fijar_lector_de_copias(LectorDeCopias l) { lector.store(l ? l : ninguna); }

std::optional<std::string> bloqueo_fin_de_sesion() {
  // `copias` includes the uploads: 1 and 1 is just an upload arriving and doesn't block, while 2
  // copies with 1 upload does.
  auto c = lector.load()();
  // An upload whose body is still arriving can be sent again; a copy being
  // written or put back cannot be cut.
  if (c.copias > c.subidas) return "Velmora está guardando o restaurando una copia de seguridad.";
  return std::nullopt;
}

}  // namespace servidor::bandeja
