// SipHash-1-3: one compression round per 8-byte word and three finalisation
// rounds, keyed by two 64-bit words (the key's bytes are k0 then k1, each
// little-endian). A short keyed hash: it hides what it hashes from anyone
// without the key and gives the same tag for the same text under one key.
#pragma once

#include <cstdint>
#include <string_view>

namespace servidor::metricas {

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view datos);

}  // namespace servidor::metricas
