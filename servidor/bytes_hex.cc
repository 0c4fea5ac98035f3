/*
 * Appends bytes as hexadecimal text, high half first (0xa0 gives a0), after reserving the final
 * length once.
 */
#include "servidor/bytes_hex.h"

namespace servidor {

void bytes_a_hex(std::span<const unsigned char> bytes, std::string& destino) {
  static constexpr char kDigitos[] = "0123456789abcdef";
  destino.reserve(destino.size() + 2 * bytes.size());
  for (unsigned char b : bytes) {
    destino += kDigitos[b >> 4];
    destino += kDigitos[b & 0x0F];
  }
}

}  // namespace servidor
