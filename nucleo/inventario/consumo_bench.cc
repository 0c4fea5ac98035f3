// What an order pays for its stock inside its write lock: five lines of
// three ingredients each taken from stock and committed, against the same
// fifteen stock updates and movement inserts written with bare prepared
// statements and committed. Both run on one open connection with the
// system's pragmas, so the difference is the consumption's own work (the
// recipe reads, the exact explosion, the cost-pair reads). The costing of
// the same five lines on the order's session, inside a transaction as the
// order's lock has it, is measured beside them.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "nucleo/apoyo_bench.h"
#include "nucleo/conexion.h"
#include "nucleo/inventario/consumo.h"
#include "nucleo/inventario/costeo.h"

namespace {

constexpr int kLineas = 5;
constexpr int kPorLinea = 3;

// The ingredients, dishes and recipes of the lines.
std::string lote() {
  std::string sql = "BEGIN;";
  for (int i = 1; i <= kLineas * kPorLinea; ++i)
    sql += "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, costo_valor, costo_por_base) "
           "VALUES (" + std::to_string(i) + ", 'I" + std::to_string(i) + "', 'i" + std::to_string(i) +
           "', 'kg', 7, 3);";
  for (int p = 1; p <= kLineas; ++p) {
    sql += "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (" + std::to_string(p) + ", 'P" +
           std::to_string(p) + "', 10000);";
    for (int k = 1; k <= kPorLinea; ++k)
      sql += "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) VALUES (" +
             std::to_string(p) + ", " + std::to_string((p - 1) * kPorLinea + k) + ", 150000, 1000);";
  }
  return sql + "COMMIT;";
}

// A session on the shared database, or the benchmark skipped.
std::optional<nucleo::ConexionBd> sesion(benchmark::State& estado) {
  static const nucleo::apoyo::BaseArmada b(lote());
  auto s = nucleo::abrir_conexion(b.ruta);
  if (b.lista && s) return std::move(s).valor();
  estado.SkipWithError(b.lista ? "no se abrió la base" : b.error.c_str());
  return std::nullopt;
}

void ConsumirPedido(benchmark::State& estado) {
  auto s = sesion(estado);
  if (!s) return;
  std::vector<nucleo::inventario::LineaAConsumir> lineas;
  for (int p = 1; p <= kLineas; ++p) lineas.push_back({p, 2000, 100 + p});
  for (auto _ : estado) {
    // As in an order, whose writes have already begun.
    auto r = nucleo::iniciar_escritura(*s).ok()
                 ? nucleo::inventario::descontar_insumos(*s, lineas, "Pedido #1", true)
                 : puro::Resultado<puro::Nada, nucleo::ErrorNegocio>(puro::falla(nucleo::ErrorNegocio::Interno("")));
    if (!r || !s->conexion.ejecutar_lote("COMMIT").ok()) {
      estado.SkipWithError("el consumo falló");
      break;
    }
    s->en_escritura = false;
  }
}
BENCHMARK(ConsumirPedido)->Unit(benchmark::kMicrosecond);

void CommitDesnudo(benchmark::State& estado) {
  auto s = sesion(estado);
  if (!s) return;
  sqlite3* db = s->conexion.db();
  sqlite3_stmt* update = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "UPDATE ingredientes SET stock_base = stock_base + ?, fecha_actualizacion = CURRENT_TIMESTAMP "
                     "WHERE id = ?",
                     -1, &update, nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO movimientos_inventario (id_ingrediente, tipo, cantidad_base, costo_valor, "
                     "costo_por_base, id_referencia, tipo_referencia, nota) VALUES (?, 'venta', ?, 7, 3, ?, "
                     "'detalle_pedido', 'Pedido #1')",
                     -1, &insert, nullptr);
  for (auto _ : estado) {
    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (int i = 1; ok && i <= kLineas * kPorLinea; ++i) {
      sqlite3_bind_int64(update, 1, -300000);
      sqlite3_bind_int64(update, 2, i);
      ok = sqlite3_step(update) == SQLITE_DONE;
      sqlite3_reset(update);
      sqlite3_bind_int64(insert, 1, i);
      sqlite3_bind_int64(insert, 2, -300000);
      sqlite3_bind_int64(insert, 3, 100 + (i - 1) / kPorLinea);
      ok = ok && sqlite3_step(insert) == SQLITE_DONE;
      sqlite3_reset(insert);
    }
    if (!ok || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      estado.SkipWithError("la escritura falló");
      break;
    }
  }
  sqlite3_finalize(update);
  sqlite3_finalize(insert);
}
BENCHMARK(CommitDesnudo)->Unit(benchmark::kMicrosecond);

void CostearPedido(benchmark::State& estado) {
  auto s = sesion(estado);
  if (!s) return;
  for (auto _ : estado) {
    // Inside a transaction, as in the order's write lock: no statement pays
    // for a read transaction of its own.
    if (!s->conexion.ejecutar_lote("BEGIN").ok()) break;
    for (int p = 1; p <= kLineas; ++p) {
      auto r = nucleo::inventario::costo_receta_producto(s->conexion, p);
      if (!r) {
        estado.SkipWithError("el costeo falló");
        return;
      }
      benchmark::DoNotOptimize(r);
    }
    if (!s->conexion.ejecutar_lote("COMMIT").ok()) break;
  }
}
BENCHMARK(CostearPedido)->Unit(benchmark::kMicrosecond);

}  // namespace
