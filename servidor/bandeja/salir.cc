/*
 * Carries out the tray's exit. pedir records the request and closes at once unless a copy is
 * running; revisar then closes on a later tick, and both go through terminar. The mutex is
 * released before the copy check, the notices and the close run, so those may call back into this
 * object, but pedir reads reloj_ under it, so the clock must not.
 */
#include "servidor/bandeja/salir.h"

#include "transversal/log.h"

namespace servidor::bandeja {

void ControlSalida::pedir() {
  {
    std::lock_guard l(m_);
    esperando_ = true;
    inicio_espera_ = reloj_();
  }
  transversal::log_info("root", "Salir: se pidió cerrar Velmora desde el ícono.");
  if (al_esperar_) al_esperar_();
  if (hay_copia_()) {
    transversal::log_info("root", "Salir: hay una copia de seguridad en curso; se espera a que termine.");
    avisar_("Hay una copia de seguridad en curso. Velmora se cierra solo apenas termine.");
    return;
  }
  terminar("no queda nada en curso");
}

void ControlSalida::revisar() {
  Duracion desde;
  {
    std::lock_guard l(m_);
    // Once carried out, a tick that comes before the window closes has
    // nothing left to do (nor to log again).
    if (!esperando_ || terminado_) return;
    desde = inicio_espera_.value_or(Duracion::zero());
  }
  if (!hay_copia_()) {
    terminar("no queda nada en curso");
    return;
  }
  const auto pasaron = std::chrono::duration_cast<std::chrono::seconds>(reloj_() - desde);
  // Asked for at 5 s, a tick at 1804 s still waits (1799) and one at 1805 s closes.
  if (pasaron < kTopeEsperaCopia) return;
  transversal::log_error("root", "Salir: el respaldo en curso no terminó en " +
                                     std::to_string(kTopeEsperaCopia.count()) + " s; se cierra igual.");
  terminar("se vence el tope de espera");
}

void ControlSalida::terminar(std::string_view motivo) {
  {
    std::lock_guard l(m_);
    if (terminado_) return;
    // Set under the lock before closing, so of two simultaneous callers just one reaches cerrar_.
    terminado_ = true;
  }
  transversal::log_info("root", "Salir: " + std::string(motivo) + "; se cierra el ícono y se apaga el servidor.");
  cerrar_();
}

std::optional<ControlSalida::Duracion> ControlSalida::inicio_espera() const {
  std::lock_guard l(m_);
  return inicio_espera_;
}

bool ControlSalida::cerrando() const {
  std::lock_guard l(m_);
  return esperando_ && !terminado_;
}

}  // namespace servidor::bandeja
