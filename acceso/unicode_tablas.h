// The character classes that passwords are checked with, as constant tables
// of Unicode 16.0 written by tools/unicode/generar.py (the same package as
// puro's tables). Searched with puro::pytexto_tablas::en_rangos.
#pragma once

#include <span>

#include "puro/pytexto_tablas.h"

namespace acceso::unicode_tablas {

using puro::pytexto_tablas::Rango;

// The 757 ranges of the property Alphabetic.
std::span<const Rango> alfabeticos();

// The 656 ranges of the property Uppercase.
std::span<const Rango> mayusculas_propiedad();

}  // namespace acceso::unicode_tablas
