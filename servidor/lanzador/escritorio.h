// What the launcher does on the user's desktop: the parent's console, the
// browser on the running system, keeping the PC awake while it serves.
#pragma once

#include <cstdint>

namespace servidor::lanzador {

// The process's first step: when standard output or error goes nowhere,
// use the parent's console for it.
void adjuntar_consola();

// Opens http://localhost:{puerto}/ in the browser, unless POS_SIN_NAVEGADOR
// is set and not empty. The outcome is not looked at.
void abrir_navegador(std::uint16_t puerto);

// True keeps the PC from sleeping while the server runs; false, at the end,
// lets it sleep again.
void mantener_despierta(bool despierta);

}  // namespace servidor::lanzador
