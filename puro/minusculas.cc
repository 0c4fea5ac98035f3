#include "puro/minusculas.h"

#include <vector>

#include "puro/pytexto.h"
#include "puro/pytexto_tablas.h"

namespace puro::minusculas {
namespace {

namespace t = pytexto_tablas;

constexpr char32_t kSigma = 0x3A3;

// A character of the text; a byte that is not valid UTF-8 stays itself.
struct Punto {
  char32_t cp;
  bool valido;
  char byte;
};

// \p{cased} \p{case-ignorable}* U+03A3 !(\p{case-ignorable}* \p{cased}),
// judged the way CPython walks it. Invalid bytes are neither.
bool es_sigma_final(const std::vector<Punto>& p, size_t i) {
  const auto ignorable = [](const Punto& x) { return x.valido && t::en_rangos(t::ignorables_de_caso(), x.cp); };
  const auto con_caso = [](const Punto& x) { return x.valido && t::en_rangos(t::con_caso(), x.cp); };
  size_t j = i;
  while (j > 0 && ignorable(p[j - 1])) --j;
  if (j == 0 || !con_caso(p[j - 1])) return false;
  for (size_t k = i + 1; k < p.size(); ++k)
    if (!ignorable(p[k])) return !con_caso(p[k]);
  return true;
}

}  // namespace

std::string a_minusculas(std::string_view texto) {
  std::vector<Punto> puntos;
  puntos.reserve(texto.size());
  for (size_t i = 0; i < texto.size();) {
    const auto c = pytexto::decodificar(texto, i);
    puntos.push_back({c.punto, c.valido, texto[i]});
    i += c.largo;
  }
  std::string out;
  out.reserve(texto.size());
  for (size_t i = 0; i < puntos.size(); ++i) {
    const Punto& p = puntos[i];
    if (!p.valido) {
      out += p.byte;
    } else if (p.cp == kSigma) {
      pytexto::agregar_utf8(out, es_sigma_final(puntos, i) ? 0x3C2 : 0x3C3);
    } else if (auto m = t::buscar(t::minusculas(), p.cp)) {
      out += *m;
    } else {
      pytexto::agregar_utf8(out, p.cp);
    }
  }
  return out;
}

}  // namespace puro::minusculas
