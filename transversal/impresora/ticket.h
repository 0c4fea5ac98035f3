// A print job turned into receipt lines: its stored document read, the
// paper width of its printer found, and the document handed to the
// renderer of its kind.
#pragma once

#include <string>
#include <vector>

#include "transversal/impresora/diseno.h"
#include "transversal/impresora/valor.h"

namespace transversal::impresora {

// What the renderer needs of a print job's row.
struct TrabajoARenderizar {
  std::string tipo;            // "cobro", "cuenta", "cierre", "comanda"; anything else is a test page
  std::string datos;           // the document as JSON text
  ValorJson id;                // the test page's number
  ValorJson numero;            // the kitchen ticket's number, null when none
  ValorJson reimpresion_de;    // not null exactly when the job is a reprint
};

// The job's lines for the printer described (may be null). JSONDecodeError
// when datos is not JSON; AttributeError "'{type}' object has no attribute
// 'get'" when the document is not an object; otherwise the errors of the
// kind's renderer. A bill never carries the reprint banner.
Res<std::vector<LineaTicket>> renderizar_ticket(const TrabajoARenderizar& trabajo, const ValorJson* impresora);

}  // namespace transversal::impresora
