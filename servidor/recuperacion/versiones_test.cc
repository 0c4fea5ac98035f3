#include "servidor/recuperacion/versiones.h"

#include <gtest/gtest.h>

#include "pruebas/apoyo.h"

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

namespace servidor::recuperacion {
namespace {

TEST(Versiones, LaVersionActivaSaleDeLaCarpetaDelPrograma) {
  pruebas::CarpetaTemporal t;
  namespace fs = std::filesystem;
  for (const char* c : {"v1.4.2", "v1..2", "V2.0", "programa"}) fs::create_directories(t / "inst" / c);
  fs::create_directories(t / "sin_activa" / "v3.0");
  fs::create_directories(t / "inst" / "activa");
  pruebas::escribir_archivo(t / "inst" / "activa" / "version_activa.txt", "9.9");
  EXPECT_EQ(leer_version_activa(t / "inst" / "v1.4.2"), "1.4.2");
  EXPECT_EQ(leer_version_activa(t / "inst" / "v1.4.2" / ""), "1.4.2");
  EXPECT_EQ(leer_version_activa(t / "inst" / "v1..2"), std::nullopt);
  EXPECT_EQ(leer_version_activa(t / "inst" / "V2.0"), std::nullopt);
  EXPECT_EQ(leer_version_activa(t / "inst" / "programa"), std::nullopt);
  EXPECT_EQ(leer_version_activa(t / "sin_activa" / "v3.0"), std::nullopt);
}

}  // namespace
}  // namespace servidor::recuperacion
