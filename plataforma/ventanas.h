// Windows and their message queues, in the manner of the Windows API that the
// tray is written against: a window belongs to the thread that created it;
// each thread has one queue that GetMessage-style loops drain; timers post
// WM_TIMER when the queue is idle; any thread may post or send to a window.
// It runs the same on every platform, so the tray's window procedure works
// unchanged everywhere and tests drive it by posting and sending messages.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plataforma::ventanas {

using Hwnd = std::uintptr_t;  // 0 is no window
using Procedimiento = std::intptr_t (*)(Hwnd, std::uint32_t mensaje, std::uintptr_t w, std::intptr_t l);

inline constexpr std::uint32_t WM_NULL = 0x0000;
inline constexpr std::uint32_t WM_DESTROY = 0x0002;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_QUERYENDSESSION = 0x0011;
inline constexpr std::uint32_t WM_QUIT = 0x0012;
inline constexpr std::uint32_t WM_TIMER = 0x0113;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_APP = 0x8000;

struct Mensaje {
  Hwnd ventana = 0;
  std::uint32_t mensaje = 0;
  std::uintptr_t w = 0;
  std::intptr_t l = 0;
};

// The number of a named message: the same name gives the same number in the
// whole process (0xC000 and up).
std::uint32_t registrar_mensaje(std::string_view nombre);

// A window class: its name and its procedure. False when the name is taken
// (ultimo_error() then says why).
bool registrar_clase(std::string_view nombre, Procedimiento procedimiento);

// A hidden top-level window of a registered class, owned by the calling
// thread; 0 when the class is unknown.
Hwnd crear_ventana(std::string_view clase, std::string_view titulo);

// Sends WM_DESTROY to the window's procedure, then forgets the window, its
// timers and the messages still queued for it. Only its own thread may do it.
bool destruir_ventana(Hwnd ventana);

// Queues a message for the window's thread. False when there is no such window.
bool postear(Hwnd ventana, std::uint32_t mensaje, std::uintptr_t w, std::intptr_t l);

// Posts to every window of the process (a broadcast such as "TaskbarCreated").
void difundir(std::uint32_t mensaje, std::uintptr_t w, std::intptr_t l);

// Calls the window's procedure and answers its result. From another thread the
// call waits (at most `limite`) until the window's thread takes the message in
// its loop; none when there is no such window or the limit passed.
std::optional<std::intptr_t> enviar(Hwnd ventana, std::uint32_t mensaje, std::uintptr_t w,
                                    std::intptr_t l,
                                    std::chrono::milliseconds limite = std::chrono::seconds(10));

// Asks the calling thread's loop to end: obtener_mensaje answers 0 once the
// messages already queued have been taken.
void postear_salida(int codigo);

// Waits for the next message of the calling thread: sent messages are handled
// inside the wait, then posted messages, then the quit request (answer 0),
// then timers that fell due. 1 for any message other than WM_QUIT.
int obtener_mensaje(Mensaje& m);

// Calls the procedure of the message's window; 0 when the window is gone.
std::intptr_t despachar(const Mensaje& m);

// What a window does with the messages its procedure leaves alone: WM_CLOSE
// destroys it, WM_QUERYENDSESSION answers 1, everything else 0.
std::intptr_t por_defecto(Hwnd ventana, std::uint32_t mensaje, std::uintptr_t w, std::intptr_t l);

// Timer `id` of the window fires WM_TIMER every `ms` milliseconds (a second
// call with the same id restarts it). False when there is no such window.
bool fijar_temporizador(Hwnd ventana, std::uintptr_t id, std::uint32_t ms);
bool matar_temporizador(Hwnd ventana, std::uintptr_t id);

// Whether the window exists.
bool existe(Hwnd ventana);

// The text of the calling thread's last failure of this module, written as
// the system writes its errors ("... (os error N)").
std::string ultimo_error();

}  // namespace plataforma::ventanas
