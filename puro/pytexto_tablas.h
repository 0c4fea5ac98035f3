// The character classes of Python's str methods, as constant tables of
// Unicode 16.0 written by tools/unicode/generar.py. Each table is sorted, so
// it is searched by bisection.
#pragma once

#include <algorithm>
#include <span>

namespace puro::pytexto_tablas {

// An inclusive range of code points.
struct Rango {
  char32_t desde;
  char32_t hasta;
};

// The 29 code points for which Python's isspace() is true.
std::span<const char32_t> espacios();

// The 737 disjoint ranges, at or above U+0080, of the code points that
// Python's isprintable() refuses (surrogates are not in them).
std::span<const Rango> no_imprimibles();

// The 76 digit zeros of the blocks of decimal digits; each block holds its
// ten digits in order from its zero.
std::span<const char32_t> ceros_de_digitos();

// Whether c lies inside one of the sorted, disjoint ranges.
inline bool en_rangos(std::span<const Rango> rangos, char32_t c) {
  auto it = std::upper_bound(rangos.begin(), rangos.end(), c,
                             [](char32_t x, const Rango& r) { return x < r.desde; });
  return it != rangos.begin() && c <= std::prev(it)->hasta;
}

}  // namespace puro::pytexto_tablas
