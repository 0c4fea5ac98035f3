/*
 * Decodes UTF-8 by hand and builds the counting, validity and trimming helpers on that one
 * decoder. A length of 0 from decodificar marks malformed bytes: valido fails on it, while contar
 * and sin_espacio_final step over one byte, so their loops always advance.
 */
#include "jinja/utf8.h"

namespace jinja::utf8 {

std::pair<char32_t, std::size_t> decodificar(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return {c, 1};
  std::size_t largo;
  char32_t cp;
  char32_t minimo;
  // C0 and C1 could only start overlong forms, and F5 and above only code points past 10FFFF, so
  // neither range is accepted as a lead byte.
  if (c >= 0xC2 && c <= 0xDF) {
    largo = 2;
    cp = c & 0x1F;
    minimo = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    largo = 3;
    cp = c & 0x0F;
    minimo = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    largo = 4;
    cp = c & 0x07;
    minimo = 0x10000;
  } else {
    return {0, 0};
  }
  if (i + largo > s.size()) return {0, 0};
  for (std::size_t k = 1; k < largo; ++k) {
    unsigned char d = b(i + k);
    if ((d & 0xC0) != 0x80) return {0, 0};
    cp = (cp << 6) | (d & 0x3F);
  }
  // E2 82 AC decodes to 20AC and passes; E0 80 80 decodes to 0, below the minimo of 800, and is
  // refused as overlong.
  if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
  return {cp, largo};
}

std::size_t largo_caracter(std::string_view s, std::size_t i) {
  std::size_t n = decodificar(s, i).second;
  return n == 0 ? 1 : n;
}

bool valido(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t largo = decodificar(s, i).second;
    if (largo == 0) return false;
    i += largo;
  }
  return true;
}

std::size_t contar(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += largo_caracter(s, i)) ++n;
  return n;
}

bool es_espacio(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view sin_espacio_inicial(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto [cp, largo] = decodificar(s, i);
    if (largo == 0 || !es_espacio(cp)) break;
    i += largo;
  }
  return s.substr(i);
}

std::string_view sin_espacio_final(std::string_view s) {
  // The scan runs forward so that multi-byte characters are decoded from their lead byte.
  std::size_t fin = 0;  // end of the last character that is not a space
  for (std::size_t i = 0; i < s.size();) {
    auto [cp, largo] = decodificar(s, i);
    std::size_t paso = largo == 0 ? 1 : largo;
    if (largo == 0 || !es_espacio(cp)) fin = i + paso;
    i += paso;
  }
  return s.substr(0, fin);
}

}  // namespace jinja::utf8
