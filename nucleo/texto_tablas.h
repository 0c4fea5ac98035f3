// The character mappings of the name normaliser, as constant tables of
// Unicode 16.0 written by tools/unicode/generar.py. A code point without an
// entry maps to itself.
#pragma once

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

#include "puro/pytexto_tablas.h"

namespace nucleo::texto_tablas {

// One code point and its replacement (UTF-8, possibly empty).
struct Entrada {
  char32_t punto;
  std::string_view reemplazo;
};

// Python's str.lower() of each code point that it changes (1,460 entries).
// U+03A3 maps to U+03C3 here; the final sigma is the caller's rule.
std::span<const Entrada> minusculas();

// Every nonspacing mark (category Mn, 2,020 of them) to the empty text, and
// every other code point with a canonical decomposition to its full
// decomposition without Mn characters (4,075 entries in all). Hangul
// syllables have no entries: they decompose by rule.
std::span<const Entrada> descomposicion();

// Python's str.casefold() of each code point that it changes (1,557 entries).
std::span<const Entrada> plegado();

// The derived properties Cased and Case_Ignorable, as sorted ranges.
std::span<const puro::pytexto_tablas::Rango> con_caso();
std::span<const puro::pytexto_tablas::Rango> ignorables_de_caso();

// The replacement of c in a table sorted by code point, none without entry.
inline std::optional<std::string_view> buscar(std::span<const Entrada> tabla, char32_t c) {
  auto it = std::lower_bound(tabla.begin(), tabla.end(), c,
                             [](const Entrada& e, char32_t x) { return e.punto < x; });
  if (it == tabla.end() || it->punto != c) return std::nullopt;
  return it->reemplazo;
}

}  // namespace nucleo::texto_tablas
