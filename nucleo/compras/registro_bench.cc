// What a purchase costs while it holds the write lock, by its number of
// lines: half of them name their ingredient by id (with a pasted text to
// learn as an alias, or without), half by a name to look up, all kept in
// kg and bought in g. And
// what the list of the latest 20 purchases costs as purchase lines pile up
// (each row counts its lines).
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "nucleo/apoyo_bench.h"
#include "nucleo/compras/registro.h"

namespace {

using nucleo::apoyo::BaseArmada;
using nucleo::compras::ItemCompraNuevo;
using puro::ValorPy;

constexpr int kIngredientes = 200;

std::string ingredientes() {
  std::string sql =
      "BEGIN; INSERT INTO proveedores (id, nombre) VALUES (1, 'Molino');"
      "INSERT INTO cuentas_financieras (id, nombre, tipo) VALUES (1, 'Caja', 'efectivo');";
  for (int i = 1; i <= kIngredientes; ++i)
    sql += "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES (" + std::to_string(i) +
           ", 'Insumo " + std::to_string(i) + "', 'insumo " + std::to_string(i) + "', 'kg');";
  return sql + "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);";
}

std::vector<ItemCompraNuevo> lineas(int n, bool con_textos) {
  std::vector<ItemCompraNuevo> r;
  for (int i = 1; i <= n; ++i) {
    ItemCompraNuevo item{"Insumo " + std::to_string(i), std::nullopt, std::nullopt, ValorPy::Str("g"),
                         ValorPy::Str("250.5"), ValorPy::Float(12.75), false};
    if (i % 2) {
      item.id_ingrediente = puro::Entero(i);
      if (con_textos) item.texto_original = "INSUMO " + std::to_string(i) + " x 25kg";
    }
    r.push_back(std::move(item));
  }
  return r;
}

void RegistrarCompra(benchmark::State& estado) {
  static std::map<std::pair<int64_t, int64_t>, BaseArmada> bases;
  const int n = static_cast<int>(estado.range(0));
  const BaseArmada& b = bases.try_emplace({n, estado.range(1)}, ingredientes()).first->second;
  if (!b.lista) {
    estado.SkipWithError("no se preparó la base");
    return;
  }
  const std::vector<ItemCompraNuevo> items = lineas(n, estado.range(1) != 0);
  for (auto _ : estado) {
    auto r = nucleo::compras::registrar_compra(b.ruta, ValorPy::Int(1), items, 1, ValorPy::Str(""), ValorPy::None(),
                                               puro::tiempo::reloj_sistema());
    if (!r) {
      estado.SkipWithError("no se registró la compra");
      break;
    }
  }
}
BENCHMARK(RegistrarCompra)
    ->ArgNames({"lineas", "alias"})
    ->Args({50, 1})
    ->Args({100, 1})
    ->Args({50, 0})
    ->Args({100, 0})
    ->Unit(benchmark::kMillisecond);

// Purchases of 20 lines each, `lineas` lines in all.
std::string compras(int lineas) {
  std::string sql = "BEGIN; INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES (1, 'Sal', "
                    "'sal', 'g');";
  for (int c = 1; c <= lineas / 20; ++c) {
    sql += "INSERT INTO compras (id, total) VALUES (" + std::to_string(c) + ", 20);";
    for (int l = 0; l < 20; ++l)
      sql += "INSERT INTO detalle_compras (id_compra, id_ingrediente, cantidad_base, precio_valor, precio_por_base) "
             "VALUES (" + std::to_string(c) + ", 1, 1, 1, 1);";
  }
  return sql + "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);";
}

void ListarCompras(benchmark::State& estado) {
  static std::map<int, BaseArmada> bases;
  const int n = static_cast<int>(estado.range(0));
  const BaseArmada& b = bases.try_emplace(n, compras(n)).first->second;
  if (!b.lista) {
    estado.SkipWithError("no se preparó la base");
    return;
  }
  for (auto _ : estado) {
    auto r = nucleo::compras::listar_compras(b.ruta, 20);
    if (!r || r->size() != 20) {
      estado.SkipWithError("no se listaron las compras");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(ListarCompras)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
