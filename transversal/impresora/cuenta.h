// The bill of a table, a take-away order or a group of diners (document
// tipo "cuenta"): what each diner consumed with its unit prices and
// subtotal, the suggested tip, the total, what was paid and what is due.
// A bill never carries the reprint banner.
#pragma once

#include <string>
#include <vector>

#include "transversal/impresora/diseno.h"
#include "transversal/impresora/valor.h"

namespace transversal::impresora {

// The bill's lines, all style 0.
Res<std::vector<LineaTicket>> renderizar_cuenta(const ValorJson& documento, int ancho);

// The same bill as text, its lines joined with "\n".
Res<std::string> texto_de_cuenta(const ValorJson& documento, int ancho);

}  // namespace transversal::impresora
