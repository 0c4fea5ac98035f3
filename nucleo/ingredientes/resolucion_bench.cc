// What a typed name costs the suggestion search, which reads and scores
// every ingredient on each call: 1,000 and 2,000 ingredients with names of
// one to three words, some with a quantity and a unit.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <string>

#include "nucleo/apoyo_bench.h"
#include "nucleo/ingredientes/resolucion.h"
#include "nucleo/texto.h"

namespace {

using nucleo::apoyo::BaseArmada;

// n ingredients of one to three words of made-up syllables, some with a
// quantity and a unit, each name made unique by its number.
std::string ingredientes(int n) {
  static const char* silabas[] = {"ha", "ri", "na", "que", "so", "to", "ma", "te", "le", "che",
                                  "pa", "pan", "sal", "cho", "co", "la", "ñan", "dú", "gi", "ra"};
  static const char* unidades[] = {"", " 1kg", " 500 g", " x 6 un", " 1.5lts", " (paq.)"};
  std::mt19937 azar(29);
  std::string sql = "BEGIN;";
  for (int i = 1; i <= n; ++i) {
    std::string nombre;
    for (int p = 0, palabras = 1 + static_cast<int>(azar() % 3); p < palabras; ++p) {
      if (p) nombre += ' ';
      for (int s = 0, largo = 1 + static_cast<int>(azar() % 3); s < largo; ++s) nombre += silabas[azar() % 20];
    }
    nombre += unidades[azar() % 6] + std::string(" ") + std::to_string(i);
    sql += "INSERT INTO ingredientes (nombre, nombre_normalizado, unidad_medida, stock_base) VALUES ('" + nombre +
           "', '" + nucleo::texto::normalizar_texto(nombre) + "', 'g', " + std::to_string(i) + ");";
  }
  return sql + "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);";
}

void Sugerencias(benchmark::State& estado) {
  static std::map<int, BaseArmada> bases;
  const int n = static_cast<int>(estado.range(0));
  const BaseArmada& b = bases.try_emplace(n, ingredientes(n)).first->second;
  if (!b.lista) {
    estado.SkipWithError("no se preparó la base");
    return;
  }
  for (auto _ : estado) {
    auto r = nucleo::ingredientes::sugerencias_ingrediente(b.ruta, "queso  paraguay 500g", 5);
    if (!r) {
      estado.SkipWithError("falló la búsqueda");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(Sugerencias)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
