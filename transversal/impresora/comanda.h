// The kitchen or bar ticket of one order for one station, its plain-text
// preview for the waiter's screen, and the reprint banner that the payment
// receipt and the closing print put at their top too.
#pragma once

#include <string>
#include <vector>

#include "transversal/impresora/diseno.h"
#include "transversal/impresora/valor.h"

namespace transversal::impresora {

// "REIMPRESION" on a reprint, then "COMANDA {numero}" when numero is given
// and not null; both centred in half the width, style 1.
std::vector<LineaTicket> encabezado_reimpresion(const ValorJson* numero, bool reimpresion, int ancho);

// The ticket of a comanda document (keys id_pedido, mesa, cabecera,
// lineas): the banner, "*** {TITULO} ***", the order line, a rule, the
// lines grouped by diner (the item in style 2, with its PARA LLEVAR or
// COMER AQUI tag at the margin, and its note), a rule. titulo is the
// printer's name (absent or falsy: "*** COMANDA COCINA ***"; a truthy value
// that is not a text fails with AttributeError "... has no attribute
// 'upper'"); numero is the job's ticket number (may be absent or null).
Res<std::vector<LineaTicket>> renderizar_comanda(const ValorJson& datos, const ValorJson* titulo, int ancho,
                                                 const ValorJson* numero, bool reimpresion);

// The same ticket as text, its lines joined with "\n".
Res<std::string> vista_previa_comanda(const ValorJson& datos, const ValorJson* titulo, int ancho,
                                      const ValorJson* numero, bool reimpresion);

// "*** {} ***" with a printer's name upper-cased as Python's str.upper()
// does it (each caller has its own default for a missing name);
// AttributeError "'{type}' object has no attribute 'upper'" for a value
// that is not a text.
Res<std::string> titulo_en_mayusculas(const ValorJson& nombre);

}  // namespace transversal::impresora
