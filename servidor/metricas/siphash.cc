/*
 * Turns a text and two key words into a 64-bit tag, with all state on the stack, so concurrent
 * calls share nothing. Whole 8-byte words go in first, then one closing word, and the state is
 * then mixed and folded.
 */
#include "servidor/metricas/siphash.h"

#include <bit>

namespace servidor::metricas {
namespace {

struct Estado {
  std::uint64_t v0, v1, v2, v3;

  void ronda() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void comprimir(std::uint64_t m) {
    v3 ^= m;
    ronda();
    v0 ^= m;
  }
};

// Keep n at 8 or less, as a shift by 64 is undefined.
std::uint64_t palabra(const unsigned char* p, std::size_t n) {
  std::uint64_t m = 0;
  for (std::size_t i = 0; i < n; ++i) m |= std::uint64_t{p[i]} << (8 * i);
  return m;
}

}  // namespace

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view datos) {
  Estado e{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
           k1 ^ 0x7465646279746573ULL};
  const auto* p = reinterpret_cast<const unsigned char*>(datos.data());
  const std::size_t n = datos.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) e.comprimir(palabra(p + i, 8));
  e.comprimir(palabra(p + i, n - i) | (std::uint64_t{n & 0xff} << 56));
  e.v2 ^= 0xff;
  for (int r = 0; r < 3; ++r) e.ronda();
  return e.v0 ^ e.v1 ^ e.v2 ^ e.v3;
}

}  // namespace servidor::metricas
