#include "servidor/recuperacion/versiones.h"

#include <gtest/gtest.h>

namespace servidor::recuperacion {
namespace {

TEST(Versiones, PartirVersion) {
  using V = std::vector<std::uint64_t>;
  struct Caso {
    const char* texto;
    std::optional<V> numeros;
  };
  const Caso casos[] = {
      {"1", V{1}},
      {"1.4.2", V{1, 4, 2}},
      {"1.02", V{1, 2}},
      {"18446744073709551615", V{18446744073709551615u}},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"1..2", std::nullopt},
      {"1.", std::nullopt},
      {".1", std::nullopt},
      {"1.2 ", std::nullopt},
      {"v1.2", std::nullopt},
      {"1.-2", std::nullopt},
      {"\xD9\xA1", std::nullopt},  // an Arabic-Indic digit is not ASCII
  };
  for (const auto& c : casos) EXPECT_EQ(partir_version(c.texto), c.numeros) << c.texto;
}

}  // namespace
}  // namespace servidor::recuperacion
