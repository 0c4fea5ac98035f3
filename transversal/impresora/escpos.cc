/*
 * Encodes rendered lines as one ESC/POS job. Each line passes through optional accent removal,
 * then the replacement of control characters, then conversion to code page 850, and only after
 * that are the size commands put around it, so the commands themselves are not filtered. The
 * printer description is optional JSON: a null pointer or a missing key gives 32 columns and text
 * with its accents.
 */
#include "transversal/impresora/escpos.h"

#include <algorithm>

#include "nucleo/texto.h"
#include "puro/pytexto.h"
#include "transversal/impresora/tablas.h"

namespace transversal::impresora {
namespace {

constexpr std::string_view kInicio = "\x1B@\x1Bt\x02";
// The length is explicit because the last byte is zero, where a length taken from the C string
// would stop. The literal is split after 1B because "d" is a hex digit and would be read as part
// of the escape.
constexpr std::string_view kFin("\x1B" "d\x04\x1DV\x00", 6);
constexpr std::string_view kDobleAnchoYAlto = "\x1D!\x11";
constexpr std::string_view kDobleAlto = "\x1D!\x01";
constexpr std::string_view kNormal = std::string_view("\x1D!\x00", 3);

// An integer and a float both match by value, so 80 and 80.0 are equal here; a text such as "80"
// does not match.
bool ancho_mm_es(const ValorJson& ancho, int mm) {
  if (const puro::i128* n = ancho.como_entero()) return *n == mm;
  if (const double* x = ancho.como_float()) return *x == mm;
  return false;
}

unsigned char byte_cp850(char32_t c) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  const auto tabla = tablas::cp850();
  // lower_bound finds the first entry not below the character, so the equality test afterwards
  // tells a hit from the next larger neighbour. The table must stay sorted by punto.
  auto it = std::lower_bound(tabla.begin(), tabla.end(), c,
                             [](const tablas::ByteCp850& e, char32_t x) { return e.punto < x; });
  return it != tabla.end() && it->punto == c ? it->byte : '?';
}

}  // namespace

std::string a_cp850(std::string_view texto) {
  std::string r;
  r.reserve(texto.size());
  for (size_t i = 0; i < texto.size();) {
    const auto c = puro::pytexto::decodificar(texto, i);
    r.push_back(static_cast<char>(byte_cp850(c.punto)));
    i += c.largo;
  }
  return r;
}

std::string quitar_tildes(std::string_view texto) {
  std::string r;
  r.reserve(texto.size());
  for (size_t i = 0; i < texto.size();) {
    const auto c = puro::pytexto::decodificar(texto, i);
    const std::string_view bytes = texto.substr(i, c.largo);
    i += c.largo;
    // Bytes that do not decode are copied unchanged. Below 0xA0 nothing needs replacing, so plain
    // text skips the table search.
    if (!c.valido || c.punto < 0xA0) {
      r += bytes;
    } else if (c.punto == 0xA1 || c.punto == 0xBF) {
      // "¡" and "¿" have no letter underneath: a printer without accents
      // would print them wrong too.
    } else if (nucleo::texto::agregar_jamo_de_hangul(c.punto, r)) {
    } else if (auto m = tablas::buscar(tablas::sin_tildes(), c.punto)) {
      r += *m;
    } else {
      r += bytes;
    }
  }
  return r;
}

int ancho_en_caracteres(const ValorJson* impresora) {
  const ValorJson* ancho = impresora ? obtener(*impresora, "ancho_mm") : nullptr;
  return ancho && ancho_mm_es(*ancho, 80) ? 48 : 32;
}

std::string codificar_escpos(const std::vector<LineaTicket>& lineas, const ValorJson* impresora) {
  const ValorJson* sin_tildes = impresora ? obtener(*impresora, "sin_tildes") : nullptr;
  const bool quitar = sin_tildes && es_verdadero(*sin_tildes);
  std::string r(kInicio);
  for (const LineaTicket& l : lineas) {
    std::string texto = quitar ? quitar_tildes(l.texto) : l.texto;
    for (char& b : texto) {
      // Working on UTF-8 bytes is enough, because the bytes of a multibyte character are 0x80 or
      // more. Without this step an ESC inside a product name would reach the printer as a command.
      if (static_cast<unsigned char>(b) < 0x20 && b != '\n') b = '?';
    }
    const std::string bytes = a_cp850(texto);
    switch (l.estilo) {
      // The size returns to normal after the line feed; otherwise the lines that follow would
      // print enlarged as well.
      case 1: r.append(kDobleAnchoYAlto).append(bytes).append("\n").append(kNormal); break;
      case 2: r.append(kDobleAlto).append(bytes).append("\n").append(kNormal); break;
      default: r.append(bytes).append("\n"); break;
    }
  }
  r.append(kFin);
  return r;
}

}  // namespace transversal::impresora
