#include "acceso/azar.h"

namespace acceso::azar {

std::string a_hex(std::span<const unsigned char> bytes) {
  static constexpr char kDigitos[] = "0123456789abcdef";
  std::string r;
  r.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    r.push_back(kDigitos[b >> 4]);
    r.push_back(kDigitos[b & 0xF]);
  }
  return r;
}

}  // namespace acceso::azar
