// One row of the response metrics as a request pays it: the columns, the
// meter's lock, and the append (the file opened and closed for the row).
#include <benchmark/benchmark.h>

#include <chrono>

#include "pruebas/apoyo.h"
#include "servidor/metricas/medidor.h"

namespace servidor::metricas {
namespace {

void BM_RegistrarRespuesta(benchmark::State& state) {
  pruebas::CarpetaTemporal t;
  MedidorRespuesta m(t.ruta());
  for (auto _ : state)
    registrar_respuesta(m, std::chrono::steady_clock::now(), "GET", "/api/salud", 200, "127.0.0.1");
}
BENCHMARK(BM_RegistrarRespuesta)->ThreadRange(1, 8)->UseRealTime();

}  // namespace
}  // namespace servidor::metricas
