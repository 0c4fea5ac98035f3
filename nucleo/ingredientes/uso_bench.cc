// The walk from an ingredient up to the products that use it (the recipe
// lines read, then walked) over a
// lattice of prepared items: `niveles` levels of two items, each holding
// both items of the level below, the ingredient in both items of the first
// level and one product over the last. Walking every path would take 2^niveles
// steps; walking each item once, a time that grows with the items.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "nucleo/apoyo_bench.h"
#include "nucleo/ingredientes/uso.h"

namespace {

using nucleo::apoyo::BaseArmada;

std::string reticula(int niveles) {
  auto id = [](int nivel, int cual) { return std::to_string(2 * nivel + cual + 1); };
  std::string sql =
      "BEGIN; INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Plato', 1);"
      "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES (1, 'Sal', 'sal', 'g');";
  for (int n = 0; n < niveles; ++n)
    for (int c = 0; c < 2; ++c) {
      sql += "INSERT INTO preparados (id, nombre, nombre_normalizado, unidad_medida) VALUES (" + id(n, c) +
             ", 'P', 'p" + id(n, c) + "', 'g');";
      if (n == 0)
        sql += "INSERT INTO recetas (id_preparado, id_ingrediente, cantidad_base, por_base) VALUES (" + id(n, c) +
               ", 1, 1, 1);";
      else
        for (int abajo = 0; abajo < 2; ++abajo)
          sql += "INSERT INTO recetas (id_preparado, id_subreceta, cantidad_base, por_base) VALUES (" + id(n, c) +
                 ", " + id(n - 1, abajo) + ", 1, 1);";
    }
  for (int c = 0; c < 2; ++c)
    sql += "INSERT INTO recetas (id_producto, id_subreceta, cantidad_base, por_base) VALUES (1, " + id(niveles - 1, c) +
           ", 1, 1);";
  return sql + "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);";
}

void Recorrido(benchmark::State& estado) {
  static std::map<int, BaseArmada> bases;
  const int niveles = static_cast<int>(estado.range(0));
  const BaseArmada& b = bases.try_emplace(niveles, reticula(niveles)).first->second;
  auto s = nucleo::abrir_conexion(b.ruta);
  if (!b.lista || !s) {
    estado.SkipWithError("no se preparó la base");
    return;
  }
  for (auto _ : estado) {
    std::unordered_set<int64_t> recorridos;
    std::vector<int64_t> productos;
    auto usos = nucleo::ingredientes::UsosDeRecetas::leer(s->conexion);
    if (!usos) {
      estado.SkipWithError("no se leyeron las recetas");
      break;
    }
    auto r = nucleo::ingredientes::productos_que_usan_ingrediente(
        *usos, nucleo::ingredientes::Componente::Ingrediente, 1, recorridos, 0, productos, 1);
    if (!r || productos.size() != 1) {
      estado.SkipWithError("el recorrido falló");
      break;
    }
  }
}
BENCHMARK(Recorrido)->Arg(15)->Arg(30)->Arg(60)->Unit(benchmark::kMicrosecond);

}  // namespace
