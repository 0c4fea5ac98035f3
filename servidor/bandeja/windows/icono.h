// The icon's thread: the hidden window, its message loop and timers, the
// window procedure, the status tick's own part, and the small notice icon
// that shows one balloon and goes away by itself.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "plataforma/notificacion.h"
#include "plataforma/ventanas.h"
#include "puro/resultado.h"
#include "servidor/bandeja/ventana.h"

namespace servidor::bandeja::windows {

inline constexpr std::uint32_t kMensajeIcono = plataforma::ventanas::WM_APP + 1;
inline constexpr std::uint32_t kIdIcono = 1;
// Posted to the main icon when the system asks the program to end.
inline constexpr std::uint32_t kMensajeSalir = plataforma::ventanas::WM_APP + 2;

// The state a notice compares: "operativo", "red" (with the LAN address seen,
// present or not) or "recuperacion".
struct ClaveEstado {
  std::string nombre;
  std::optional<std::optional<std::string>> detalle;
  friend bool operator==(const ClaveEstado&, const ClaveEstado&) = default;
};

// One running icon. Owned by its thread (reached there through the
// thread-local slot) and touched only there.
struct EstadoIcono {
  std::chrono::steady_clock::time_point inicio = std::chrono::steady_clock::now();
  std::shared_ptr<VentanaBandeja> ventana;
  std::shared_ptr<ControlBandeja> control;  // none for a notice icon
  std::uintptr_t icono = 0;
  std::string texto_tooltip = "Velmora";
  std::optional<ClaveEstado> estado_anunciado;
  std::optional<std::pair<ClaveEstado, std::chrono::steady_clock::duration>> estado_candidato;
  std::optional<std::string> aviso_pendiente;
  std::uint32_t mensaje_taskbar = 0;
};

// Runs the icon on the calling thread until its window is destroyed: sets the
// identity for notices, registers a class of its own ("Velmora.Bandeja.{pid}.
// {n}"), creates the window, loads velmora.ico from beside the program (else
// the standard icon), adds the icon, runs one status tick, starts timer 1
// (5000 ms), timer 2 (the automatic closing, when given) and timer 3 (300 ms,
// when a notice is pending), then loops. The error is "RegisterClassExW: ..."
// or "CreateWindowExW: ..." with the system's text.
puro::ResultadoNada<std::string> correr_icono(const std::shared_ptr<VentanaBandeja>& ventana,
                                              std::shared_ptr<ControlBandeja> control,
                                              std::optional<std::uint32_t> cierre_segundos,
                                              std::optional<std::string> aviso_pendiente);

std::intptr_t procedimiento_ventana(plataforma::ventanas::Hwnd h, std::uint32_t mensaje, std::uintptr_t w,
                                    std::intptr_t l);

// Timer 3: shows the pending notice once. Timer 2: destroys the window. Any
// other: when the server stopped serving, says so in a box and destroys the
// window; else hands the tick to the icon's control, if it has one.
void tic_estado(const std::shared_ptr<EstadoIcono>& estado, std::uintptr_t id);

// The thread-local slot: replaced by correr_icono, read (a shared copy, the
// slot itself is not held) by the window procedure.
void guardar_bandeja_en_hilo(std::shared_ptr<EstadoIcono> estado);
std::shared_ptr<EstadoIcono> bandeja_del_hilo();

// The UTF-8 text as UTF-16 in a fixed field: cut to the field's size minus
// one unit (the cut may split a surrogate pair), then a terminating zero.
void copiar_texto_fijo(std::string_view texto, char16_t* campo, std::size_t tamano);
template <std::size_t N>
void copiar_texto_fijo(std::string_view texto, std::array<char16_t, N>& campo) {
  copiar_texto_fijo(texto, campo.data(), N);
}

// The zero-filled record of the icon of window `h`: identifier 1, callback
// message 0x8001.
plataforma::notificacion::DatosIcono datos_icono(plataforma::ventanas::Hwnd h);
// A balloon on the icon of window `h` (NIF_INFO; NIIF_WARNING or NIIF_INFO).
bool mostrar_globo(plataforma::ventanas::Hwnd h, std::string_view titulo, std::string_view texto, bool advertencia);

// The notice icon that the launcher shows while it waits.
struct AvisoBandeja {
  std::shared_ptr<VentanaBandeja> ventana;
  std::thread hilo;
  std::shared_ptr<std::atomic<bool>> terminado;
};

// Starts a notice icon on a thread named "aviso" that shows `texto` and
// closes itself after `segundos`. None when POS_SIN_BANDEJA is set and not
// empty, or when the thread cannot be started.
std::optional<AvisoBandeja> mostrar_aviso(std::string_view texto, std::uint32_t segundos);
// The notice thread's body.
void hilo_aviso(std::shared_ptr<VentanaBandeja> ventana, std::string texto, std::uint32_t segundos);
// Waits up to about 1 s for the notice's window, closes it, and waits up to
// about 3 s for its thread, which is left to run on its own if still alive.
void cerrar_aviso(AvisoBandeja aviso);

}  // namespace servidor::bandeja::windows
