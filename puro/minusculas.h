// Lower-casing of Unicode text as Python's str.lower() does it: the full
// mappings (U+0130 becomes "i" and a combining dot) and the final-sigma rule
// for U+03A3, from the Unicode 16.0 tables of puro::pytexto_tablas.
#pragma once

#include <string>
#include <string_view>

namespace puro::minusculas {

// Bytes that are not valid UTF-8 pass through unchanged.
std::string a_minusculas(std::string_view texto);

}  // namespace puro::minusculas
