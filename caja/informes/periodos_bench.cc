// What a year costs the metrics that read the summaries: a covered day must
// cost its summary rows, never its sales.
//
// A year of history (5 July 2023 to 3 July 2024, today; 500 paid sales a day
// with two lines each, in two cash shifts a day, of 24 dishes on four
// stations and none), every day before the current month summarised by the
// summary build, so only the last 3 days are read live. "VentasEstacion",
// "GananciaTurno" and "VentasSemanal" run over the 365 days (argument 365)
// and over the 3 live days alone (argument 3): the first may cost at most
// 3 times the second.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "caja/informes/estaciones.h"
#include "caja/informes/semanas.h"
#include "caja/informes/turnos.h"
#include "caja/informes/valores.h"
#include "caja/precalculo/trabajo.h"
#include "nucleo/apoyo_bench.h"
#include "puro/tiempo.h"

namespace {

namespace inf = caja::informes;
using puro::tiempo::Fecha;

const puro::tiempo::FechaHora kHoy{{2024, 7, 3}, 15 * 3600, 0};
constexpr int kDias = 365, kVentasPorDia = 500;

// Sales from 14:00 UTC (10:00 or 11:00 in Asunción) one every 86 seconds;
// the shift of a sale is its day's first or second half.
const std::string kHistoria =
    "INSERT INTO estaciones (id, nombre_interno) VALUES (2, 'Bar'), (3, 'Parrilla'), (4, 'Postres');"
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 23) INSERT INTO productos "
    "(nombre_plato, precio_venta, id_estacion, vendido_por) SELECT 'Plato ' || i, 1000 * (i + 1), CASE WHEN i % 5 "
    "= 0 THEN NULL ELSE 1 + i % 4 END, CASE WHEN i % 6 = 0 THEN 'kg' ELSE 'unidad' END FROM n;"
    "INSERT INTO cuentas_financieras (id, nombre, tipo) VALUES (1, 'Caja', 'efectivo');"
    "INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt) VALUES (1, 'Ana', 'cajero', x'00', x'00');"
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(2 * kDias - 1) +
    ") INSERT INTO turnos_caja (id, id_cuenta, fecha_apertura, fecha_cierre, monto_apertura, estado, id_usuario, "
    "monto_cierre_sistema, monto_cierre_real) SELECT i + 1, 1, datetime('2023-07-05 13:00:00', '+' || (i / 2) || "
    "' days', '+' || ((i % 2) * 6) || ' hours'), datetime('2023-07-05 19:00:00', '+' || (i / 2) || ' days', '+' || "
    "((i % 2) * 8) || ' hours'), 0, 'cerrado', 1, 1000, 1000 FROM n;"
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
    std::to_string(kDias * kVentasPorDia - 1) +
    ") INSERT INTO ventas (fecha_venta, total, estado, id_turno_caja, metodo_pago) SELECT datetime('2023-07-05 "
    "14:00:00', '+' || (i / " + std::to_string(kVentasPorDia) + ") || ' days', '+' || ((i % " +
    std::to_string(kVentasPorDia) + ") * 86) || ' seconds'), 0, 'pagada', 1 + 2 * (i / " +
    std::to_string(kVentasPorDia) + ") + (i % " + std::to_string(kVentasPorDia) + ") * 2 / " +
    std::to_string(kVentasPorDia) + ", 'efectivo' FROM n;"
    "INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, "
    "costo_total_linea, importe) SELECT v.id, p.id, CASE p.vendido_por WHEN 'kg' THEN 500 ELSE 1000 END, "
    "p.vendido_por, p.precio_venta, p.precio_venta * 37 + 1, p.precio_venta FROM ventas v JOIN productos p ON p.id "
    "IN (1 + v.id % 24, 1 + (v.id * 7 + 3) % 24);"
    "UPDATE ventas SET total = (SELECT sum(importe) FROM detalle_ventas WHERE id_venta = ventas.id);"
    "PRAGMA wal_checkpoint(TRUNCATE);";

struct Historia {
  nucleo::apoyo::BaseArmada base{kHistoria};
  std::string error;
  Historia() {
    puro::tiempo::HoraFijaDelHilo hora(kHoy);
    if (!base.lista) error = base.error;
    else if (auto r = caja::precalculo::completar_resumen(base.ruta, kHoy.fecha); !r) error = r.error().mensaje;
  }
};

const Historia& historia() {
  static const auto h = std::make_unique<Historia>();
  return *h;
}

void Metrica(benchmark::State& estado, inf::FuncionMetrica metrica) {
  const Historia& h = historia();
  if (!h.error.empty()) return estado.SkipWithError(h.error.c_str());
  puro::tiempo::HoraFijaDelHilo hora(kHoy);
  const inf::PeriodoConsulta periodo{estado.range(0), {}, {}};
  size_t filas = 0;
  for (auto _ : estado) {
    auto r = metrica(h.base.ruta, periodo);
    if (!r) return estado.SkipWithError(r.error().mensaje.c_str());
    filas = inf::valor_de_clave(*r->si_dict(), "filas").si_lista()->size();
    benchmark::DoNotOptimize(r);
  }
  estado.counters["filas"] = static_cast<double>(filas);
}

BENCHMARK_CAPTURE(Metrica, VentasEstacion, inf::ventas_por_estacion)->Arg(365)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Metrica, GananciaTurno, inf::ganancia_por_turno)->Arg(365)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Metrica, VentasSemanal, inf::ventas_semanal)->Arg(365)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
