// The launcher's own log, lanzador.log, and the one way a start gives up.
// lanzador.log holds the few facts that matter before pos.log exists or when
// it cannot be written (which version started, relaunches, fatal failures);
// it lives in the host home when that is an existing folder, else in
// "Velmora" under LOCALAPPDATA (USERPROFILE, the temporary folder).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace servidor::lanzador {

// Appends "{local time with milliseconds} {nivel} {mensaje}" and a line feed
// (line breaks inside the message are kept). A file past 100,000 bytes
// becomes lanzador.log.1 first. The file written, none when no folder worked.
std::optional<std::filesystem::path> anotar_lanzador_log(std::string_view nivel, std::string_view mensaje);

// The error box, titled "Velmora"; with POS_SIN_CUADROS set and not empty,
// "CUADRO: {texto}" on one line of the standard error stream instead (its
// line breaks written as \n).
void mostrar_cuadro(std::string_view texto);

// Logs the message (pos.log when it is active, else the standard error
// stream) and in lanzador.log, tells the user in a box the title and where
// the detail was written, and ends the process with `codigo`.
[[noreturn]] void fallar(std::string_view mensaje, std::string_view titulo, int codigo);

}  // namespace servidor::lanzador
