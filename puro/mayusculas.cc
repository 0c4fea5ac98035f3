/*
 * Upper-cases UTF-8 text in one pass: ASCII bytes are converted directly, other characters are
 * decoded and looked up, and a character without a mapping is copied as it stands.
 */
#include "puro/mayusculas.h"

#include "puro/pytexto.h"
#include "puro/pytexto_tablas.h"

namespace puro::mayusculas {

std::string a_mayusculas(std::string_view texto) {
  namespace t = pytexto_tablas;
  std::string out;
  // Only a starting size: U+0149 takes two bytes and its mapping three.
  out.reserve(texto.size());
  for (size_t i = 0; i < texto.size();) {
    const unsigned char b = static_cast<unsigned char>(texto[i]);
    if (b < 0x80) {
      // The only ASCII entries of the table are a-z.
      out += static_cast<char>(b >= 'a' && b <= 'z' ? b - ('a' - 'A') : b);
      ++i;
      continue;
    }
    const auto c = pytexto::decodificar(texto, i);
    if (!c.valido) {
      out += texto[i];
    } else if (auto m = t::buscar(t::mayusculas(), c.punto)) {
      out += *m;
    } else {
      out.append(texto.substr(i, c.largo));
    }
    i += c.largo;
  }
  return out;
}

}  // namespace puro::mayusculas
