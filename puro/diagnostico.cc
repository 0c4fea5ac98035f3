/*
 * Builds the quoted text one decoded character at a time, so multi-byte characters are judged
 * whole and a zero byte does not end the text.
 */
#include "puro/diagnostico.h"

#include <cstdio>

#include "puro/pytexto.h"

namespace puro::diagnostico {

std::string citar(std::string_view texto) {
  std::string r = "\"";
  for (size_t i = 0; i < texto.size();) {
    const pytexto::Caracter car = pytexto::decodificar(texto, i);
    i += car.largo;
    const char32_t c = car.punto;
    switch (c) {
      case '"': r += "\\\""; break;
      case '\\': r += "\\\\"; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '\t': r += "\\t"; break;
      case 0: r += "\\0"; break;
      default:
        if (pytexto::es_imprimible(c)) {
          pytexto::agregar_utf8(r, c);
        } else {
          // Eight hex digits at most, plus the four characters around them and the terminator,
          // take 13 bytes.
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
