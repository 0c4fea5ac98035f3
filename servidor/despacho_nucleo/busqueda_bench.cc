// The route lookup every API request pays: a linear scan of the 221 rows of
// the four tables, one path per row (placeholders filled in), so that the
// average covers rows early and late in the scan; and the other-method test
// that a path of no row pays in full.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "servidor/despacho_nucleo/busqueda.h"

namespace servidor::despacho_nucleo {
namespace {

std::vector<std::pair<std::string, std::string>> una_ruta_por_fila() {
  std::vector<std::pair<std::string, std::string>> r;
  for (const auto& tabla : TABLAS_DE_RUTAS) {
    for (const auto& fila : tabla) {
      std::string ruta;
      std::string_view regla = fila.regla;
      std::size_t desde = 0;
      while (desde <= regla.size()) {
        std::size_t fin = regla.find('/', desde);
        std::string_view seg = regla.substr(desde, fin == std::string_view::npos ? std::string_view::npos : fin - desde);
        if (desde) ruta += '/';
        ruta += seg.starts_with("<int:") ? "42" : seg.starts_with("<") ? "x" : std::string(seg);
        if (fin == std::string_view::npos) break;
        desde = fin + 1;
      }
      r.emplace_back(std::string(fila.metodo), std::move(ruta));
    }
  }
  return r;
}

void BM_BuscarRuta(benchmark::State& state) {
  const auto rutas = una_ruta_por_fila();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [metodo, ruta] = rutas[i];
    auto h = buscar_ruta(metodo, ruta);
    benchmark::DoNotOptimize(h);
    i = i + 1 == rutas.size() ? 0 : i + 1;
  }
  state.counters["filas"] = static_cast<double>(rutas.size());
}
BENCHMARK(BM_BuscarRuta);

void BM_RutaSinFila(benchmark::State& state) {
  for (auto _ : state) {
    auto h = buscar_ruta("GET", "/api/no/existe/7");
    bool otro = ruta_de_otro_metodo("GET", "/api/no/existe/7");
    benchmark::DoNotOptimize(h);
    benchmark::DoNotOptimize(otro);
  }
}
BENCHMARK(BM_RutaSinFila);

}  // namespace
}  // namespace servidor::despacho_nucleo
