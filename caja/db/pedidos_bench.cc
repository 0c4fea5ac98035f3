// Many phones ordering at once: crear_pedido with three lines (one-line
// recipes, no printer anywhere), each thread at a table of its own, beside
// the bare cost of the same rows — per thread a connection kept open with
// the system's pragmas (WAL, synchronous FULL) that prepares its statements
// once and loops "BEGIN IMMEDIATE", one pedidos INSERT, three detalle_pedido
// INSERTs and COMMIT, on a database of its own built from the same schema.
// Run both at 1 and at 8 threads and compare items_per_second (orders per
// second); the order also pays for its sessions (one lent by the file's
// pool), whose cost alone is measured beside them at the same thread
// counts, and beside that the new connection each session paid for before
// connections were pooled (the schema read). wal_kib is the size of pos.db's
// log at the end of the run.
// CommitCrudo/1 writes, bare, every row the order writes: besides those
// four, per line the ingredient's stock UPDATE and its 'venta' movement,
// whose triggers keep the stock summaries.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <string>

#include "caja/db/pedidos.h"
#include "caja/mesas/apoyo_bench.h"
#include "nucleo/entrada.h"

namespace {

using caja::mesas::apoyo::BaseArmada;

constexpr int kMesas = 8;

// Three dishes of one ingredient each, and one open table per thread.
std::string lote() {
  std::string sql =
      "BEGIN;"
      "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, costo_valor, costo_por_base, "
      "stock_base) VALUES (1, 'Harina', 'harina', 'kg', 7, 3, 0), (2, 'Queso', 'queso', 'kg', 5, 2, 0), "
      "(3, 'Carne', 'carne', 'kg', 9, 4, 0);"
      "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Empanada', 8000), (2, 'Pizza', 45000), "
      "(3, 'Milanesa', 52000);"
      "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) VALUES (1, 1, 60000, 1000), "
      "(2, 2, 150000, 1000), (3, 3, 200000, 1000);";
  for (int m = 1; m <= kMesas; ++m)
    sql += "INSERT INTO sesiones_mesa (id, mesa, tipo) VALUES (" + std::to_string(m) + ", '" + std::to_string(m) +
           "', 'mesa');";
  return sql + "COMMIT;";
}

const BaseArmada& base_de_pedidos() {
  static const BaseArmada b(lote());
  return b;
}
const BaseArmada& base_cruda() {
  static const BaseArmada b(lote());
  return b;
}

std::atomic<int64_t> g_clave{0};

void CrearPedido(benchmark::State& estado) {
  const BaseArmada& b = base_de_pedidos();
  caja::db::PedidoNuevo pedido;
  pedido.id_sesion = estado.thread_index() % kMesas + 1;
  const auto items = nucleo::leer_json(
      "[{\"id_producto\": 1, \"cantidad\": 2}, {\"id_producto\": 2, \"cantidad\": 1, \"notas\": \"sin aceitunas\"}, "
      "{\"id_producto\": 3, \"cantidad\": 1}]");
  pedido.items = *items->como_lista();
  pedido.nota = puro::ValorPy::Str("");
  caja::mesas::apoyo::medir_sobre(estado, b.ruta, b.lista, b.error, [&](const std::filesystem::path& ruta) {
    pedido.idempotency_key = puro::ValorPy::Str("bench-" + std::to_string(g_clave.fetch_add(1)));
    auto r = caja::db::crear_pedido(ruta, pedido);
    if (!r) std::cerr << r.error() << "\n";
    return r.ok();
  });
  estado.SetItemsProcessed(estado.iterations());
  std::error_code ec;
  const auto wal = std::filesystem::file_size(b.ruta.string() + "-wal", ec);
  if (estado.thread_index() == 0 && !ec) estado.counters["wal_kib"] = static_cast<double>(wal) / 1024;
}
BENCHMARK(CrearPedido)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

void CommitCrudo(benchmark::State& estado) {
  const BaseArmada& b = base_cruda();
  auto s = nucleo::abrir_conexion(b.ruta);
  if (!b.lista || !s) {
    estado.SkipWithError("no se armó la base");
    return;
  }
  sqlite3* db = s->conexion.db();
  sqlite3_stmt* pedido = nullptr;
  sqlite3_stmt* linea = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO pedidos (id_sesion, nota, idempotency_key) VALUES (?, NULL, ?)", -1, &pedido,
                     nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO detalle_pedido (id_pedido, id_comensal, id_producto, cantidad_base, vendido_por, "
                     "precio_cobrado, costo_total_linea, notas, precio_lista, modo_preparacion) VALUES (?, NULL, ?, "
                     "1000, 'unidad', 45000, 75000, NULL, 45000, 'local')",
                     -1, &linea, nullptr);
  const bool con_stock = estado.range(0) == 1;
  sqlite3_stmt* stock = nullptr;
  sqlite3_stmt* movimiento = nullptr;
  sqlite3_prepare_v2(db,
                     "UPDATE ingredientes SET stock_base = stock_base + ?, fecha_actualizacion = CURRENT_TIMESTAMP "
                     "WHERE id = ?",
                     -1, &stock, nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO movimientos_inventario (id_ingrediente, tipo, cantidad_base, costo_valor, "
                     "costo_por_base, id_referencia, tipo_referencia, nota) VALUES (?, 'venta', -150000, 5, 2, ?, "
                     "'detalle_pedido', 'Pedido')",
                     -1, &movimiento, nullptr);
  const int64_t mesa = estado.thread_index() % kMesas + 1;
  // SQLite's text for the first step that fails, read before a reset clears it.
  const auto paso = [&](int rc, int esperado) { return rc == esperado ? std::string() : sqlite3_errmsg(db); };
  for (auto _ : estado) {
    const std::string clave = "crudo-" + std::to_string(g_clave.fetch_add(1));
    std::string error = paso(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_bind_int64(pedido, 1, mesa);
    sqlite3_bind_text(pedido, 2, clave.c_str(), -1, SQLITE_TRANSIENT);
    if (error.empty()) error = paso(sqlite3_step(pedido), SQLITE_DONE);
    sqlite3_reset(pedido);
    const int64_t id = sqlite3_last_insert_rowid(db);
    for (int p = 1; error.empty() && p <= 3; ++p) {
      sqlite3_bind_int64(linea, 1, id);
      sqlite3_bind_int64(linea, 2, p);
      error = paso(sqlite3_step(linea), SQLITE_DONE);
      sqlite3_reset(linea);
      if (!con_stock || !error.empty()) continue;
      const int64_t id_linea = sqlite3_last_insert_rowid(db);
      sqlite3_bind_int64(stock, 1, -150000);
      sqlite3_bind_int64(stock, 2, p);
      error = paso(sqlite3_step(stock), SQLITE_DONE);
      sqlite3_reset(stock);
      if (!error.empty()) continue;
      sqlite3_bind_int64(movimiento, 1, p);
      sqlite3_bind_int64(movimiento, 2, id_linea);
      error = paso(sqlite3_step(movimiento), SQLITE_DONE);
      sqlite3_reset(movimiento);
    }
    if (error.empty()) error = paso(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    if (!error.empty()) {
      estado.SkipWithError(("la escritura falló: " + error).c_str());
      break;
    }
  }
  sqlite3_finalize(pedido);
  sqlite3_finalize(linea);
  sqlite3_finalize(stock);
  sqlite3_finalize(movimiento);
  (void)nucleo::cerrar_conexion(std::move(s).valor(), true);
  estado.SetItemsProcessed(estado.iterations());
}
BENCHMARK(CommitCrudo)->Arg(0)->Arg(1)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

// What every order pays before its first check: a session opened, one read,
// closed.
void AbrirYCerrar(benchmark::State& estado) {
  const BaseArmada& b = base_de_pedidos();
  caja::mesas::apoyo::medir_sobre(estado, b.ruta, b.lista, b.error, caja::mesas::apoyo::abrir_con_primera_lectura);
  estado.SetItemsProcessed(estado.iterations());
}
BENCHMARK(AbrirYCerrar)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same on a new connection each time.
void AbrirNueva(benchmark::State& estado) {
  const BaseArmada& b = base_de_pedidos();
  caja::mesas::apoyo::medir_sobre(estado, b.ruta, b.lista, b.error,
                                  caja::mesas::apoyo::abrir_nueva_con_primera_lectura);
  estado.SetItemsProcessed(estado.iterations());
}
BENCHMARK(AbrirNueva)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
