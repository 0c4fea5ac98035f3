/*
 * Drives ControlSalida through a bench whose clock and copy flag are plain fields, so half an hour
 * of waiting takes no real time. The cases cover an exit with nothing running, one held until the
 * copy ends, and one that reaches the limit, checking the closes and the exact log lines.
 */
#include "servidor/bandeja/salir.h"

#include <gtest/gtest.h>

#include <vector>

#include "pruebas/apoyo.h"

namespace servidor::bandeja {
namespace {

using namespace std::chrono_literals;

// The exit over a clock and a copy flag the test moves, recording what it
// asked of the tray and what it logged.
struct Banco {
  std::chrono::steady_clock::duration ahora{};
  bool copia = false;
  int cierres = 0;
  std::vector<std::string> globos;
  // The callbacks capture `this`, so a Banco must stay where it was built; a copy's callbacks
  // would still act on the first one.
  ControlSalida salida{[this] { return copia; }, [this] { ++cierres; },
                       [this](std::string_view t) { globos.emplace_back(t); }, [this] { return ahora; }};
};

TEST(ControlSalida, SinCopiaSeCierraEnseguidaYUnaSolaVez) {
  Banco b;
  // A start other than zero shows that inicio_espera comes from the clock.
  b.ahora = 7s;
  EXPECT_FALSE(b.salida.inicio_espera());
  b.salida.revisar();  // idle: nothing
  testing::internal::CaptureStderr();
  b.salida.pedir();
  b.salida.revisar();
  // A late call with another reason must neither log nor close again; the expected lines hold the
  // first reason alone.
  b.salida.terminar("otra razón");
  EXPECT_EQ(pruebas::lineas(testing::internal::GetCapturedStderr()),
            (std::vector<std::string>{
                "INFO:root:Salir: se pidió cerrar Velmora desde el ícono.",
                "INFO:root:Salir: no queda nada en curso; se cierra el ícono y se apaga el servidor.",
            }));
  EXPECT_EQ(b.cierres, 1);
  EXPECT_TRUE(b.globos.empty());
  EXPECT_EQ(b.salida.inicio_espera(), std::optional<ControlSalida::Duracion>(7s));
  EXPECT_FALSE(b.salida.cerrando());
}

TEST(ControlSalida, ConUnaCopiaEsperaHastaQueTermine) {
  Banco b;
  b.copia = true;
  b.ahora = 100s;
  testing::internal::CaptureStderr();
  b.salida.pedir();
  EXPECT_TRUE(b.salida.cerrando());
  b.ahora = 1899s;  // 1799 s of waiting
  b.salida.revisar();
  EXPECT_EQ(b.cierres, 0);
  // The clock stays at 1899 s, one second short of the limit, so the close that follows can come
  // only from the copy ending.
  b.copia = false;
  b.salida.revisar();
  EXPECT_EQ(pruebas::lineas(testing::internal::GetCapturedStderr()),
            (std::vector<std::string>{
                "INFO:root:Salir: se pidió cerrar Velmora desde el ícono.",
                "INFO:root:Salir: hay una copia de seguridad en curso; se espera a que termine.",
                "INFO:root:Salir: no queda nada en curso; se cierra el ícono y se apaga el servidor.",
            }));
  EXPECT_EQ(b.globos,
            std::vector<std::string>{"Hay una copia de seguridad en curso. Velmora se cierra solo apenas termine."});
  EXPECT_EQ(b.cierres, 1);
  EXPECT_FALSE(b.salida.cerrando());
}

TEST(ControlSalida, UnaCopiaQueNoTerminaSeDejaALos1800Segundos) {
  Banco b;
  b.copia = true;
  b.ahora = 5s;
  b.salida.pedir();
  // Capture starts after the request, so its two log lines are not among those expected below.
  testing::internal::CaptureStderr();
  b.ahora = 1804s;
  b.salida.revisar();
  EXPECT_EQ(b.cierres, 0);
  b.ahora = 1805s;
  b.salida.revisar();
  // The copy is still running and the limit long past, yet this tick must add no line and no
  // second close.
  b.ahora = 1810s;
  b.salida.revisar();
  EXPECT_EQ(pruebas::lineas(testing::internal::GetCapturedStderr()),
            (std::vector<std::string>{
                "ERROR:root:Salir: el respaldo en curso no terminó en 1800 s; se cierra igual.",
                "INFO:root:Salir: se vence el tope de espera; se cierra el ícono y se apaga el servidor.",
            }));
  EXPECT_EQ(b.cierres, 1);
}

}  // namespace
}  // namespace servidor::bandeja
