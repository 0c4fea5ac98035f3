// The way to the paper: a rendered receipt becomes one ESC/POS byte string
// in code page 850 (reset, code page, the lines in their sizes, a feed of
// four lines and a full cut), with the paper's characters per line and the
// accent removal for printers that print accents wrong. Nothing here fails.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "transversal/impresora/diseno.h"
#include "transversal/impresora/valor.h"

namespace transversal::impresora {

// The bytes of the job for the printer described (may be null): its lines
// lose their accents when the description's `sin_tildes` is truthy; control
// characters other than the line feed become "?", so that no text carries
// printer commands; lines are never cut or wrapped.
std::string codificar_escpos(const std::vector<LineaTicket>& lineas, const ValorJson* impresora);

// 48 when the description's `ancho_mm` equals 80 (80 or 80.0), else 32.
int ancho_en_caracteres(const ValorJson* impresora);

// One byte per character: ASCII as itself, the rest at its place in code
// page 850, "?" for a character the page does not hold.
std::string a_cp850(std::string_view texto);

// The text without accents: "¡" and "¿" dropped, Hangul syllables into
// their jamo, every other character into its compatibility decomposition
// without combining marks ("á" a, "ﬁ" fi, "½" 1⁄2, a lone mark nothing).
std::string quitar_tildes(std::string_view texto);

}  // namespace transversal::impresora
