// What the analysis screen pays for a month of sales by day and dish, over
// a database that holds that month alone and one that holds the whole
// year: 100 paid sales a day with three lines each over 60 dishes. The
// planner serves "v.estado = 'pagada'" from idx_ventas_estado, so the range
// does not narrow the scan of the stored sales: the year's figure grows
// with the sales stored, the rows and labels written stay those of the one
// month.
#include <benchmark/benchmark.h>

#include <string>

#include "nucleo/apoyo_bench.h"
#include "nucleo/cubo_consulta/cubo.h"

namespace {

using nucleo::cubo_consulta::ConsultaCubo;
using nucleo::cubo_consulta::RangoCubo;

constexpr int kVentasPorDia = 100;

// The days up to 2024-12-31, 31 (December) or 366 (the leap year 2024).
std::string lote(int dias) {
  const std::string ventas = std::to_string(dias * kVentasPorDia);
  return "PRAGMA foreign_keys = OFF; BEGIN;"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
         "INSERT INTO productos (id, nombre_plato, precio_venta) SELECT i, 'Plato ' || i, 1000 * i FROM n;"
         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + ventas + " - 1) "
         "INSERT INTO ventas (id, fecha_venta, fecha_local, total, estado, id_canal) "
         "SELECT i + 1, f, f, 30000, 'pagada', 1 FROM (SELECT i, strftime('%Y-%m-%d %H:%M:%S', '2024-12-31 10:00:00', "
         "printf('-%d days', i / " + std::to_string(kVentasPorDia) + "), printf('+%d minutes', i % " +
         std::to_string(kVentasPorDia) + " * 6)) AS f FROM n);"
         "INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, "
         "costo_total_linea, importe) SELECT v.id, 1 + (v.id * 7 + k.k * 13) % 60, 1000, 'unidad', 10000, 400000, 10000 "
         "FROM ventas v, (SELECT 0 AS k UNION ALL SELECT 1 UNION ALL SELECT 2) k;"
         "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);";
}

void ConsultarCubo(benchmark::State& estado, int dias) {
  nucleo::apoyo::BaseArmada b(lote(dias));
  if (!b.lista) {
    estado.SkipWithError(b.error.c_str());
    return;
  }
  ConsultaCubo c;
  c.medidas = {"importe", "ticket_promedio"};
  c.dimensiones = "dia,plato";
  c.rango = RangoCubo{{2024, 12, 1}, {2024, 12, 31}};
  for (auto _ : estado) {
    auto r = nucleo::cubo_consulta::consultar_cubo(b.ruta, c);
    // 31 days of 60 dishes each.
    if (!r || r->find("\"2024-12-01\"") == std::string::npos) {
      estado.SkipWithError("el cubo no respondió");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK_CAPTURE(ConsultarCubo, un_mes_guardado, 31)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ConsultarCubo, doce_meses_guardados, 366)->Unit(benchmark::kMillisecond);

}  // namespace
