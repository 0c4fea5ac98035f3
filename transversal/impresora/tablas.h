// The character tables of the receipt printer, written by
// tools/unicode/generar.py: the accent removal (Unicode 16.0) and code
// page 850. Each table is sorted by code point and searched by bisection.
#pragma once

#include <span>

#include "puro/pytexto_tablas.h"

namespace transversal::impresora::tablas {

using puro::pytexto_tablas::buscar;
using puro::pytexto_tablas::Entrada;

// The compatibility decomposition (NFKD) of each character that has one,
// and of each combining mark, without its combining marks: 6,843 entries
// from U+00A0 to U+2FA1D, 939 of them empty. Hangul syllables have none.
std::span<const Entrada> sin_tildes();

// A character of the upper half of code page 850 and its byte.
struct ByteCp850 {
  char32_t punto;
  unsigned char byte;
};

// The 128 characters of bytes 0x80 to 0xFF, sorted by character.
std::span<const ByteCp850> cp850();

}  // namespace transversal::impresora::tablas
