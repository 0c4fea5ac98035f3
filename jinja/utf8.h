// UTF-8 helpers of the engine, also there for the code that embeds it.
// Texts are bytes that are usually UTF-8; nothing here trusts that, a stray
// byte is just one more character.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace jinja::utf8 {

// The code point starting at byte i and its length in bytes; length 0 when
// the bytes there are not a well-formed UTF-8 sequence.
// REQUIRES: i < s.size().
std::pair<char32_t, std::size_t> decodificar(std::string_view s, std::size_t i);

// Length in bytes of the character starting at i: a stray byte counts as one.
std::size_t largo_caracter(std::string_view s, std::size_t i);

// True when the whole text is well-formed UTF-8.
bool valido(std::string_view s);

// Number of characters, as Python's len() of the decoded text.
std::size_t contar(std::string_view s);

// Python's str.isspace() for one code point.
bool es_espacio(char32_t c);

// The text without Python-whitespace at its start or its end.
std::string_view sin_espacio_inicial(std::string_view s);
std::string_view sin_espacio_final(std::string_view s);

}  // namespace jinja::utf8
