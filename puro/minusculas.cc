#include "puro/minusculas.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "puro/utf8.h"

namespace puro::minusculas {
namespace {

struct Minuscula {
  uint32_t cp, a, b;  // b = 0: a single code point
};
struct Rango {
  uint32_t desde, hasta;
};

#include "puro/minusculas_tabla.inc"

template <size_t N>
bool en(const Rango (&tabla)[N], char32_t c) {
  auto it = std::upper_bound(std::begin(tabla), std::end(tabla), c,
                             [](char32_t v, const Rango& r) { return v < r.desde; });
  return it != std::begin(tabla) && c <= (it - 1)->hasta;
}

constexpr char32_t kSigma = 0x3A3;

// \p{cased} \p{case-ignorable}* U+03A3 !(\p{case-ignorable}* \p{cased}),
// judged the way CPython walks it.
bool es_sigma_final(const std::vector<char32_t>& t, size_t i) {
  size_t j = i;
  char32_t c = 0;
  bool hay = false;
  while (j > 0) {
    c = t[--j];
    if (!en(kIgnorables, c)) {
      hay = true;
      break;
    }
  }
  if (!hay || !en(kConCaso, c)) return false;
  for (size_t k = i + 1; k < t.size(); ++k)
    if (!en(kIgnorables, t[k])) return !en(kConCaso, t[k]);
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
    auto it = std::lower_bound(std::begin(kMinusculas), std::end(kMinusculas), c,
                               [](const Minuscula& m, char32_t v) { return m.cp < v; });
    if (it == std::end(kMinusculas) || it->cp != c) {
      utf8::agregar(out, c);
    } else {
      utf8::agregar(out, it->a);
      if (it->b) utf8::agregar(out, it->b);
    }
  }
  return out;
}

}  // namespace puro::minusculas
