// The metrics download's packing: 14 daily files of 4 MiB of rows like the
// meter writes, read, deflated at level 1 and written as one ZIP.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "pruebas/apoyo.h"
#include "servidor/metricas/descarga.h"

namespace servidor::metricas {
namespace {

namespace fs = std::filesystem;

void BM_ArmarZipMetricas(benchmark::State& state) {
  pruebas::CarpetaTemporal t;
  fs::create_directories(t / "metricas");
  const puro::tiempo::Fecha hoy{2026, 3, 15};
  const char* rutas[] = {"/api/salud", "/api/mozo/mesas", "/api/sesion/<int:id_sesion>/pedido", "/cajero", "/api/menu"};
  // A fixed seed keeps the rows the same from one run of a build to the next, so times and ZIP
  // sizes can be compared.
  std::mt19937 azar(1);
  std::size_t total = 0;
  for (int d = 0; d < 14; ++d) {
    std::string filas(kCabecera);
    char linea[256];
    while (filas.size() < (4u << 20)) {
      const int n = std::snprintf(linea, sizeof linea,
                                  "2026-03-%02dT%02u:%02u:%02u.%03u-03:00,GET,%s,mozo,%u.%03u,200,%016llx,0.%03u,0.%03u,0\n",
                                  15 - d, azar() % 24, azar() % 60, azar() % 60, azar() % 1000, rutas[azar() % 5],
                                  azar() % 40, azar() % 1000, static_cast<unsigned long long>(azar() % 50) * 0x9E3779B97F4A7C15ull,
                                  azar() % 1000, azar() % 1000);
      // A row takes well under the 256 bytes of the buffer, so n is the length actually written.
      filas.append(linea, static_cast<std::size_t>(n));
    }
    // The last row overshoots the target; cutting it, even halfway, makes each file exactly 4 MiB.
    filas.resize(4u << 20);
    total += filas.size();
    // Offsets 0 to 13 name the files from 15 March back to 2 March, which is the whole window the
    // download accepts.
    pruebas::escribir_archivo(t / "metricas" / nombre_de_archivo(*puro::tiempo::restar_dias(hoy, d)), filas);
  }
  MedidorRespuesta medidor(t.ruta());
  std::uintmax_t zip = 0;
  for (auto _ : state) {
    auto r = armar_zip_metricas(medidor, hoy);
    if (!r || !*r) {
      state.SkipWithError("no se armó el ZIP");
      // SkipWithError does not leave the loop by itself.
      break;
    }
    // The size must be read before the folder is removed; both calls count in the measured time.
    zip = fs::file_size((*r)->zip);
    fs::remove_all((*r)->carpeta.ruta());
  }
  // Throughput counts input bytes, 56 MiB per iteration, not the compressed output.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
  state.counters["zip_MiB"] = static_cast<double>(zip) / (1 << 20);
}
BENCHMARK(BM_ArmarZipMetricas)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace servidor::metricas
