// The system's own inbound rule, "Velmora — acceso LAN": whether it exists
// (netsh, by name only) and its repair, which deletes and adds it with
// administrator rights after the user agrees to Windows' prompt. The rule
// lets in TCP on the main port alone, from the local subnet, for the
// private and public profiles.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/firewall.h"

namespace redes::firewall {

inline constexpr std::string_view kNombreRegla = "Velmora — acceso LAN";  // an em dash between blanks

enum class EstadoRegla { Ausente, Presente, Indeterminado };

// A program to run without a window: its path, its arguments (each handed
// over unchanged) and the Windows creation flags.
struct OrdenSinVentana {
  std::string programa;
  std::vector<std::string> argumentos;
  std::uint32_t banderas = 0;
};
inline constexpr std::uint32_t kCrearSinVentana = 0x08000000;  // CREATE_NO_WINDOW

// Whether the rule exists: netsh "show rule" by name ends with 0 (Presente)
// or 1 (Ausente) within 15 s; any other status, a time-out or a failure to
// start is Indeterminado. A rule of that name for another port or profile,
// or switched off, is Presente. Blocks up to 15 s.
EstadoRegla comprobar_regla(plataforma::firewall::ApiFirewall& api = plataforma::firewall::sistema());

// The netsh run of that check for a system folder.
OrdenSinVentana orden_mostrar_regla(std::string_view carpeta_sistema);

// The line Windows gives the program: its path in double quotes, then the
// arguments separated by blanks, each quoted by the standard rules when it
// is empty or holds a blank, a tab or a double quote.
std::string linea_de_ordenes(const OrdenSinVentana& orden);

struct Terminacion {
  bool termino = false;    // it ended within the limit
  std::uint32_t codigo = 0;  // its exit status, when it ended
};

// Runs the program with every standard stream on the null device and waits
// up to `limite`, asking every 50 ms; at the limit it is killed and reaped.
// A program that cannot start did not end.
Terminacion ejecutar_con_limite(const OrdenSinVentana& orden, std::chrono::milliseconds limite);

// The Windows system folder; "C:\Windows\System32" when the system gives
// none or one that does not fit 260 units.
std::string carpeta_sistema(plataforma::firewall::ApiFirewall& api = plataforma::firewall::sistema());

// The folder, "\" and the name; no "\" is added after a folder ending in "/"
// or "\".
std::string unir_ruta(std::string_view carpeta, std::string_view nombre);

// The parameters of cmd.exe that delete the rule and add it again for the port.
std::string armar_parametros_cmd(std::string_view ruta_netsh, std::uint16_t puerto);

// The repair: "ok" when the elevated cmd.exe ended with 0, "cancelado" when
// the user declined the prompt, "error" for any other outcome. Blocks while
// the prompt is open and then up to 120 s.
std::string reparar_regla(std::uint16_t puerto, plataforma::firewall::ApiFirewall& api = plataforma::firewall::sistema());
std::string ejecutar_elevado(std::string_view carpeta_sistema, std::uint16_t puerto,
                             plataforma::firewall::ApiFirewall& api = plataforma::firewall::sistema());

// The process-wide replacement of the elevated launch: given the verb, the
// program and its parameters it answers the outcome. Empty when the process
// starts, and nothing in the system fills it: while it is empty the
// platform's launch runs. Read under a shared lock released before the call.
using LanzadorElevado = std::function<plataforma::firewall::DesenlaceElevado(
    std::string_view verbo, std::string_view programa, std::string_view parametros)>;
void fijar_lanzador_elevado(LanzadorElevado lanzador);

}  // namespace redes::firewall
