// The character classes of Python's str methods, as constant tables of
// Unicode 16.0 written by tools/unicode/generar.py. Each table is sorted, so
// it is searched by bisection.
#pragma once

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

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

// One code point and its replacement (UTF-8, possibly empty).
struct Entrada {
  char32_t punto;
  std::string_view reemplazo;
};

// Python's str.lower() of each code point that it changes (1,460 entries).
// U+03A3 maps to U+03C3 here; the final sigma is the caller's rule.
std::span<const Entrada> minusculas();

// The derived properties Cased and Case_Ignorable, as sorted ranges.
std::span<const Rango> con_caso();
std::span<const Rango> ignorables_de_caso();

// Python's str.upper() of each code point that it changes (1,552 entries;
// "ß" gives "SS", "ﬁ" gives "FI").
std::span<const Entrada> mayusculas();

// The 770 disjoint ranges of the code points for which Python's isalnum()
// is true: the letters (Lu, Ll, Lt, Lm, Lo) and every character with a
// numeric value.
std::span<const Rango> alfanumericos();

// The 800 disjoint ranges of the derived property XID_Continue: the code
// points that may continue an identifier ("_", letters, digits, marks...).
std::span<const Rango> continuan_identificador();

// The replacement of c in a table sorted by code point, none without entry.
inline std::optional<std::string_view> buscar(std::span<const Entrada> tabla, char32_t c) {
  auto it = std::lower_bound(tabla.begin(), tabla.end(), c,
                             [](const Entrada& e, char32_t x) { return e.punto < x; });
  if (it == tabla.end() || it->punto != c) return std::nullopt;
  return it->reemplazo;
}

// Whether c lies inside one of the sorted, disjoint ranges.
inline bool en_rangos(std::span<const Rango> rangos, char32_t c) {
  auto it = std::upper_bound(rangos.begin(), rangos.end(), c,
                             [](char32_t x, const Rango& r) { return x < r.desde; });
  return it != rangos.begin() && c <= std::prev(it)->hasta;
}

}  // namespace puro::pytexto_tablas
