// UTF-8 read one code point at a time, and repaired where it is not valid.
// Texts are UTF-8 everywhere; these are the few steps that look inside them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace puro::utf8 {

struct Punto {
  char32_t cp;   // the code point; U+FFFD when not valid
  size_t largo;  // bytes it takes, at least 1 (a byte that starts nothing counts alone)
  bool valido;
};

// The code point that starts at byte i. REQUIRES: i < s.size().
Punto leer(std::string_view s, size_t i);

// Appends the UTF-8 bytes of cp (REQUIRES: a scalar value).
void agregar(std::string& destino, char32_t cp);

// Bytes of the first n code points of s (all of s when it has fewer).
size_t bytes_de_los_primeros(std::string_view s, size_t n);

// The text with each ill-formed part replaced by U+FFFD, one for each
// maximal part that could start a sequence (the rule of Python's
// decode("utf-8", "replace")).
std::string reparar(std::string_view bytes);

bool es_valido(std::string_view s);

}  // namespace puro::utf8
