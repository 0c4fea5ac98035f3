// Cryptographically strong random bytes for every token, salt, key, code and
// nonce. The process reads them through one replaceable source so that tests
// can make them predictable or make them fail.
#pragma once

#include <cstddef>
#include <span>

namespace plataforma::azar {

class FuenteAzar {
 public:
  virtual ~FuenteAzar() = default;
  // Fills all of `destino`; false when the system could not give the bytes
  // (then the contents of `destino` mean nothing).
  virtual bool llenar(std::span<unsigned char> destino) = 0;
};

// The operating system's generator (getrandom, falling back to /dev/urandom).
FuenteAzar& sistema();

// The source in use: the system's unless a test replaced it.
FuenteAzar& actual();

// Replaces the source in use; nullptr restores the system's. Not for use
// while other threads draw bytes.
void reemplazar(FuenteAzar* fuente);

inline bool llenar(std::span<unsigned char> destino) { return actual().llenar(destino); }

}  // namespace plataforma::azar
