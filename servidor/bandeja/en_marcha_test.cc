/*
 * Tests the shutdown loop and the reading of the tray's result without a window or a real wait.
 * The loop runs on a fake clock that moves only in its pauses, so waits of up to 1800 s finish at
 * once and the end time can be compared exactly. The result cases feed a BandejaEnMarcha from a
 * promise directly, with no thread.
 */
#include "servidor/bandeja/en_marcha.h"

#include <gtest/gtest.h>

#include <vector>

#include "pruebas/apoyo.h"

namespace servidor::bandeja {
namespace {

using namespace std::chrono_literals;
using Reloj = std::chrono::steady_clock;

// Time passes only when the shutdown sleeps.
struct RelojFalso final : RelojApagado {
  // Starting at one hour leaves room to place the beginning of a wait 1800 s in the past. The
  // field is mutable because the clock's methods are const.
  mutable Reloj::time_point t{std::chrono::hours(1)};
  mutable int pausas = 0;
  Reloj::time_point ahora() const override { return t; }
  void dormir(std::chrono::milliseconds ms) const override {
    ++pausas;
    t += ms;
  }
};

// One run of apagar: what is at work and until when, and the log records and elapsed time expected
// from it.
struct Caso {
  std::string nombre;
  std::optional<Reloj::duration> copia_hasta;  // from the shutdown's start; none: never ends
  bool hay_copia = true;
  std::optional<Reloj::duration> salir_desde;  // "Salir" began the wait this long before
  // Zero means the tasks are finished at the first look; one hour stands for tasks that outlast
  // their 10 s.
  Reloj::duration tareas_hasta = 0s;
  std::vector<std::string> registros;
  Reloj::duration duracion;  // the clock when the shutdown ends
};

TEST(Apagado, EsperaTareasYCopiasConSusTopes) {
  const std::string fin = "INFO:root:Apagado de Velmora terminado.";
  const std::string empieza =
      "INFO:root:Apagado: hay un respaldo, una descarga o una restauración en curso; se espera a que termine (hasta "
      "1800 s).";
  const std::string tope = "ERROR:root:Apagado: el respaldo en curso no terminó en 1800 s; se cierra igual.";
  // In the 30 s copy with slow tasks, the copy is last seen at 29.9 s, which moves the task
  // deadline to 39.9 s; hence 40 s less one pause, logged as 39. A copy already waited on for 1000
  // s that ends after 20 s logs 1020.
  const std::vector<Caso> casos = {
      {"nada en curso", std::nullopt, false, std::nullopt, 0s, {fin}, 0s},
      {"tareas lentas", std::nullopt, false, std::nullopt, 3s, {fin}, 3s},
      {"tareas que no terminan", std::nullopt, false, std::nullopt, 1h, {fin}, 10s},
      {"copia de 30 s",
       30s,
       true,
       std::nullopt,
       0s,
       {empieza, "INFO:root:Apagado: ya no hay nada en curso (esperó 30 s).", fin},
       30s},
      // The tasks get 10 s again from the last time a copy was seen; the
      // record counts the whole wait.
      {"copia de 30 s y tareas lentas",
       30s,
       true,
       std::nullopt,
       1h,
       {empieza, "INFO:root:Apagado: ya no hay nada en curso (esperó 39 s).", fin},
       40s - 100ms},
      {"copia que no termina", std::nullopt, true, std::nullopt, 0s, {empieza, tope, fin}, 1800s},
      // "Salir" began the wait 1000 s earlier: no start record, 800 s more.
      {"copia tras salir", std::nullopt, true, 1000s, 0s, {tope, fin}, 800s},
      {"copia tras salir que termina",
       20s,
       true,
       1000s,
       0s,
       {"INFO:root:Apagado: ya no hay nada en curso (esperó 1020 s).", fin},
       20s},
      // The tray itself already gave up: the error at the first look.
      {"tope ya vencido", std::nullopt, true, 1800s, 0s, {tope, fin}, 0s},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    RelojFalso reloj;
    const auto inicio = reloj.t;
    SenalApagado senal;
    bool dada_al_mirar = true;
    // Besides answering, it checks at each look that the signal had already been given; one look
    // without it leaves dada_al_mirar false for good.
    auto terminadas = [&] {
      dada_al_mirar = dada_al_mirar && senal.dado();
      return reloj.t - inicio >= c.tareas_hasta;
    };
    // The strict comparison makes a 30 s copy absent at exactly 30 s, so its last sighting is one
    // pause earlier.
    auto copia = [&] { return c.hay_copia && (!c.copia_hasta || reloj.t - inicio < *c.copia_hasta); };
    std::optional<Reloj::time_point> desde;
    if (c.salir_desde) desde = inicio - *c.salir_desde;
    testing::internal::CaptureStderr();
    // The signal is passed by value, yet terminadas sees it given through the local object: copies
    // share one state.
    apagar(senal, terminadas, copia, desde, reloj);
    EXPECT_EQ(pruebas::lineas(testing::internal::GetCapturedStderr()), c.registros);
    EXPECT_TRUE(dada_al_mirar);
    EXPECT_EQ(reloj.t - inicio, c.duracion);
  }
}

TEST(Apagado, LaEsperaDeLaBandejaSegunSuResultado) {
  {
    // The window, controller and exit stay null, as esperar_bandeja touches only the future. The
    // value is set beforehand, so the wait returns at once.
    BandejaEnMarcha b;
    std::promise<puro::ResultadoNada<std::string>> p;
    b.resultado = p.get_future();
    p.set_value(puro::ResultadoNada<std::string>{});
    EXPECT_EQ(esperar_bandeja(b), TrasLaBandeja::Apagar);
  }
  {
    BandejaEnMarcha b;
    std::promise<puro::ResultadoNada<std::string>> p;
    b.resultado = p.get_future();
    // A failure carries the creation error, which must appear at the end of the log record.
    p.set_value(puro::falla(std::string("CreateWindowExW: x")));
    testing::internal::CaptureStderr();
    EXPECT_EQ(esperar_bandeja(b), TrasLaBandeja::SeguirSinBandeja);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ERROR:root:No se pudo crear el ícono de Velmora; el POS sigue atendiendo sin él: CreateWindowExW: x\n");
  }
  {
    BandejaEnMarcha b;
    {
      // The inner scope destroys the promise unanswered, which makes get() throw future_error,
      // just as when the tray's thread ends by an exception.
      std::promise<puro::ResultadoNada<std::string>> p;
      b.resultado = p.get_future();
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(esperar_bandeja(b), TrasLaBandeja::Apagar);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR:root:El ícono de Velmora terminó mal.\n");
  }
}

}  // namespace
}  // namespace servidor::bandeja
