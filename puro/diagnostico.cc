#include "puro/diagnostico.h"

#include <cstdio>

#include "puro/utf8.h"

namespace puro::diagnostico {

namespace {

bool imprimible(char32_t c) { return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F); }

}  // namespace

std::string citar(std::string_view texto) {
  std::string r = "\"";
  for (size_t i = 0; i < texto.size();) {
    char32_t c = utf8::siguiente(texto, i);
    switch (c) {
      case '"': r += "\\\""; break;
      case '\\': r += "\\\\"; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '\t': r += "\\t"; break;
      case 0: r += "\\0"; break;
      default:
        if (imprimible(c)) {
          utf8::agregar(r, c);
        } else {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          r += buf;
        }
    }
  }
  r += '"';
  return r;
}

}  // namespace puro::diagnostico
