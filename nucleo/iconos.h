// The names of the screens' icon set, as data the catalogue checks a tag's
// icon against; the drawings themselves belong to the screens.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace nucleo::iconos {

// In ascending byte order.
extern const std::array<std::string_view, 69> NOMBRES;

std::span<const std::string_view> nombres();

// True exactly when the text is one of the names (byte for byte).
bool existe_icono(std::string_view nombre);

}  // namespace nucleo::iconos
