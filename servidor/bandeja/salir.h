// The tray's "Salir": asked once, carried out once, and held back while a
// backup copy is at work (for 1800 s at most, counted from the request).
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace servidor::bandeja {

inline constexpr std::chrono::seconds kTopeEsperaCopia{1800};

class ControlSalida {
 public:
  using Duracion = std::chrono::steady_clock::duration;

  // `reloj`: the time since the tray's start; `avisar`: a warning balloon
  // with the given text; `cerrar`: closes the tray; `al_esperar` (when set):
  // what the close's wait begins with, before its first look for a copy.
  ControlSalida(std::function<bool()> hay_copia, std::function<void()> cerrar,
                std::function<void(std::string_view)> avisar, std::function<Duracion()> reloj,
                std::function<void()> al_esperar = {})
      : hay_copia_(std::move(hay_copia)),
        cerrar_(std::move(cerrar)),
        avisar_(std::move(avisar)),
        reloj_(std::move(reloj)),
        al_esperar_(std::move(al_esperar)) {}

  // The user chose "Salir".
  void pedir();
  // Every status tick: closes once no copy is at work or the wait ran out.
  void revisar();
  // Carries the exit out the first time; later calls do nothing.
  void terminar(std::string_view motivo);

  // When the exit was asked for, on the tray's clock; none until then.
  std::optional<Duracion> inicio_espera() const;
  // Asked for and not yet carried out.
  bool cerrando() const;

 private:
  std::function<bool()> hay_copia_;
  std::function<void()> cerrar_;
  std::function<void(std::string_view)> avisar_;
  std::function<Duracion()> reloj_;
  std::function<void()> al_esperar_;

  mutable std::mutex m_;
  std::optional<Duracion> inicio_espera_;
  bool esperando_ = false;
  bool terminado_ = false;
};

}  // namespace servidor::bandeja
