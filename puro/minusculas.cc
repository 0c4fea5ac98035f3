#include "puro/minusculas.h"

#include "puro/pytexto.h"
#include "puro/pytexto_tablas.h"

namespace puro::minusculas {
namespace {

namespace t = pytexto_tablas;

constexpr char32_t kSigma = 0x3A3;

// Invalid bytes are neither cased nor case-ignorable.
bool ignorable(const pytexto::Caracter& c) { return c.valido && t::en_rangos(t::ignorables_de_caso(), c.punto); }
bool con_caso(const pytexto::Caracter& c) { return c.valido && t::en_rangos(t::con_caso(), c.punto); }

// \p{cased} \p{case-ignorable}* U+03A3 !(\p{case-ignorable}* \p{cased}),
// judged the way CPython walks it, for the sigma at bytes [inicio, fin).
bool es_sigma_final(std::string_view s, size_t inicio, size_t fin) {
  size_t j = inicio;
  for (;;) {
    if (j == 0) return false;
    const auto c = pytexto::decodificar_anterior(s, j);
    if (!ignorable(c)) {
      if (!con_caso(c)) return false;
      break;
    }
    j -= c.largo;
  }
  for (size_t k = fin; k < s.size();) {
    const auto c = pytexto::decodificar(s, k);
    if (!ignorable(c)) return !con_caso(c);
    k += c.largo;
  }
  return true;
}

}  // namespace

std::string a_minusculas(std::string_view texto) {
  std::string out;
  out.reserve(texto.size());
  for (size_t i = 0; i < texto.size();) {
    const unsigned char b = static_cast<unsigned char>(texto[i]);
    if (b < 0x80) {
      // The only ASCII entries of the table are A-Z.
      out += static_cast<char>(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
      ++i;
      continue;
    }
    const auto c = pytexto::decodificar(texto, i);
    if (!c.valido) {
      out += texto[i];
    } else if (c.punto == kSigma) {
      pytexto::agregar_utf8(out, es_sigma_final(texto, i, i + c.largo) ? 0x3C2 : 0x3C3);
    } else if (auto m = t::buscar(t::minusculas(), c.punto)) {
      out += *m;
    } else {
      out.append(texto.substr(i, c.largo));
    }
    i += c.largo;
  }
  return out;
}

}  // namespace puro::minusculas
