// What the hour slots cost the two metrics that convert every row's time
// stamp to Paraguay time in the program (the hour is not a SQL expression).
//
// "PedidosPorFranja" reads 200,000 orders of May and June 2024 (Paraguay's
// winter, UTC-4); "SelectPedidos" runs the bare SELECT of the same rows on
// a session of its own, as the metric does. The metric must cost at most
// 3 times the bare SELECT.
//
// "Apuros" does the same over rush requests, one per order line, grouped
// by dish and hour slot (arguments: rows, dishes): 20,000 and 200,000 rows
// of 208 dishes (3,919 and 4,992 groups), and 20,000 rows of 21 dishes
// (504 groups). Ten times the rows may cost at most 12 times the time, with
// about as many groups and with ten times as many: a search of the groups
// built so far for every row would cost a hundred times in the second case.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "caja/informes/conteos.h"
#include "caja/informes/valores.h"
#include "nucleo/apoyo_bench.h"
#include "puro/tiempo.h"

namespace {

namespace inf = caja::informes;
using puro::tiempo::Fecha;

const puro::tiempo::FechaHora kHoy{{2024, 7, 15}, 15 * 3600, 0};
const inf::PeriodoConsulta kPeriodo{{}, Fecha{2024, 4, 1}, Fecha{2024, 7, 10}};

// `filas` orders from 1 May 2024, one every 26 seconds (200,000 of them reach
// 30 June), each with one line of one of `platos` dishes and its rush
// request.
std::string historia(int filas, int platos) {
  const std::string n = std::to_string(filas), p = std::to_string(platos);
  return "INSERT INTO sesiones_mesa (id, mesa) VALUES (1, '1');"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + p +
         ") INSERT INTO productos (nombre_plato, precio_venta) SELECT 'Plato ' || i, 1000 FROM n;"
         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + n +
         " - 1) INSERT INTO pedidos (id_sesion, fecha_pedido) SELECT 1, datetime('2024-05-01 00:00:00', '+' || "
         "(i * 26) || ' seconds') FROM n;"
         "INSERT INTO detalle_pedido (id_pedido, id_producto, cantidad_base, vendido_por, precio_cobrado) SELECT id, "
         "1 + id % " + p + ", 1000, 'unidad', 1000 FROM pedidos;"
         "INSERT INTO apuros (id_detalle, fecha_creacion) SELECT dp.id, pe.fecha_pedido FROM detalle_pedido dp JOIN "
         "pedidos pe ON pe.id = dp.id_pedido;"
         "PRAGMA wal_checkpoint(TRUNCATE);";
}

const nucleo::apoyo::BaseArmada& base(const benchmark::State& estado) {
  static std::map<std::pair<int64_t, int64_t>, std::unique_ptr<nucleo::apoyo::BaseArmada>> bases;
  auto& b = bases[{estado.range(0), estado.range(1)}];
  if (!b)
    b = std::make_unique<nucleo::apoyo::BaseArmada>(
        historia(static_cast<int>(estado.range(0)), static_cast<int>(estado.range(1))));
  return *b;
}

// The metrics' own statements.
const std::string kSqlPedidos = "SELECT fecha_pedido FROM pedidos WHERE fecha_pedido >= ? AND fecha_pedido < ?";
const std::string kSqlApuros =
    "SELECT p.id AS id_producto, p.nombre_plato AS plato, a.fecha_creacion FROM apuros a JOIN detalle_pedido dp ON "
    "dp.id = a.id_detalle JOIN productos p ON p.id = dp.id_producto WHERE a.fecha_creacion >= ? AND "
    "a.fecha_creacion < ?";

size_t filas_de(const inf::ResultadoMetrica& r) { return inf::valor_de_clave(*r.si_dict(), "filas").si_lista()->size(); }

void Metrica(benchmark::State& estado, inf::FuncionMetrica metrica) {
  puro::tiempo::HoraFijaDelHilo hora(kHoy);
  const auto& b = base(estado);
  if (!b.lista) return estado.SkipWithError(b.error.c_str());
  size_t grupos = 0;
  for (auto _ : estado) {
    auto r = metrica(b.ruta, kPeriodo);
    if (!r) return estado.SkipWithError(r.error().mensaje.c_str());
    grupos = filas_de(*r);
    benchmark::DoNotOptimize(r);
  }
  estado.counters["grupos"] = static_cast<double>(grupos);
}

void Select(benchmark::State& estado, const std::string* sql) {
  puro::tiempo::HoraFijaDelHilo hora(kHoy);
  const auto& b = base(estado);
  if (!b.lista) return estado.SkipWithError(b.error.c_str());
  const auto rango = *inf::periodo_de_metrica(kPeriodo, 30);
  for (auto _ : estado) {
    auto r = inf::filas_del_periodo(b.ruta, rango, *sql);
    if (!r || r->size() != static_cast<size_t>(estado.range(0))) return estado.SkipWithError("filas equivocadas");
    benchmark::DoNotOptimize(r);
  }
}

BENCHMARK_CAPTURE(Metrica, PedidosPorFranja, inf::pedidos_por_franja)
    ->Args({200000, 208})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Select, SelectPedidos, &kSqlPedidos)->Args({200000, 208})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Metrica, Apuros, inf::apuros_por_plato_y_franja)
    ->Args({20000, 208})
    ->Args({200000, 208})
    ->Args({20000, 21})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Select, SelectApuros, &kSqlApuros)
    ->Args({20000, 208})
    ->Args({200000, 208})
    ->Unit(benchmark::kMillisecond);

}  // namespace
