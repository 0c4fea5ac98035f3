// The tray's platform object: the hidden window of an icon in the
// notification area, driven from any thread, and the answer the tray gives
// when Windows wants to end the session.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "plataforma/ventanas.h"
#include "puro/resultado.h"

namespace servidor::bandeja {

namespace windows {
struct EstadoIcono;
}

// What the main icon adds to the window machinery: its menu and the part of
// the status tick that reads the server. Both run on the icon's thread; the
// window procedure calls them with the icon's state, and no reference into
// that state may be kept across a menu, a box or an action (they run modal
// loops in which the procedure is entered again).
class ControlBandeja {
 public:
  virtual ~ControlBandeja() = default;
  // A button released over the icon: show the menu, carry out the choice.
  virtual void al_hacer_clic(const std::shared_ptr<windows::EstadoIcono>& icono) = 0;
  // Timer 1 once the server is known to serve: snapshot, notices, tooltip,
  // the exit check.
  virtual void tic(const std::shared_ptr<windows::EstadoIcono>& icono) = 0;
  // The system asked the program to end (on Linux, SIGTERM or SIGINT): what
  // choosing "Salir" does, when the menu offers it.
  virtual void al_pedir_salida(const std::shared_ptr<windows::EstadoIcono>&) {}
};

// One icon's window. Shared; every operation is safe from any thread.
class VentanaBandeja : public std::enable_shared_from_this<VentanaBandeja> {
 public:
  // `vivo`: the flag that the main server task clears when it fails (none for
  // a notice icon).
  explicit VentanaBandeja(std::shared_ptr<std::atomic<bool>> vivo) : vivo(std::move(vivo)) {}
  virtual ~VentanaBandeja() = default;

  // The window, 0 while none exists (set by correr).
  std::atomic<plataforma::ventanas::Hwnd> hwnd{0};
  const std::shared_ptr<std::atomic<bool>> vivo;

  // Runs the icon on the calling thread until its window is destroyed; the
  // error says why no window could be made.
  // REQUIRES: the object is owned by a shared_ptr.
  virtual puro::ResultadoNada<std::string> correr(std::shared_ptr<ControlBandeja> control);
  // Asks the window to close (WM_CLOSE) without waiting; nothing without one.
  virtual void cerrar();
  // A balloon notice on the icon, with the warning icon when `advertencia`.
  virtual void aviso(std::string_view titulo, std::string_view texto, bool advertencia);
  // An information box owned by the window; returns when the user closed it.
  virtual void mensaje(std::string_view titulo, std::string_view texto);
  virtual void abrir_url(std::string_view direccion);
  virtual void abrir_ruta(const std::filesystem::path& ruta);
};

// The counts that tell whether a backup copy is at work: uploaded copies
// whose body is still arriving, and copies being saved or put back (the
// uploads among them). The reader takes the uploads' lock first.
struct CuentasDeCopias {
  std::int64_t subidas = 0;
  std::int64_t copias = 0;
};
using LectorDeCopias = CuentasDeCopias (*)();

// Installs the reader of those counts (the start-up does, once); until then
// no copy is ever at work.
void fijar_lector_de_copias(LectorDeCopias lector);

// The reason to give Windows for holding a log-off or shutdown: a copy is
// being saved or put back (other than an upload still arriving). None when
// nothing is at work.
std::optional<std::string> bloqueo_fin_de_sesion();

}  // namespace servidor::bandeja
