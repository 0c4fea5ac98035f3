// What the summaries save a report, and what their triggers cost a sale.
// Three years of history (1 July 2021 to 30 June 2024, 200 paid sales a day
// with three lines each: 219,200 sales, 657,600 lines), every day and month
// summarised, today 15 July 2024.
//
// "Totales" reads the three years' sales totals on a fresh session, as the
// income statement does: from the 36 month rows ("resumidos"), and on a copy
// with one summary trigger dropped, where everything is read live
// ("en_vivo"). The first must cost at most 1/20 of the second.
//
// "VentaDeHoy" writes today's sale with five lines under the write lock:
// every insert fires a summary trigger whose WHEN probes the range indexes
// and deletes nothing. With the three years summarised ("con_resumenes") it
// must cost at most 1.2 times the same write with empty summary tables
// ("sin_resumenes"). Argument 0 rolls the write back (the statements and
// their triggers alone), 1 commits it (with the fsync a real sale pays).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "caja/precalculo/apoyo_bench.h"
#include "caja/precalculo/cobertura.h"
#include "caja/precalculo/triggers.h"
#include "caja/precalculo/ventas.h"
#include "nucleo/apoyo_bench.h"
#include "nucleo/conexion.h"
#include "puro/tiempo.h"

namespace {

namespace pre = caja::precalculo;
using pre::apoyo::kHistoria;
using pre::apoyo::kHoy;
using pre::apoyo::lote;
using puro::tiempo::Fecha;

// The summaries as the job would store them, summed in SQL from the live
// rows between each day's local midnights.
const std::string kResumir =
    "INSERT INTO resumen_dia (dia, ini_utc, fin_utc, cobros, total_cent, comision_cent, propina_cent, lineas, "
    "cmv_cent, movimientos) SELECT l.dia, l.ini, l.fin, count(v.id), coalesce(sum(v.total), 0) * 100, "
    "coalesce(sum(v.comision_aplicada), 0), coalesce(sum(v.propina), 0) * 100, coalesce((SELECT count(*) FROM "
    "detalle_ventas dv JOIN ventas w ON w.id = dv.id_venta WHERE w.estado = 'pagada' AND w.fecha_venta >= l.ini "
    "AND w.fecha_venta < l.fin), 0), coalesce((SELECT sum(dv.costo_total_linea) FROM detalle_ventas dv JOIN ventas "
    "w ON w.id = dv.id_venta WHERE w.estado = 'pagada' AND w.fecha_venta >= l.ini AND w.fecha_venta < l.fin), 0), "
    "0 FROM limites l LEFT JOIN ventas v ON v.estado = 'pagada' AND v.fecha_venta >= l.ini AND v.fecha_venta < "
    "l.fin GROUP BY l.dia;"
    "INSERT INTO resumen_dia_plato SELECT l.dia, dv.id_producto, dv.vendido_por, coalesce(v.id_turno_caja, 0), "
    "count(*), sum(dv.cantidad_base), sum(dv.importe), sum(dv.costo_total_linea) FROM limites l JOIN ventas v ON "
    "v.estado = 'pagada' AND v.fecha_venta >= l.ini AND v.fecha_venta < l.fin JOIN detalle_ventas dv ON "
    "dv.id_venta = v.id GROUP BY 1, 2, 3, 4;"
    "INSERT INTO resumen_dia_turno SELECT l.dia, coalesce(v.id_turno_caja, 0), count(*), sum(v.total) * 100 FROM "
    "limites l JOIN ventas v ON v.estado = 'pagada' AND v.fecha_venta >= l.ini AND v.fecha_venta < l.fin GROUP BY "
    "1, 2;"
    "INSERT INTO resumen_mes (mes, ini_utc, fin_utc, dias, cobros, total_cent, comision_cent, propina_cent, lineas, "
    "cmv_cent, movimientos) SELECT substr(dia, 1, 7), min(ini_utc), max(fin_utc), count(*), sum(cobros), "
    "sum(total_cent), sum(comision_cent), sum(propina_cent), sum(lineas), sum(cmv_cent), sum(movimientos) FROM "
    "resumen_dia GROUP BY 1;"
    "INSERT INTO resumen_mes_plato SELECT substr(dia, 1, 7), id_producto, vendido_por, id_turno, sum(lineas), "
    "sum(base), sum(ing), sum(cos_cent) FROM resumen_dia_plato GROUP BY 1, 2, 3, 4;"
    "INSERT INTO resumen_mes_turno SELECT substr(dia, 1, 7), id_turno, sum(cobros), sum(total_cent) FROM "
    "resumen_dia_turno GROUP BY 1, 2;"
    "PRAGMA wal_checkpoint(TRUNCATE);";

// The day-bounds table of the history, from the calendar.
std::string limites() {
  std::string sql = "CREATE TEMP TABLE limites (dia TEXT PRIMARY KEY, ini TEXT, fin TEXT); INSERT INTO limites VALUES ";
  for (Fecha d{2021, 7, 1}; d < Fecha{2024, 7, 1};) {
    const Fecha siguiente = *puro::tiempo::sumar_dias(d, 1);
    sql += (d == Fecha{2021, 7, 1} ? "('" : ", ('") + pre::texto_dia(d) + "', '" + *pre::medianoche_utc(d) + "', '" +
           *pre::medianoche_utc(siguiente) + "')";
    d = siguiente;
  }
  return sql + ";";
}

// The summarised history, and two copies of it: one without a summary
// trigger, one with every summary deleted.
struct Bases {
  nucleo::apoyo::BaseArmada resumida{kHistoria};
  std::filesystem::path en_vivo = resumida.dir / "en_vivo.db";
  std::filesystem::path sin_resumenes = resumida.dir / "sin_resumenes.db";
  std::string error;

  Bases() {
    if (!resumida.lista) {
      error = resumida.error;
      return;
    }
    if (!lote(resumida.ruta, limites() + kResumir)) {
      error = "no se resumió la historia";
      return;
    }
    std::filesystem::copy_file(resumida.ruta, en_vivo);
    std::filesystem::copy_file(resumida.ruta, sin_resumenes);
    if (!lote(en_vivo, "DROP TRIGGER trg_resumen_ventas_del") || !pre::borrar_resumenes(sin_resumenes))
      error = "no se armaron las copias";
  }
};

const Bases& bases() {
  static const Bases b;
  return b;
}

const std::string kDesde = "2021-07-01 04:00:00", kHasta = "2024-07-01 04:00:00";

void Totales(benchmark::State& estado, bool resumidos) {
  puro::tiempo::HoraFijaDelHilo hora(kHoy);
  const Bases& b = bases();
  if (!b.error.empty()) return estado.SkipWithError(b.error.c_str());
  const auto& ruta = resumidos ? b.resumida.ruta : b.en_vivo;
  for (auto _ : estado) {
    auto s = nucleo::abrir_conexion(ruta);
    if (!s) return estado.SkipWithError("no abrió");
    auto t = pre::totales_de_ventas(*s, kDesde, kHasta);
    if (!t || t->cobros != 219200) return estado.SkipWithError("totales equivocados");
    benchmark::DoNotOptimize(t);
    (void)nucleo::cerrar_conexion(std::move(s).valor(), true);
  }
}
BENCHMARK_CAPTURE(Totales, resumidos, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Totales, en_vivo, false)->Unit(benchmark::kMillisecond);

// Both readings of the three years agree to the last hundredth.
void TotalesIguales(benchmark::State& estado) {
  puro::tiempo::HoraFijaDelHilo hora(kHoy);
  const Bases& b = bases();
  if (!b.error.empty()) return estado.SkipWithError(b.error.c_str());
  for (auto _ : estado) {
    auto r = nucleo::abrir_conexion(b.resumida.ruta);
    auto v = nucleo::abrir_conexion(b.en_vivo);
    if (!r || !v) return estado.SkipWithError("no abrió");
    auto tr = pre::totales_de_ventas(*r, kDesde, kHasta);
    auto tv = pre::totales_de_ventas(*v, kDesde, kHasta);
    if (!tr || !tv || !(*tr == *tv)) return estado.SkipWithError("los resúmenes no dan lo mismo que lo vivo");
    (void)nucleo::cerrar_conexion(std::move(r).valor(), true);
    (void)nucleo::cerrar_conexion(std::move(v).valor(), true);
  }
}
BENCHMARK(TotalesIguales)->Iterations(1)->Unit(benchmark::kMillisecond);

void VentaDeHoy(benchmark::State& estado, bool con_resumenes) {
  puro::tiempo::HoraFijaDelHilo hora(kHoy);
  const Bases& b = bases();
  if (!b.error.empty()) return estado.SkipWithError(b.error.c_str());
  auto s = nucleo::abrir_conexion(con_resumenes ? b.resumida.ruta : b.sin_resumenes);
  if (!s) return estado.SkipWithError("no abrió");
  sqlite3* db = s->conexion.db();
  sqlite3_stmt* venta = nullptr;
  sqlite3_stmt* linea = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO ventas (fecha_venta, total, estado, id_turno_caja, metodo_pago) VALUES "
                     "('2024-07-15 14:00:00', 143000, 'pagada', 1097, 'efectivo')",
                     -1, &venta, nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, "
                     "precio_cobrado, costo_total_linea, importe) VALUES (?, ?, 1000, 'unidad', 28600, 1144000, "
                     "28600)",
                     -1, &linea, nullptr);
  const char* fin = estado.range(0) ? "COMMIT" : "ROLLBACK";
  for (auto _ : estado) {
    bool bien = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK &&
                sqlite3_step(venta) == SQLITE_DONE;
    const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
    for (int i = 0; bien && i < 5; ++i) {
      sqlite3_bind_int64(linea, 1, id);
      sqlite3_bind_int64(linea, 2, 1 + i % 3);
      bien = sqlite3_step(linea) == SQLITE_DONE;
      sqlite3_reset(linea);
    }
    sqlite3_reset(venta);
    bien = sqlite3_exec(db, fin, nullptr, nullptr, nullptr) == SQLITE_OK && bien;
    if (!bien) {
      estado.SkipWithError(sqlite3_errmsg(db));
      break;
    }
  }
  sqlite3_finalize(venta);
  sqlite3_finalize(linea);
  // Today's sales touched no summary.
  const bool intactos =
      !con_resumenes ||
      pre::cobertura_del_periodo(*s, kDesde, kHasta, true).valor_o(pre::CoberturaPeriodo{}).meses.size() == 36;
  (void)nucleo::cerrar_conexion(std::move(s).valor(), true);
  if (!intactos) estado.SkipWithError("una venta de hoy borró resúmenes");
}
BENCHMARK_CAPTURE(VentaDeHoy, con_resumenes, true)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(VentaDeHoy, sin_resumenes, false)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
