// The text encodings of random values and digests.
#pragma once

#include <span>
#include <string>

namespace acceso::azar {

// Lower-case hexadecimal, two digits per byte, the high nibble first.
std::string a_hex(std::span<const unsigned char> bytes);

}  // namespace acceso::azar
