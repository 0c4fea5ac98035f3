// The closing print of a cash shift (document tipo "cierre"): the title,
// the shift and its closing time, who opened and who closed it, the sales
// figures and the cash count; or, when the closer may not see the detail,
// the title, a note and the cash count. No local name and no footer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "transversal/impresora/diseno.h"
#include "transversal/impresora/valor.h"

namespace transversal::impresora {

// The closing print's lines, all style 0 but the reprint banner.
Res<std::vector<LineaTicket>> renderizar_cierre(const ValorJson& documento, int ancho, bool reimpresion);

// The same print as text, its lines joined with "\n".
Res<std::string> texto_de_cierre(const ValorJson& documento, int ancho, bool reimpresion);

// "Esperado", "Contado" and "Diferencia" with their amounts of the arqueo
// object (0 when missing), or the error of the first amount that cannot be
// written.
Res<std::vector<LineaTicket>> lineas_de_arqueo(const ValorJson& arqueo, int ancho);

// The str() of the object's truthy `usuario`, or `defecto`.
std::string usuario_de(const ValorJson& objeto, std::string_view defecto);

}  // namespace transversal::impresora
