// The name patterns on catalogues of 250, 500 and 1,000 distinct words:
// the learning compares every pair of words, so doubling the words may
// cost about four times as much, never more than 4.5.
#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "nucleo/patrones.h"

namespace {

// `palabras` distinct words of 4 to 10 letters, and as many names of two
// words each, every word in two names: each word makes a group.
std::vector<std::string> nombres_con(int palabras) {
  std::mt19937 azar(20261227);
  std::uniform_int_distribution<int> largo(4, 10), letra(0, 25);
  std::set<std::string> vistas;
  std::vector<std::string> vocabulario;
  while (static_cast<int>(vocabulario.size()) < palabras) {
    std::string w;
    for (int i = largo(azar); i > 0; --i) w += static_cast<char>('a' + letra(azar));
    if (vistas.insert(w).second) vocabulario.push_back(w);
  }
  std::vector<std::string> nombres;
  for (int i = 0; i < palabras; ++i)
    nombres.push_back(vocabulario[i] + " de " + vocabulario[(i + 1) % palabras] + " 500g");
  return nombres;
}

void BM_AprenderPatrones(benchmark::State& estado) {
  const std::vector<std::string> nombres = nombres_con(static_cast<int>(estado.range(0)));
  for (auto _ : estado) benchmark::DoNotOptimize(nucleo::patrones::aprender_patrones(nombres, 2));
}
BENCHMARK(BM_AprenderPatrones)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
