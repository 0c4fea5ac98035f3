// The test page of a printer: its name, its paper width in columns with two
// rulers, a sample of the accented letters of Spanish, and when it was asked.
#pragma once

#include <vector>

#include "transversal/impresora/diseno.h"
#include "transversal/impresora/valor.h"

namespace transversal::impresora {

// Twelve lines from the test document (keys cuando, numero, alias,
// ancho_mm); AttributeError "'{type}' object has no attribute 'upper'"
// when alias is truthy but not a text.
Res<std::vector<LineaTicket>> renderizar_prueba(const ValorJson& documento, int ancho);

}  // namespace transversal::impresora
