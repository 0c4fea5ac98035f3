#include "acceso/ritmo.h"

#include <gtest/gtest.h>

#include <string>

namespace acceso::ritmo {
namespace {

using R = puro::Resultado<puro::Nada, NegativaRitmo>;

NegativaRitmo negativa(const R& r) {
  EXPECT_FALSE(r);
  return r ? NegativaRitmo{} : r.error();
}

TEST(Ritmo, ElSextoDelMinutoEsperaDesdeElMasViejo) {
  struct Caso {
    std::int64_t edad_ms;  // of the oldest of the five when the sixth comes
    std::int64_t segundos;
  } casos[] = {{0, 61}, {1, 60}, {59'001, 1}, {59'999, 1}};
  for (const auto& caso : casos) {
    RitmoEstado e;
    ASSERT_TRUE(ritmo_permitir(e, "ingresar:ip:10.0.0.5", 5, 20, 1000));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(ritmo_permitir(e, "ingresar:ip:10.0.0.5", 5, 20, 1000 + caso.edad_ms));
    EXPECT_EQ(negativa(ritmo_permitir(e, "ingresar:ip:10.0.0.5", 5, 20, 1000 + caso.edad_ms)),
              (NegativaRitmo{kMensajeMinuto, caso.segundos}))
        << caso.edad_ms;
  }
}

TEST(Ritmo, LasNegativasNoSeAnotan) {
  RitmoEstado e;
  const std::string k = "ingresar:ip:10.0.0.5";
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(ritmo_permitir(e, k, 5, 20, 0));
  // A client that keeps retrying does not push its wait further.
  for (std::int64_t t = 0; t < 60'000; t += 500) ASSERT_FALSE(ritmo_permitir(e, k, 5, 20, t)) << t;
  EXPECT_EQ(e.global.size(), 5u);
  EXPECT_TRUE(ritmo_permitir(e, k, 5, 20, 60'000));
  // Another key, another budget.
  EXPECT_TRUE(ritmo_permitir(e, "ingresar:ip:10.0.0.6", 5, 20, 0));
}

TEST(Ritmo, LimitePorHoraYOrdenDeLosMensajes) {
  RitmoEstado e;
  const std::string k = "api_sesion_llamar:sesion:7";
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(ritmo_permitir(e, k, 5, 20, i * 60'000));
  // 20 in the hour, 1 in the minute.
  EXPECT_EQ(negativa(ritmo_permitir(e, k, 5, 20, 19 * 60'000 + 1)),
            (NegativaRitmo{kMensajeHora, (0 + kHoraMs - (19 * 60'000 + 1)) / 1000 + 1}));
  // Over both limits: the minute's message comes first.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(ritmo_permitir(e, "otra", 5, 5, 0));
  ASSERT_TRUE(ritmo_permitir(e, "otra", 5, 5, 0));
  EXPECT_EQ(negativa(ritmo_permitir(e, "otra", 5, 5, 0)).mensaje, kMensajeMinuto);
  // Once its last time is an hour old the key starts from nothing.
  EXPECT_TRUE(ritmo_permitir(e, k, 5, 20, 19 * 60'000 + kHoraMs));
  EXPECT_EQ(e.por_clave.at(k).size(), 1u);
}

TEST(Ritmo, ElTopeGlobalCuentaTodasLasClaves) {
  RitmoEstado e;
  for (int i = 0; i < 500; ++i)
    ASSERT_TRUE(ritmo_permitir(e, "nuevo_pedido:sesion:" + std::to_string(i), 8, 60, 10 + i)) << i;
  EXPECT_EQ(negativa(ritmo_permitir(e, "nuevo_pedido:sesion:nueva", 8, 60, 1000)),
            (NegativaRitmo{kMensajeGlobal, (10 + kHoraMs - 1000) / 1000 + 1}));
  EXPECT_FALSE(e.por_clave.contains("nuevo_pedido:sesion:nueva"));
  // The oldest leaves the hour: room for one more.
  EXPECT_TRUE(ritmo_permitir(e, "nuevo_pedido:sesion:nueva", 8, 60, 10 + kHoraMs));
  EXPECT_FALSE(ritmo_permitir(e, "nuevo_pedido:sesion:otra", 8, 60, 10 + kHoraMs));
}

TEST(Ritmo, LasClavesInventadasNoSeAcumulan) {
  RitmoEstado e;
  // A phone that makes up a session id for every request.
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(ritmo_permitir(e, "llamar:sesion:" + std::to_string(i), 5, 30, i));
  ASSERT_TRUE(ritmo_permitir(e, "llamar:sesion:fija", 5, 30, 1000));
  EXPECT_EQ(e.por_clave.size(), 401u);
  // An hour later the global list drops their times, and the keys go with them.
  ASSERT_TRUE(ritmo_permitir(e, "llamar:sesion:otra", 5, 30, 399 + kHoraMs));
  EXPECT_EQ(e.por_clave.size(), 2u);
  EXPECT_TRUE(e.por_clave.contains("llamar:sesion:fija"));
  EXPECT_EQ(e.global.size(), 2u);
}

TEST(Ritmo, ClavesYEstadoCompartido) {
  EXPECT_EQ(clave_ritmo("ingresar", std::nullopt, "192.168.0.9"), "ingresar:ip:192.168.0.9");
  EXPECT_EQ(clave_ritmo("nuevo_pedido", "7", "192.168.0.9"), "nuevo_pedido:sesion:7");

  RitmoCompartido r;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(r.permitir("k", 5, 20, 0));
  EXPECT_FALSE(r.permitir("k", 5, 20, 0));
  r.vaciar();
  EXPECT_TRUE(r.permitir("k", 5, 20, 0));
  // A limit of 0 refuses without anything recorded to count from.
  EXPECT_EQ(negativa(r.permitir("cero", 0, 20, 0)), (NegativaRitmo{kMensajeMinuto, 61}));
}

// Failed requests have budgets of their own, per address, and never reach
// the cap the honest requests share.
TEST(Ritmo, LosRechazosSeCuentanAparte) {
  RitmoCompartido r;
  for (std::uint32_t i = 0; i < kRechazosPorMinuto; ++i) ASSERT_TRUE(r.contar_rechazo("10.0.0.9", 0)) << i;
  EXPECT_EQ(negativa(r.contar_rechazo("10.0.0.9", 0)), (NegativaRitmo{kMensajeMinuto, 61}));
  EXPECT_TRUE(r.contar_rechazo("10.0.0.8", 0));
  // Many addresses failing together fill their own cap only.
  std::size_t aceptados = 0;
  for (int ip = 0; ip < 3000; ++ip)
    for (std::uint32_t i = 0; i < kRechazosPorMinuto; ++i)
      aceptados += r.contar_rechazo("10.1." + std::to_string(ip / 256) + "." + std::to_string(ip % 256), 1).ok();
  EXPECT_EQ(aceptados + kRechazosPorMinuto + 1, kTopeRechazos);
  EXPECT_EQ(negativa(r.contar_rechazo("10.9.9.9", 2)).mensaje, kMensajeGlobal);
  for (std::size_t i = 0; i < kTopeGlobal; ++i)
    ASSERT_TRUE(r.permitir("nuevo_pedido:sesion:" + std::to_string(i), 8, 60, 3)) << i;
  EXPECT_EQ(negativa(r.permitir("nuevo_pedido:sesion:otra", 8, 60, 3)).mensaje, kMensajeGlobal);
  r.vaciar();
  EXPECT_TRUE(r.contar_rechazo("10.0.0.9", 4));

  // One a minute passes the minute, not the hour.
  RitmoCompartido lento;
  for (std::uint32_t i = 0; i < kRechazosPorHora; ++i)
    ASSERT_TRUE(lento.contar_rechazo("10.0.0.9", std::int64_t{i} * kMinutoMs)) << i;
  EXPECT_EQ(negativa(lento.contar_rechazo("10.0.0.9", std::int64_t{kRechazosPorHora - 1} * kMinutoMs + 1)).mensaje,
            kMensajeHora);
}

}  // namespace
}  // namespace acceso::ritmo
