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

using puro::pytexto_tablas::buscar;
using puro::pytexto_tablas::con_caso;
using puro::pytexto_tablas::Entrada;
using puro::pytexto_tablas::ignorables_de_caso;
using puro::pytexto_tablas::minusculas;

// Every nonspacing mark (category Mn, 2,020 of them) to the empty text, and
// every other code point with a canonical decomposition to its full
// decomposition without Mn characters (4,075 entries in all). Hangul
// syllables have no entries: they decompose by rule.
std::span<const Entrada> descomposicion();

// Python's str.casefold() of each code point that it changes (1,557 entries).
std::span<const Entrada> plegado();

}  // namespace nucleo::texto_tablas
