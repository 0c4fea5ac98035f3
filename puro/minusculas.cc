#include "puro/minusculas.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "puro/pytexto_tablas.h"
#include "puro/utf8.h"

namespace puro::minusculas {
namespace {

bool es_ignorable(char32_t c) { return pytexto_tablas::en_rangos(pytexto_tablas::ignorables_de_caso(), c); }
bool tiene_caso(char32_t c) { return pytexto_tablas::en_rangos(pytexto_tablas::con_caso(), c); }

constexpr char32_t kSigma = 0x3A3;

// \p{cased} \p{case-ignorable}* U+03A3 !(\p{case-ignorable}* \p{cased}),
// judged the way CPython walks it.
bool es_sigma_final(const std::vector<char32_t>& t, size_t i) {
  size_t j = i;
  char32_t c = 0;
  bool hay = false;
  while (j > 0) {
    c = t[--j];
    if (!es_ignorable(c)) {
      hay = true;
      break;
    }
  }
  if (!hay || !tiene_caso(c)) return false;
  for (size_t k = i + 1; k < t.size(); ++k)
    if (!es_ignorable(t[k])) return !tiene_caso(t[k]);
  return true;
}

}  // namespace

std::string a_minusculas(std::string_view texto) {
  std::vector<char32_t> cps;  // invalid bytes travel as U+110000 + byte
  cps.reserve(texto.size());
  for (size_t i = 0; i < texto.size();) {
    const auto p = utf8::leer(texto, i);
    if (p.valido) {
      cps.push_back(p.cp);
    } else {
      for (size_t k = 0; k < p.largo; ++k)
        cps.push_back(0x110000 + static_cast<unsigned char>(texto[i + k]));
    }
    i += p.largo;
  }
  std::string out;
  out.reserve(texto.size());
  for (size_t i = 0; i < cps.size(); ++i) {
    const char32_t c = cps[i];
    if (c >= 0x110000) {
      out += static_cast<char>(c - 0x110000);
      continue;
    }
    if (c == kSigma) {
      utf8::agregar(out, es_sigma_final(cps, i) ? 0x3C2 : 0x3C3);
      continue;
    }
    if (auto m = pytexto_tablas::buscar(pytexto_tablas::minusculas(), c)) {
      out += *m;
    } else {
      utf8::agregar(out, c);
    }
  }
  return out;
}

}  // namespace puro::minusculas
