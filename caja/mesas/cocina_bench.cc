// What a station's poll costs: the kitchen board and the ready dishes on 40
// open sessions with 300 live lines, among 5,000 finished lines (their
// dishes delivered but for 60) and 500 old cancelled lines already seen,
// beside what they are made of, measured in the same run: one session
// opened with its first read, and each raw statement on an open
// connection, and the same statement in a session opened for it. Each
// operation should cost at most one open plus twice its raw statement. The
// query plans are printed first.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "caja/db/cocina.h"
#include "caja/mesas/apoyo_bench.h"
#include "caja/mesas/cocina.h"
#include "nucleo/conexion.h"

namespace {

const std::string kLote =
    "INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt) VALUES (1, 'Ana', 'mozo', x'00', x'00');"
    "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Sopa', 9000);"
    "INSERT INTO productos (id, nombre_plato, precio_venta, vendido_por) VALUES (2, 'Queso', 9000, 'kg');"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 540) INSERT INTO sesiones_mesa "
    "(mesa, "
    "estado, fecha_apertura, id_usuario) SELECT CAST(i % 60 + 1 AS TEXT), CASE WHEN i <= 500 THEN 'cerrada' ELSE "
    "'abierta' END, datetime('now', '-' || (541 - i) || ' minutes'), CASE WHEN i % 3 = 0 THEN 1 END FROM n;"
    "INSERT INTO pedidos (id_sesion) SELECT id FROM sesiones_mesa;"
    "INSERT INTO comensales (id_sesion, etiqueta) SELECT id, 'Comensal ' || id FROM sesiones_mesa;"
    // 5,000 finished lines over every session, each with its dish.
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) INSERT INTO detalle_pedido "
    "(id_pedido, id_producto, cantidad_base, vendido_por, precio_cobrado, estado_linea, id_comensal) SELECT i % "
    "540 "
    "+ 1, 1, 1000, 'unidad', 9000, 'terminado', i % 540 + 1 FROM n;"
    "INSERT INTO platos_listos (id_detalle, estado) SELECT id, CASE WHEN id % 83 = 0 AND id_pedido > 500 THEN "
    "'pendiente' ELSE 'entregado' END FROM detalle_pedido;"
    // 500 old cancelled lines the kitchen already saw.
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) INSERT INTO detalle_pedido "
    "(id_pedido, id_producto, cantidad_base, vendido_por, precio_cobrado, estado_linea, estado_previo_cancelacion, "
    "cancelacion_vista_en) SELECT i, 1, 1000, 'unidad', 9000, 'cancelado', 'pendiente', datetime('now') FROM n;"
    // 300 live lines over the 40 open sessions, some in kilos, some hurried, some with notices.
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) INSERT INTO detalle_pedido "
    "(id_pedido, id_producto, cantidad_base, vendido_por, precio_cobrado, estado_linea, id_comensal) SELECT 501 + "
    "i "
    "% 40, 1 + i % 2, CASE WHEN i % 2 = 0 THEN 1000 ELSE 1500000 END, CASE WHEN i % 2 = 0 THEN 'unidad' ELSE 'kg' "
    "END, 9000, CASE WHEN i % 3 = 0 THEN 'en_preparacion' ELSE 'pendiente' END, 501 + i % 40 FROM n;"
    "INSERT INTO apuros (id_detalle) SELECT id FROM detalle_pedido WHERE estado_linea = 'pendiente' AND id % 7 = 0;"
    "INSERT INTO no_entregados_item (id_detalle, cantidad_base) SELECT id, 1000 FROM detalle_pedido WHERE "
    "estado_linea = 'en_preparacion' AND vendido_por = 'unidad' AND id % 5 = 0;";

// The plans of the two readings, on the built database.
void imprimir_plan(const std::filesystem::path& ruta, const char* nombre, const std::string& sql) {
  auto s = nucleo::abrir_conexion(ruta);
  if (!s) return;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(s->conexion.db(), ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &st, nullptr);
  std::fprintf(stderr, "plan de %s:\n", nombre);
  while (sqlite3_step(st) == SQLITE_ROW)
    std::fprintf(stderr, "  %s\n", reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
  sqlite3_finalize(st);
}

using caja::mesas::apoyo::minimo;

const caja::mesas::apoyo::BaseArmada& base_compartida() {
  static const caja::mesas::apoyo::BaseArmada b(kLote);
  static const bool planes = [] {
    if (b.lista) {
      imprimir_plan(b.ruta, "lineas_para_cocina", caja::db::sql_lineas_para_cocina());
      imprimir_plan(b.ruta, "platos_listos_pendientes", caja::db::sql_platos_listos_pendientes());
    }
    return true;
  }();
  (void)planes;
  return b;
}

template <class F>
void medir(benchmark::State& estado, F&& f) {
  const auto& b = base_compartida();
  caja::mesas::apoyo::medir_sobre(estado, b.ruta, b.lista, b.error, std::forward<F>(f));
}

void ComandasDeCocina(benchmark::State& e) {
  medir(e, [](const auto& r) {
    auto t = caja::mesas::cocina::comandas_de_cocina(r, 1);
    benchmark::DoNotOptimize(t);
    return t.ok() && t->si_lista()->size() == 40;
  });
}
BENCHMARK(ComandasDeCocina)->ComputeStatistics("min", minimo);

// The rows alone, as the board reads them (one open, the statement, the rows made FilaPy).
void LineasParaCocina(benchmark::State& e) {
  medir(e, [](const auto& r) {
    auto t = caja::db::lineas_para_cocina(r);
    benchmark::DoNotOptimize(t);
    return t.ok() && t->size() == 300;
  });
}
BENCHMARK(LineasParaCocina)->ComputeStatistics("min", minimo);

void PlatosListosParaEntregar(benchmark::State& e) {
  medir(e, [](const auto& r) {
    auto t = caja::mesas::cocina::platos_listos_para_entregar(r, 1);
    benchmark::DoNotOptimize(t);
    return t.ok() && !t->si_lista()->empty();
  });
}
BENCHMARK(PlatosListosParaEntregar)->ComputeStatistics("min", minimo);

// A session of the cash desk's kind opened on this database, one read, closed.
void AbrirBaseDeCocina(benchmark::State& e) { medir(e, caja::mesas::apoyo::abrir_con_primera_lectura); }
BENCHMARK(AbrirBaseDeCocina)->ComputeStatistics("min", minimo);

void ConsultaCruda(benchmark::State& estado, std::string sql) {
  const auto& b = base_compartida();
  caja::mesas::apoyo::consulta_cruda(estado, b.ruta, b.lista, sql, nullptr, true);
}
// The raw statement in a session of its own, opened and closed around it.
void AbrirYConsultaCruda(benchmark::State& e, std::string sql) {
  medir(e, [&sql](const auto& r) {
    auto s = nucleo::abrir_conexion(r);
    if (!s) return false;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(s->conexion.db(), sql.c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
    }
    sqlite3_finalize(st);
    return nucleo::cerrar_conexion(std::move(s).valor(), true).ok();
  });
}
BENCHMARK_CAPTURE(AbrirYConsultaCruda, lineas_para_cocina, caja::db::sql_lineas_para_cocina())
    ->ComputeStatistics("min", minimo);
BENCHMARK_CAPTURE(AbrirYConsultaCruda, platos_listos_pendientes, caja::db::sql_platos_listos_pendientes())
    ->ComputeStatistics("min", minimo);

BENCHMARK_CAPTURE(ConsultaCruda, lineas_para_cocina, caja::db::sql_lineas_para_cocina())
    ->ComputeStatistics("min", minimo);
BENCHMARK_CAPTURE(ConsultaCruda, platos_listos_pendientes, caja::db::sql_platos_listos_pendientes())
    ->ComputeStatistics("min", minimo);

}  // namespace
