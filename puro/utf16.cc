/*
 * Converts text both ways between UTF-8 and UTF-16, one code point per turn, with the UTF-8 side
 * left to pytexto.
 */
#include "puro/utf16.h"

#include "puro/pytexto.h"

namespace puro::utf16 {

std::u16string a_utf16(std::string_view texto) {
  std::u16string r;
  for (size_t i = 0; i < texto.size();) {
    const auto c = puro::pytexto::decodificar(texto, i);
    i += c.largo;
    const char32_t p = c.valido && (c.punto < 0xD800 || c.punto > 0xDFFF) ? c.punto : 0xFFFD;
    if (p < 0x10000) {
      r.push_back(static_cast<char16_t>(p));
    } else {
      // U+1F600 less 0x10000 is 0xF600: its top ten bits give 0xD83D, its low ten 0xDE00.
      r.push_back(static_cast<char16_t>(0xD800 + ((p - 0x10000) >> 10)));
      r.push_back(static_cast<char16_t>(0xDC00 + ((p - 0x10000) & 0x3FF)));
    }
  }
  return r;
}

std::string desde_utf16(std::u16string_view texto) {
  std::string r;
  for (size_t i = 0; i < texto.size(); ++i) {
    char32_t c = texto[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < texto.size() && texto[i + 1] >= 0xDC00 && texto[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (texto[i + 1] - 0xDC00);
      // Skips the low half, or it would be read again as unpaired.
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    puro::pytexto::agregar_utf8(r, c);
  }
  return r;
}

}  // namespace puro::utf16
