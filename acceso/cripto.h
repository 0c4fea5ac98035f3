// The hashes of the access subsystem, from OpenSSL: SHA-256, HMAC-SHA256,
// PBKDF2-HMAC-SHA256, and the one comparison of secrets.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

struct evp_md_ctx_st;

namespace acceso::cripto {

using Digesto = std::array<unsigned char, 32>;

std::span<const unsigned char> bytes_de(std::string_view texto);

Digesto sha256(std::span<const unsigned char> datos);

// SHA-256 of data that arrives in pieces (an upload, a file read in
// blocks): the pieces fed in order give the digest of their concatenation.
class Sha256Continuo {
 public:
  Sha256Continuo();
  ~Sha256Continuo();
  Sha256Continuo(Sha256Continuo&& o) noexcept;
  Sha256Continuo& operator=(Sha256Continuo&& o) noexcept;
  Sha256Continuo(const Sha256Continuo&) = delete;
  Sha256Continuo& operator=(const Sha256Continuo&) = delete;

  void agregar(std::span<const unsigned char> datos);
  void agregar(std::string_view datos) { agregar(bytes_de(datos)); }
  // The digest of everything fed; the object is spent after it.
  Digesto terminar();

 private:
  evp_md_ctx_st* ctx_;
};

Digesto hmac_sha256(std::span<const unsigned char> clave, std::span<const unsigned char> mensaje);

// One 32-byte block of PBKDF2 with HMAC-SHA256 as its pseudo-random function.
// An empty password is a valid (empty) key.
Digesto pbkdf2_sha256(std::span<const unsigned char> clave, std::span<const unsigned char> sal, uint32_t iteraciones);

// Every comparison of secrets (password hashes, proofs, signatures): false
// at once for different lengths, otherwise a walk of all the bytes that does
// not stop at the first difference (CRYPTO_memcmp).
bool iguales_en_tiempo_constante(std::span<const unsigned char> a, std::span<const unsigned char> b);

}  // namespace acceso::cripto
