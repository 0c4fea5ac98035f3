/*
 * Runs the tray on a detached thread and takes the process from there to its end. iniciar_bandeja
 * wires window, controller and exit control together and hands back a BandejaEnMarcha;
 * esperar_bandeja blocks on its future and says whether to shut down or keep serving. For a
 * shutdown, inicio_de_espera carries over the copy wait the tray may have begun, and apagar
 * finishes it within the same limit. Both sides must use the same clock, since the start of that
 * wait is passed on as a time point.
 */
#include "servidor/bandeja/en_marcha.h"

#include <pthread.h>

#include <thread>

#include "caja/configuracion/copias.h"
#include "servidor/gestion/revisor_firewall.h"
#include "servidor/http.h"
#include "servidor/main/estado.h"
#include "transversal/log.h"

namespace servidor::bandeja {
namespace {

using namespace std::chrono_literals;
using Reloj = std::chrono::steady_clock;

// The window may not exist yet when the request comes (or may be gone): it
// is tried for a few seconds, then dropped.
void pedir_salida_a(const std::shared_ptr<VentanaBandeja>& ventana) {
  // 100 tries 50 ms apart, about 5 s in all. A post that fails is retried just like a missing
  // handle.
  for (int i = 0; i < 100; ++i) {
    if (auto h = ventana->hwnd.load()) {
      if (plataforma::ventanas::postear(h, windows::kMensajeSalir, 0, 0)) return;
    }
    std::this_thread::sleep_for(50ms);
  }
}

}  // namespace

void RelojApagado::dormir(std::chrono::milliseconds ms) const { std::this_thread::sleep_for(ms); }

const RelojApagado& reloj_del_sistema() {
  // Allocated once and never destroyed, so the detached tray thread can still use the clock while
  // the process tears down its static objects.
  static const RelojApagado* r = new RelojApagado;
  return *r;
}

BandejaEnMarcha iniciar_bandeja(std::shared_ptr<const main::EstadoServidor> estado,
                                std::shared_ptr<std::atomic<bool>> vivo, const OpcionesBandeja& opciones) {
  BandejaEnMarcha b;
  b.ventana = std::make_shared<VentanaBandeja>(std::move(vivo));
  // Only the pointer is kept, in the exit control's time callback, so a clock passed in the
  // options must outlive the tray.
  const RelojApagado* reloj = opciones.reloj ? opciones.reloj : &reloj_del_sistema();
  // The exit control measures time as a duration since this instant; inicio_de_espera adds it back
  // to get a time point.
  b.inicio = reloj->ahora();

  std::function<bool()> hay_copia = opciones.hay_copia;
  if (!hay_copia) hay_copia = caja::configuracion::hay_copia_en_curso;
  // The exit control's callbacks hold the window weakly: they do not keep it alive, and a call
  // after it is gone does nothing.
  std::weak_ptr<VentanaBandeja> debil = b.ventana;
  b.salida = std::make_shared<ControlSalida>(
      std::move(hay_copia),
      [debil] {
        if (auto v = debil.lock()) v->cerrar();
      },
      [debil](std::string_view texto) {
        if (auto v = debil.lock()) v->aviso("Velmora", texto, true);
      },
      [reloj, inicio = b.inicio] { return reloj->ahora() - inicio; },
      // From "Salir" on, a download whose client takes nothing is not
      // worth the wait, as in the shutdown that follows.
      http::cortar_envios_trabados);

  b.control = std::make_shared<ControlPrincipal>();
  b.control->estado = vista_del_servidor(estado, opciones.sonda_ip);
  b.control->salida = b.salida;
  b.control->ventana = b.ventana;
  // Each request makes its own checker, for the port the state has at that moment, and drops it
  // afterwards. The factory is copied because opciones may be a temporary that ends with this
  // call.
  b.control->diagnostico = [estado, fabrica = opciones.probador] {
    auto probador = fabrica ? fabrica(estado->puerto) : gestion::crear_revisor_firewall(estado->puerto);
    return juntar_diagnostico(*estado, *probador);
  };
  b.control->carpeta_registros = [estado] { return carpeta_de_registros(*estado); };

  std::promise<puro::ResultadoNada<std::string>> promesa;
  // The future has to be taken here, before the promise moves into the thread. The thread also
  // holds its own references to window and controller, so it does not depend on the returned
  // struct.
  b.resultado = promesa.get_future();
  // A thread the system refuses is an unrecoverable error: the exception
  // leaves the start-up and the runtime ends the process.
  std::thread([ventana = b.ventana, control = b.control, promesa = std::move(promesa)]() mutable {
    ::pthread_setname_np(::pthread_self(), "bandeja");
    try {
      // correr blocks until the tray is over, so the result arrives only then, or early when the
      // window could not be made.
      promesa.set_value(ventana->correr(control));
    } catch (...) {
      // The promise goes unanswered: the wait reads it as a tray that ended badly.
    }
  }).detach();

  return b;
}

// Holds the window weakly, so a kept request does not prolong its life. Calling it may block the
// caller for the whole retry time.
std::function<void()> pedido_de_salida(const BandejaEnMarcha& b) {
  return [debil = std::weak_ptr<VentanaBandeja>(b.ventana)] {
    if (auto v = debil.lock()) pedir_salida_a(v);
  };
}

// Only a tray that could not be created leaves the server running; a normal close and a thread
// that died without an answer both lead to shutdown. get() uses up the future, so call this once
// per tray.
TrasLaBandeja esperar_bandeja(BandejaEnMarcha& b) {
  try {
    auto r = b.resultado.get();
    if (r.ok()) return TrasLaBandeja::Apagar;
    transversal::log_error("root",
                           "No se pudo crear el ícono de Velmora; el POS sigue atendiendo sin él: " + r.error());
    return TrasLaBandeja::SeguirSinBandeja;
  } catch (const std::future_error&) {
    transversal::log_error("root", "El ícono de Velmora terminó mal.");
    return TrasLaBandeja::Apagar;
  }
}

// Empty when there is no exit control or its wait never began. A wait begun 40 s after the tray
// started gives inicio + 40 s.
std::optional<Reloj::time_point> inicio_de_espera(const BandejaEnMarcha& b) {
  if (!b.salida) return std::nullopt;
  auto desde = b.salida->inicio_espera();
  if (!desde) return std::nullopt;
  return b.inicio + *desde;
}

void apagar(SenalApagado senal, const std::function<bool()>& tareas_terminadas, const std::function<bool()>& hay_copia,
            std::optional<Reloj::time_point> inicio_copia, const RelojApagado& reloj) {
  const std::string tope = std::to_string(kTopeEsperaCopia.count());
  // Given before the first look, so the tasks can already be stopping while their time runs.
  senal.dar();
  auto plazo = reloj.ahora() + kEsperaTareas;
  bool espero = false;
  bool desistio = false;
  for (;;) {
    const auto ahora = reloj.ahora();
    // Tasks are read before copies on purpose: in the reverse order, a task that starts a copy and
    // ends between the two looks would be missed, and the loop would leave with the copy at work.
    const bool terminadas = tareas_terminadas();
    if (hay_copia()) {
      espero = true;
      if (!inicio_copia) {
        transversal::log_info("root",
                              "Apagado: hay un respaldo, una descarga o una restauración en curso; se espera a que "
                              "termine (hasta " +
                                  tope + " s).");
        inicio_copia = ahora;
      }
      // A wait inherited from the tray counts in full: begun 1000 s ago, it leaves 800 s here.
      if (ahora - *inicio_copia >= kTopeEsperaCopia) {
        transversal::log_error("root", "Apagado: el respaldo en curso no terminó en " + tope + " s; se cierra igual.");
        desistio = true;
        break;
      }
      // The tasks get their time again from the last moment a copy was seen.
      plazo = ahora + kEsperaTareas;
      reloj.dormir(kPausaApagado);
      continue;
    }
    if (terminadas || ahora >= plazo) break;
    reloj.dormir(kPausaApagado);
  }
  // Once espero is set, inicio_copia has a value. The seconds include the time given to tasks
  // after the copy and are cut to whole ones: 39.9 s is logged as 39.
  if (espero && !desistio) {
    const auto n = std::chrono::duration_cast<std::chrono::seconds>(reloj.ahora() - *inicio_copia).count();
    transversal::log_info("root", "Apagado: ya no hay nada en curso (esperó " + std::to_string(n) + " s).");
  }
  transversal::log_info("root", "Apagado de Velmora terminado.");
}

}  // namespace servidor::bandeja
