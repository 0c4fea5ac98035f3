// A pasted purchase resolves every line's name against every ingredient:
// 50 lines beside one line, against 500 ingredients of two or three words
// each (a tenth of the lines exact, the others close or new).
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "base/nueva.h"
#include "nucleo/conexion.h"
#include "nucleo/interpretar.h"
#include "puro/tiempo.h"
#include "pruebas/apoyo.h"

namespace {

constexpr int kIngredientes = 500;

std::string palabra(std::mt19937& azar) {
  std::uniform_int_distribution<int> largo(4, 9), letra(0, 25);
  std::string w;
  for (int i = largo(azar); i > 0; --i) w += static_cast<char>('a' + letra(azar));
  return w;
}

struct Inventario {
  pruebas::CarpetaTemporal dir;
  std::filesystem::path ruta = dir / "pos.db";
  std::vector<std::string> nombres;
  bool listo = false;

  Inventario() {
    if (!base::nueva::crear_desde_contrato(ruta)) return;
    std::mt19937 azar(20261227);
    std::string sql = "BEGIN;";
    for (int i = 0; i < kIngredientes; ++i) {
      std::string n = palabra(azar) + " " + palabra(azar) + (i % 3 == 0 ? " " + std::to_string(i) + "g" : "");
      sql += "INSERT INTO ingredientes (nombre, nombre_normalizado, unidad_medida) VALUES ('" + n + "', '" + n +
             "', 'kg');";
      nombres.push_back(std::move(n));
    }
    sql += "INSERT INTO proveedores (nombre) VALUES ('Distribuidora Norte'); COMMIT;";
    auto s = nucleo::abrir_conexion(ruta);
    listo = s && s->conexion.ejecutar_lote(sql).ok() && nucleo::cerrar_conexion(std::move(s).valor(), true).ok();
  }

  // `lineas` lines: every tenth an ingredient's own name, the others one
  // of its words with a new one.
  std::string compra(int lineas) const {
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
};

void BM_InterpretarCompra(benchmark::State& estado) {
  static const Inventario inventario;
  if (!inventario.listo) {
    estado.SkipWithError("no se armó la base");
    return;
  }
  const puro::ValorPy texto = puro::ValorPy::Str(inventario.compra(static_cast<int>(estado.range(0))));
  for (auto _ : estado) {
    auto r = nucleo::interpretar::interpretar_compra(inventario.ruta, texto, puro::tiempo::reloj_sistema());
    if (!r) estado.SkipWithError("falló");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_InterpretarCompra)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
