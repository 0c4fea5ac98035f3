/*
 * Quotes text for messages and trims white space, reading UTF-8 one code point at a time through
 * puro::utf8::leer. Two local classifiers decide which code points are escaped and which are
 * trimmed.
 */
#include "transversal/pos_paths/interno.h"

#include <cstdio>

#include "puro/utf8.h"

namespace transversal::pos_paths::interno {
namespace {

bool es_imprimible(char32_t c) {
  if (c < 0x80) return c >= 0x20 && c < 0x7F;
  struct Rango {
    char32_t desde, hasta;
  };
  // Both ends of a range are included. A code point outside these ranges counts as printable, even
  // an unassigned one.
  static constexpr Rango kNoImprimibles[] = {
      {0x80, 0xA0},       {0xAD, 0xAD},       {0x61C, 0x61C},     {0x1680, 0x1680},
      {0x180E, 0x180E},   {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x2064},
      {0x2066, 0x206F},   {0x3000, 0x3000},   {0xD800, 0xF8FF},   {0xFEFF, 0xFEFF},
      {0xFFF9, 0xFFFB},   {0xFFFE, 0xFFFF},   {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
      {0xF0000, 0x10FFFF},
  };
  for (const auto& r : kNoImprimibles)
    if (c >= r.desde && c <= r.hasta) return false;
  return true;
}

bool es_espacio(char32_t c) {
  return (c >= 0x9 && c <= 0xD) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::string repr_texto(std::string_view s) {
  // Double quotes are used only when they save escaping: it's becomes "it's", but a"b'c holds both
  // kinds and becomes 'a"b\'c'.
  const bool dobles = s.find('\'') != std::string_view::npos && s.find('"') == std::string_view::npos;
  const char comilla = dobles ? '"' : '\'';
  std::string out(1, comilla);
  for (size_t i = 0; i < s.size();) {
    const auto p = puro::utf8::leer(s, i);
    const char32_t c = p.cp;
    char buf[16];
    if (c == static_cast<char32_t>(comilla) || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (es_imprimible(c)) {
      // Invalid bytes are not copied; U+FFFD takes their place.
      out.append(s.substr(i, p.valido ? p.largo : 0));
      if (!p.valido) puro::utf8::agregar(out, 0xFFFD);
    } else {
      const char* forma = c <= 0xFF ? "\\x%02x" : c <= 0xFFFF ? "\\u%04x" : "\\U%08x";
      std::snprintf(buf, sizeof buf, forma, static_cast<unsigned>(c));
      out += buf;
    }
    i += p.largo;
  }
  out += comilla;
  return out;
}

// Returns a view into the argument, so the caller's text must outlive it.
std::string_view recortar_espacios(std::string_view s) {
  size_t a = 0;
  while (a < s.size()) {
    const auto p = puro::utf8::leer(s, a);
    if (!es_espacio(p.cp)) break;
    a += p.largo;
  }
  size_t b = s.size();
  while (b > a) {
    size_t k = b - 1;  // back to the start of the last code point
    while (k > a && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
    const auto p = puro::utf8::leer(s, k);
    // The code point must end exactly at b; otherwise the tail is broken UTF-8 and is kept.
    if (k + p.largo != b || !es_espacio(p.cp)) break;
    b = k;
  }
  return s.substr(a, b - a);
}

}  // namespace transversal::pos_paths::interno
