// A pasted purchase resolves every line's name against every ingredient:
// 50 lines beside one line, against 500 ingredients of two words, a third
// with a quantity and a unit (a tenth of the lines an ingredient's own
// name, the others one of its words with a new one).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "nucleo/apoyo_bench.h"
#include "nucleo/interpretar.h"
#include "puro/tiempo.h"

namespace {

constexpr int kIngredientes = 500;

// Letters a to z only, so the words can go into SQL and JSON texts without escaping.
std::string palabra(std::mt19937& azar) {
  std::uniform_int_distribution<int> largo(4, 9), letra(0, 25);
  std::string w;
  for (int i = largo(azar); i > 0; --i) w += static_cast<char>('a' + letra(azar));
  return w;
}

// The fixed seed gives the same names in each run of one build. Every third name, from 0 on, ends
// in its index as grams, such as "3g".
std::vector<std::string> nombres_de_ingredientes() {
  std::mt19937 azar(20261227);
  std::vector<std::string> nombres;
  for (int i = 0; i < kIngredientes; ++i)
    nombres.push_back(palabra(azar) + " " + palabra(azar) + (i % 3 == 0 ? " " + std::to_string(i) + "g" : ""));
  return nombres;
}

// A single transaction spares a commit per row; the checkpoint comes after COMMIT because SQLite
// cannot run it inside a transaction.
std::string lote(const std::vector<std::string>& nombres) {
  std::string sql = "BEGIN;";
  for (const std::string& n : nombres)
    sql += "INSERT INTO ingredientes (nombre, nombre_normalizado, unidad_medida) VALUES ('" + n + "', '" + n + "', 'kg');";
  return sql + "INSERT INTO proveedores (nombre) VALUES ('Distribuidora Norte'); COMMIT; PRAGMA wal_checkpoint(TRUNCATE);";
}

std::string compra(const std::vector<std::string>& nombres, int lineas) {
  std::mt19937 azar(7);
  std::string items;
  for (int i = 0; i < lineas; ++i) {
    const std::string& base = nombres[(i * 37) % nombres.size()];
    const std::string nombre = i % 10 == 0 ? base : base.substr(0, base.find(' ')) + " " + palabra(azar);
    if (!items.empty()) items += ", ";
    items += R"({"nombre": ")" + nombre + R"(", "unidad": "kg", "cantidad": 2.5, "precio_unitario": 35000})";
  }
  return R"({"proveedor": "Distribuidora Norte", "fecha": "5/3/2024", "items": [)" + items + "]}";
}

void InterpretarCompra(benchmark::State& estado) {
  // Static, so names and database are built once and shared by both sizes.
  static const std::vector<std::string> nombres = nombres_de_ingredientes();
  static const nucleo::apoyo::BaseArmada base(lote(nombres));
  if (!base.lista) {
    estado.SkipWithError(base.error.c_str());
    return;
  }
  // Built before the loop, which leaves its cost out of the measured time.
  const puro::ValorPy texto = puro::ValorPy::Str(compra(nombres, static_cast<int>(estado.range(0))));
  for (auto _ : estado) {
    auto r = nucleo::interpretar::interpretar_compra(base.ruta, texto, puro::tiempo::reloj_sistema());
    if (!r) {
      estado.SkipWithError("falló la lectura");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(InterpretarCompra)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
