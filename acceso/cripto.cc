#include "acceso/cripto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/sha.h>

#include <cstdlib>
#include <utility>

namespace acceso::cripto {
namespace {

// OpenSSL fails these calls only when it cannot allocate or its providers
// are missing, where nothing sound can be answered: a hash that silently
// came out wrong would let a wrong password in or lock every user out.
[[noreturn]] void sin_openssl() { std::abort(); }

// The HMAC implementation, fetched once: fetching looks the algorithm up in
// the provider tables, which costs more than a short MAC itself.
EVP_MAC* mac_hmac() {
  static EVP_MAC* m = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  if (m == nullptr) sin_openssl();
  return m;
}

const unsigned char* puntero(std::span<const unsigned char> s) {
  // OpenSSL refuses a null pointer even with length 0.
  static const unsigned char vacio = 0;
  return s.empty() ? &vacio : s.data();
}

}  // namespace

std::span<const unsigned char> bytes_de(std::string_view texto) {
  return {reinterpret_cast<const unsigned char*>(texto.data()), texto.size()};
}

Digesto sha256(std::span<const unsigned char> datos) {
  Digesto d;
  if (::SHA256(puntero(datos), datos.size(), d.data()) == nullptr) sin_openssl();
  return d;
}

Sha256Continuo::Sha256Continuo() : ctx_(EVP_MD_CTX_new()) {
  if (ctx_ == nullptr || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1) sin_openssl();
}

Sha256Continuo::~Sha256Continuo() {
  if (ctx_) EVP_MD_CTX_free(ctx_);
}

Sha256Continuo::Sha256Continuo(Sha256Continuo&& o) noexcept : ctx_(std::exchange(o.ctx_, nullptr)) {}

Sha256Continuo& Sha256Continuo::operator=(Sha256Continuo&& o) noexcept {
  if (this != &o) {
    if (ctx_) EVP_MD_CTX_free(ctx_);
    ctx_ = std::exchange(o.ctx_, nullptr);
  }
  return *this;
}

void Sha256Continuo::agregar(std::span<const unsigned char> datos) {
  if (EVP_DigestUpdate(ctx_, puntero(datos), datos.size()) != 1) sin_openssl();
}

Digesto Sha256Continuo::terminar() {
  Digesto d;
  unsigned int largo = 0;
  if (EVP_DigestFinal_ex(ctx_, d.data(), &largo) != 1 || largo != d.size()) sin_openssl();
  return d;
}

Digesto hmac_sha256(std::span<const unsigned char> clave, std::span<const unsigned char> mensaje) {
  EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac_hmac());
  if (ctx == nullptr) sin_openssl();
  char digesto[] = "SHA256";
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digesto, 0), OSSL_PARAM_END};
  Digesto d;
  size_t largo = 0;
  const bool ok = EVP_MAC_init(ctx, puntero(clave), clave.size(), params) == 1 &&
                  EVP_MAC_update(ctx, puntero(mensaje), mensaje.size()) == 1 &&
                  EVP_MAC_final(ctx, d.data(), &largo, d.size()) == 1 && largo == d.size();
  EVP_MAC_CTX_free(ctx);
  if (!ok) sin_openssl();
  return d;
}

Digesto pbkdf2_sha256(std::span<const unsigned char> clave, std::span<const unsigned char> sal, uint32_t iteraciones) {
  Digesto d;
  if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(puntero(clave)), static_cast<int>(clave.size()), puntero(sal),
                        static_cast<int>(sal.size()), static_cast<int>(iteraciones), EVP_sha256(),
                        static_cast<int>(d.size()), d.data()) != 1)
    sin_openssl();
  return d;
}

bool iguales_en_tiempo_constante(std::span<const unsigned char> a, std::span<const unsigned char> b) {
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(puntero(a), puntero(b), a.size()) == 0;
}

}  // namespace acceso::cripto
