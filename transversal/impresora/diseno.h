// The layout of a receipt: rendered lines with their print style, and the
// ways the renderers place texts on paper of a fixed number of characters
// (32 on 58 mm paper, 48 on 80 mm): centred, right-justified, in two columns,
// wrapped, between rules. Nothing here cuts a text to the width: a longer
// one goes to the printer whole. Widths and lengths count characters.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "transversal/impresora/valor.h"

namespace transversal::impresora {

// One printed line. estilo: 0 normal, 1 double width and height (its text
// laid out in half the width), 2 double height.
struct LineaTicket {
  std::string texto;
  uint8_t estilo = 0;
  friend bool operator==(const LineaTicket&, const LineaTicket&) = default;
};

std::ostream& operator<<(std::ostream& o, const LineaTicket& l);

// Python's str.center(ancho) and str.rjust(ancho) with spaces.
std::string centrar(std::string_view texto, int ancho);
std::string justificar_derecha(std::string_view texto, int ancho);

// The left text and the right one ending at the margin, with at least one
// space between; when they do not fit, the left text, "\n", and the right
// one right-justified alone.
std::string dos_columnas(std::string_view izquierda, std::string_view derecha, int ancho);

// As dos_columnas, but a left text of ancho characters or more is wrapped
// first (later lines indented by four spaces) and the right text goes with
// its last line. IndexError "list index out of range" when the wrap leaves
// nothing (a text of blanks).
Res<std::string> dos_columnas_envueltas(std::string_view izquierda, std::string_view derecha, int ancho);

// "-" ancho times (empty below 1), style 0.
LineaTicket regla(int ancho);

// A rule, "SIN VALOR FISCAL" and "¡Gracias por su preferencia!" centred.
std::vector<LineaTicket> pie_de_ticket(int ancho);

// The str() of the document's truthy `local`, centred; none without it.
std::optional<LineaTicket> linea_del_local(const ValorJson& documento, int ancho);

// Every text split at its "\n" (Python's str.split("\n")), each piece a line
// of the same style.
std::vector<LineaTicket> aplanar_lineas(const std::vector<LineaTicket>& lineas);

// The plain-text preview: the texts joined with "\n", none after the last.
std::string unir_textos(const std::vector<LineaTicket>& lineas);

}  // namespace transversal::impresora
