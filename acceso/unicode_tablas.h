// The character classes and the case mapping that passwords and typed codes
// are checked with, as constant tables of Unicode 16.0 written by
// tools/unicode/generar.py (the same package as puro's tables). Searched
// with puro::pytexto_tablas::en_rangos and buscar.
#pragma once

#include <span>

#include "puro/pytexto_tablas.h"

namespace acceso::unicode_tablas {

using puro::pytexto_tablas::Entrada;
using puro::pytexto_tablas::Rango;

// The 757 ranges of the property Alphabetic.
std::span<const Rango> alfabeticos();

// The 656 ranges of the property Uppercase.
std::span<const Rango> mayusculas_propiedad();

// The full upper-case mapping (1,552 entries, 102 of them longer than one
// character, such as U+00DF to "SS").
std::span<const Entrada> mayusculas();

}  // namespace acceso::unicode_tablas
