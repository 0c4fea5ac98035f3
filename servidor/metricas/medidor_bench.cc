// One row of the response metrics as a request pays it: the columns, the
// meter's turn, and the append (the file opened and closed for the write).
// Every thread of a run writes to the one meter, as the request threads of
// the server do; a run writes 200,000 rows in all, well under the daily cap
// (past it rows cost nothing and the figure would mean nothing).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "pruebas/apoyo.h"
#include "servidor/metricas/medidor.h"

namespace servidor::metricas {
namespace {

constexpr int kFilasPorCorrida = 200000;

struct Compartido {
  pruebas::CarpetaTemporal carpeta;
  MedidorRespuesta medidor{carpeta.ruta()};
};
std::unique_ptr<Compartido> compartido;

puro::tiempo::Fecha hoy() {
  return puro::tiempo::utc_a_paraguay(puro::tiempo::reloj_sistema().ahora())->local.fecha;
}

void BM_RegistrarRespuesta(benchmark::State& state) {
  if (state.thread_index() == 0) compartido = std::make_unique<Compartido>();
  for (auto _ : state)
    registrar_respuesta(compartido->medidor, std::chrono::steady_clock::now(), "GET", "/api/salud", 200,
                        "127.0.0.1");
  if (state.thread_index() == 0) {
    // Rows that did not reach the file: dropped while waiting for their turn.
    std::size_t lineas = 0;
    for (const auto& archivo : archivos_diarios(compartido->carpeta / "metricas", hoy(), false)) {
      const std::string texto = pruebas::leer_archivo(archivo);
      lineas += static_cast<std::size_t>(std::count(texto.begin(), texto.end(), '\n')) - 1;
    }
    state.counters["perdidas"] = static_cast<double>(kFilasPorCorrida) - static_cast<double>(lineas);
    compartido.reset();
  }
}

const bool registrado = [] {
  for (int hilos : {1, 2, 4, 8, 16, 64})
    benchmark::RegisterBenchmark("BM_RegistrarRespuesta", BM_RegistrarRespuesta)
        ->Threads(hilos)
        ->Iterations(kFilasPorCorrida / hilos)
        ->UseRealTime();
  return true;
}();

}  // namespace
}  // namespace servidor::metricas
