// Walking UTF-8 texts by code point. Texts of the system are UTF-8; a byte
// that does not start a well-formed sequence reads as U+FFFD so that no
// operation fails on a damaged text.
#pragma once

#include <string>
#include <string_view>

namespace puro::utf8 {

// The code point that starts at byte i, advancing i past it.
// REQUIRES: i < s.size().
char32_t siguiente(std::string_view s, size_t& i);

// Appends the UTF-8 form of c (a surrogate or a value above U+10FFFF is
// written as U+FFFD).
void agregar(std::string& destino, char32_t c);

// Whether s is well-formed UTF-8 (no surrogates, no overlong forms).
bool es_valido(std::string_view s);

// Number of code points.
size_t largo(std::string_view s);

}  // namespace puro::utf8
