/*
 * Checks siphash13 against OpenSSL's own implementation, used as the reference, over random keys
 * and texts. Both sides must agree on the byte order of key and tag, so the helper converts each
 * explicitly.
 */
#include "servidor/metricas/siphash.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cstring>
#include <random>
#include <string>

namespace servidor::metricas {
namespace {

// OpenSSL's SipHash with one compression and three finalisation rounds.
std::uint64_t siphash13_openssl(std::uint64_t k0, std::uint64_t k1, const std::string& datos) {
  // k0 fills bytes 0 to 7 and k1 bytes 8 to 15, lowest byte first whatever the machine's own
  // order.
  unsigned char clave[16];
  for (int i = 0; i < 8; ++i) {
    clave[i] = static_cast<unsigned char>(k0 >> (8 * i));
    clave[8 + i] = static_cast<unsigned char>(k1 >> (8 * i));
  }
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "SIPHASH", nullptr);
  EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
  unsigned int c = 1, d = 3;
  std::size_t tamano = 8;
  // The parameters hold pointers to tamano, c and d, so these must live until EVP_MAC_init has
  // read them. The size is set because OpenSSL gives 16 bytes by default.
  OSSL_PARAM p[] = {OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &tamano),
                    OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_C_ROUNDS, &c),
                    OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_D_ROUNDS, &d), OSSL_PARAM_construct_end()};
  unsigned char salida[8];
  std::size_t n = 0;
  const bool ok = EVP_MAC_init(ctx, clave, sizeof clave, p) == 1 &&
                  EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(datos.data()), datos.size()) == 1 &&
                  EVP_MAC_final(ctx, salida, &n, sizeof salida) == 1;
  EVP_MAC_CTX_free(ctx);
  EVP_MAC_free(mac);
  EXPECT_TRUE(ok && n == 8);
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= std::uint64_t{salida[i]} << (8 * i);
  return v;
}

TEST(SipHash13, IgualQueOpenSsl) {
  // The fixed seed repeats the same cases on every run, so a failure can be reproduced.
  std::mt19937_64 azar(16);
  // Lengths 0 to 70 meet every remainder modulo 8, with zero to eight full words before it.
  for (std::size_t largo = 0; largo <= 70; ++largo) {
    for (int vuelta = 0; vuelta < 8; ++vuelta) {
      const std::uint64_t k0 = azar(), k1 = azar();
      std::string datos(largo, '\0');
      for (char& ch : datos) ch = static_cast<char>(azar());
      ASSERT_EQ(siphash13(k0, k1, datos), siphash13_openssl(k0, k1, datos)) << "largo " << largo;
    }
  }
  EXPECT_EQ(siphash13(1, 2, "192.168.0.7"), siphash13_openssl(1, 2, "192.168.0.7"));
  // Changing only the second key word must change the tag.
  EXPECT_NE(siphash13(1, 2, "192.168.0.7"), siphash13(1, 3, "192.168.0.7"));
}

}  // namespace
}  // namespace servidor::metricas
