#include "servidor/app/fallas.h"

#include <gtest/gtest.h>

namespace servidor::app {
namespace {

TEST(TopeDeRegistros, LosDeMasEsperanLaVentanaSiguienteYSeCuentan) {
  using namespace std::chrono_literals;
  TopeDeRegistros tope(3, 60s);
  const auto t0 = TopeDeRegistros::Reloj::time_point{} + 1h;
  std::vector<std::optional<std::int64_t>> vistos;
  for (auto t : {t0, t0 + 1s, t0 + 2s, t0 + 3s, t0 + 59s, t0 + 60s, t0 + 61s, t0 + 200s})
    vistos.push_back(tope.admitir(t));
  const std::vector<std::optional<std::int64_t>> esperados = {0, 0, 0, std::nullopt, std::nullopt, 2, 0, 0};
  EXPECT_EQ(vistos, esperados);
}

}  // namespace
}  // namespace servidor::app
