// Text helpers the folder messages share; not for use outside pos_paths.
#pragma once

#include <string>
#include <string_view>

namespace transversal::pos_paths::interno {

// A path as Python's repr() shows a str: quoted, backslashes doubled.
// Stands in for puro::pyrepr::repr_texto until that module lands; its test of
// printable characters above U+007F knows the usual invisible ones, not the
// whole Unicode table.
std::string repr_texto(std::string_view texto);

// The text without Unicode White_Space at either end.
std::string_view recortar_espacios(std::string_view texto);

}  // namespace transversal::pos_paths::interno
