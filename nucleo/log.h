// The core domain's warnings, behind a seam of its own: the system's log
// sits above this library and puts its writer here once it is linked in.
// Until then, and in a program without it, a warning goes to the standard
// error stream as "WARNING:nombre:mensaje", as the log writes it there.
#pragma once

#include <string_view>

namespace nucleo {

using EscritorAdvertencias = void (*)(std::string_view nombre, std::string_view mensaje);

// Replaces the writer; nullptr brings back the standard error stream.
void poner_escritor_advertencias(EscritorAdvertencias escritor);

void log_advertencia(std::string_view nombre, std::string_view mensaje);

}  // namespace nucleo
