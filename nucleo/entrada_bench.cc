// What reading a request body costs when the body is as hostile as the
// smallest body limit (64 KiB) lets it be: one object with thousands of keys,
// one number with tens of thousands of digits. Both should grow linearly
// with the body, as Python's json.loads does.
#include <benchmark/benchmark.h>

#include <string>

#include "nucleo/entrada.h"

namespace {

std::string objeto_de_claves(int claves) {
  std::string cuerpo = "{";
  for (int i = 0; i < claves; ++i) {
    if (i > 0) cuerpo += ',';
    cuerpo += "\"k" + std::to_string(i) + "\":0";
  }
  return cuerpo + "}";
}

void ObjetoDeMuchasClaves(benchmark::State& estado) {
  const std::string cuerpo = objeto_de_claves(static_cast<int>(estado.range(0)));
  for (auto _ : estado) benchmark::DoNotOptimize(nucleo::leer_json(cuerpo));
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations() * cuerpo.size()));
}
BENCHMARK(ObjetoDeMuchasClaves)->Arg(100)->Arg(1000)->Arg(6500);

void NumeroDeMuchasCifras(benchmark::State& estado) {
  const std::string cuerpo = "1." + std::string(static_cast<size_t>(estado.range(0)), '3') + "e-5";
  for (auto _ : estado) benchmark::DoNotOptimize(nucleo::leer_json(cuerpo));
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations() * cuerpo.size()));
}
BENCHMARK(NumeroDeMuchasCifras)->Arg(100)->Arg(6000)->Arg(60000);

}  // namespace
