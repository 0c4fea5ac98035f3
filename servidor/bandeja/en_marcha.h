// The tray beside the server ("--con-icono"): its start on a thread of its
// own, the wait for its end, and the orderly shutdown that follows (the
// signal, a short time for the tasks, a long one for a copy at work).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "puro/resultado.h"
#include "servidor/bandeja/apagado.h"
#include "servidor/bandeja/control.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::bandeja {

inline constexpr std::chrono::seconds kEsperaTareas{10};
inline constexpr std::chrono::milliseconds kPausaApagado{100};

// The clock and the sleep of the tray's exit and of the shutdown.
class RelojApagado {
 public:
  virtual ~RelojApagado() = default;
  virtual std::chrono::steady_clock::time_point ahora() const { return std::chrono::steady_clock::now(); }
  virtual void dormir(std::chrono::milliseconds ms) const;
};
const RelojApagado& reloj_del_sistema();

struct OpcionesBandeja {
  const RelojApagado* reloj = &reloj_del_sistema();
  std::function<bool()> hay_copia;  // unset: caja::configuracion::hay_copia_en_curso
  SondaIp sonda_ip;                 // unset: the machine's own probe
  // The diagnostics' firewall checker for the port; unset: this machine's.
  std::function<std::unique_ptr<redes::firewall::ProbadorFirewall>(std::uint16_t)> probador;
};

// The tray as the start-up keeps it: its window, controller and exit, the
// instant it began, and the end of its result channel.
struct BandejaEnMarcha {
  std::shared_ptr<VentanaBandeja> ventana;
  std::shared_ptr<ControlPrincipal> control;
  std::shared_ptr<ControlSalida> salida;
  std::chrono::steady_clock::time_point inicio;
  // Success when the window closed; the error text when it could not be
  // made; broken when the thread ended without a result.
  std::future<puro::ResultadoNada<std::string>> resultado;
};

// Builds the controller over the state and starts the tray's thread (not
// joined). A thread that cannot be made ends the process.
BandejaEnMarcha iniciar_bandeja(std::shared_ptr<const main::EstadoServidor> estado,
                                std::shared_ptr<std::atomic<bool>> vivo, const OpcionesBandeja& opciones = {});

// Chooses "Salir" in the tray, as the start-up does when the system asks
// the program to end (on Linux SIGTERM and SIGINT): the window is waited for
// a few seconds when it is not there yet.
std::function<void()> pedido_de_salida(const BandejaEnMarcha& bandeja);

// What the process does after the tray, by the tray's result.
enum class TrasLaBandeja { Apagar, SeguirSinBandeja };

// Waits for the tray's result and logs a failure.
TrasLaBandeja esperar_bandeja(BandejaEnMarcha& bandeja);

// The shutdown: gives the signal, then waits while `tareas_terminadas` is
// false, for 10 s, and while `hay_copia`, for 1800 s from `inicio_copia`
// (when "Salir" already began that wait) or from the first copy seen.
// Tasks still running at the end are left to the process's end.
void apagar(SenalApagado senal, const std::function<bool()>& tareas_terminadas, const std::function<bool()>& hay_copia,
            std::optional<std::chrono::steady_clock::time_point> inicio_copia, const RelojApagado& reloj);

// The copy wait "Salir" began, on the shutdown's clock.
std::optional<std::chrono::steady_clock::time_point> inicio_de_espera(const BandejaEnMarcha& bandeja);

}  // namespace servidor::bandeja
