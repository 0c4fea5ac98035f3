// The payment receipt of a sale (document tipo "cobro"): the local, the
// title, the sale number and time, the items, the payments, the tip, the
// total of the payments and the non-fiscal footer.
#pragma once

#include <string>
#include <vector>

#include "transversal/impresora/diseno.h"
#include "transversal/impresora/valor.h"

namespace transversal::impresora {

// The receipt's lines (all style 0 but the reprint banner). The total is
// the sum of the payments' `monto`; a `total` key is not read.
Res<std::vector<LineaTicket>> renderizar_cobro(const ValorJson& documento, int ancho, bool reimpresion);

// The same receipt as text, its lines joined with "\n".
Res<std::string> texto_de_cobro(const ValorJson& documento, int ancho, bool reimpresion);

}  // namespace transversal::impresora
