/*
 * Checks the local date, the local time and the failure path with the time fixed for the current
 * thread, so the results do not depend on when the tests run.
 */
#include "caja/reloj.h"

#include <gtest/gtest.h>

namespace caja::reloj {
namespace {

using puro::tiempo::Fecha;
using puro::tiempo::FechaHora;
using puro::tiempo::HoraFijaDelHilo;

TEST(RelojCaja, FechaLocalYNoLaDeUtc) {
  // 01:00 UTC of 2 May 2025 is 22:00 of 1 May in Paraguay (-03).
  HoraFijaDelHilo fija({{2025, 5, 2}, 3600, 0});
  auto hoy = hoy_local();
  ASSERT_TRUE(hoy.ok());
  EXPECT_EQ(*hoy, (Fecha{2025, 5, 1}));
  auto ahora = ahora_local();
  ASSERT_TRUE(ahora.ok());
  EXPECT_EQ(*ahora, (FechaHora{{2025, 5, 1}, 22 * 3600, 0}));
}

TEST(RelojCaja, IgualQueElRelojDelSistema) {
  HoraFijaDelHilo fija({{2024, 7, 1}, 12 * 3600, 500});
  EXPECT_EQ(reloj_caja().ahora(), puro::tiempo::reloj_sistema().ahora());
  EXPECT_EQ(*ahora_local(), *puro::tiempo::ahora_paraguay(puro::tiempo::reloj_sistema()));
}

TEST(RelojCaja, FallaComoErrorInterno) {
  // Midnight of the first day of year 1 is the earliest date allowed; moving it west to Paraguay
  // would land before it, so the conversion must fail.
  HoraFijaDelHilo fija({{1, 1, 1}, 0, 0});
  auto r = hoy_local();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), nucleo::ErrorNegocio::Interno("Desborde(\"date value out of range\")"));
  EXPECT_FALSE(ahora_local().ok());
}

}  // namespace
}  // namespace caja::reloj
