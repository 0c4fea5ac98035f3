// Bytes written as lowercase hexadecimal, two digits per byte.
#pragma once

#include <span>
#include <string>

namespace servidor {

// Appends the text of every byte of `bytes` to `destino`.
void bytes_a_hex(std::span<const unsigned char> bytes, std::string& destino);

}  // namespace servidor
