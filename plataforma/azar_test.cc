/*
 * Checks that the system's source fills whole buffers with changing bytes, and that a replaced
 * source is used until nullptr restores the system's.
 */
#include "plataforma/azar.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace plataforma::azar {
namespace {

TEST(Azar, DelSistemaLlenaTodoYNoRepite) {
  std::array<unsigned char, 64> a{}, b{};
  ASSERT_TRUE(llenar(a));
  ASSERT_TRUE(llenar(b));
  EXPECT_NE(std::memcmp(a.data(), b.data(), a.size()), 0);
  // A buffer much larger than one getrandom block arrives whole.
  std::vector<unsigned char> grande(1 << 20, 0);
  ASSERT_TRUE(llenar(grande));
  size_t ceros = 0;
  for (auto c : grande) ceros += (c == 0);
  // Random bytes give about 1,048,576 / 256 = 4,096 zeros; the limit is twice that, 8,192, so an
  // unfilled stretch of that size fails.
  EXPECT_LT(ceros, grande.size() / 128);
}

class Falla final : public FuenteAzar {
 public:
  bool llenar(std::span<unsigned char>) override { return false; }
};

TEST(Azar, UnaPruebaPuedeReemplazarLaFuente) {
  Falla f;
  reemplazar(&f);
  std::array<unsigned char, 4> a{};
  EXPECT_FALSE(llenar(a));
  reemplazar(nullptr);
  EXPECT_TRUE(llenar(a));
}

}  // namespace
}  // namespace plataforma::azar
