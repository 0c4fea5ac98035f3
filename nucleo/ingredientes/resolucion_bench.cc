// What a typed name costs the suggestion search, which reads and scores
// every ingredient on each call: 1,000 and 2,000 ingredients with names of
// one to three words, some with a quantity and a unit.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <string>

#include "base/nueva.h"
#include "nucleo/conexion.h"
#include "nucleo/ingredientes/resolucion.h"
#include "nucleo/texto.h"
#include "pruebas/apoyo.h"

namespace {

struct Base {
  pruebas::CarpetaTemporal dir;
  std::filesystem::path ruta = dir / "pos.db";
  bool listo = false;

  explicit Base(int n) {
    if (!base::nueva::crear_desde_contrato(ruta)) return;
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
    sql += "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);";
    auto s = nucleo::abrir_conexion(ruta);
    listo = s && s->conexion.ejecutar_lote(sql).ok() && nucleo::cerrar_conexion(std::move(s).valor(), true).ok();
  }
};

Base& base_de(int n) {
  static std::map<int, Base> bases;
  auto it = bases.find(n);
  if (it == bases.end()) it = bases.try_emplace(n, n).first;
  return it->second;
}

void Sugerencias(benchmark::State& estado) {
  Base& b = base_de(static_cast<int>(estado.range(0)));
  if (!b.listo) {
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
