// Upper-casing of Unicode text as Python's str.upper() does it: the full
// mappings ("ß" becomes "SS", "ﬁ" becomes "FI"), from the Unicode 16.0
// tables of puro::pytexto_tablas.
#pragma once

#include <string>
#include <string_view>

namespace puro::mayusculas {

// Bytes that are not valid UTF-8 pass through unchanged.
std::string a_mayusculas(std::string_view texto);

}  // namespace puro::mayusculas
