// What the real-cost report of a month costs as the menu grows. June 2024
// (today 15 July 2024): 300 ingredients, each counted on 1 June and on 30
// June, 3,000 paid sales of three lines spread over the menu's dishes, and
// the stock each line took (72,000 movements). The argument is the number of
// dishes, each with a recipe of 8 ingredients; the sales and the movements
// are the same in both bases.
//
// "CostoRealDelMes" is the report as the route asks for it (a session of its
// own, losses included): the ingredient rows read the one window between the
// two counts once, whatever the menu; every dish reads its recipe and one
// ingredient row per need. With 200 dishes it must cost at most 5 times what
// it costs with 50. "PlatosDelMes" is the work of the dishes alone, which grows
// with the menu. June's days and month are summarised, as the summary job
// leaves a past month: only the partial first and last days of the window
// are read live.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "caja/contabilidad/costos.h"
#include "caja/precalculo/cobertura.h"
#include "caja/db/contabilidad.h"
#include "nucleo/apoyo_bench.h"
#include "nucleo/conexion.h"
#include "puro/tiempo.h"
#include "puro/tiempo_periodos.h"

namespace {

namespace costos = caja::contabilidad::costos;
namespace pre = caja::precalculo;

const puro::tiempo::FechaHora kHoy{{2024, 7, 15}, 15 * 3600, 0};

std::string historia(int platos) {
  const std::string n = std::to_string(platos);
  return "INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt) VALUES (1, 'Ana', 'admin', x'00', x'00');"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) INSERT INTO ingredientes "
         "(id, nombre, nombre_normalizado, unidad_medida, costo_valor, costo_por_base) SELECT i, 'Ingrediente ' || "
         "i, 'ingrediente ' || i, CASE i % 3 WHEN 0 THEN 'kg' WHEN 1 THEN 'litro' ELSE 'unidad' END, 1000 + i * 37, "
         "1000000 FROM n;"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n + ") INSERT INTO productos "
         "(id, nombre_plato, precio_venta) SELECT i, 'Plato ' || i, 10000 + i * 100 FROM n;"
         "WITH RECURSIVE k(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM k WHERE j < 7) INSERT INTO recetas "
         "(id_producto, id_ingrediente, cantidad_base, por_base, merma_puntos_basicos) SELECT p.id, (p.id * 8 + j) % "
         "300 + 1, 100000 + j * 1000, 1000, 500 FROM productos p CROSS JOIN k ORDER BY p.id, j;"
         "INSERT INTO conteos_sesion (id, estado, id_usuario_conteo) VALUES (1, 'aprobada', 1), (2, 'aprobada', 1);"
         "INSERT INTO conteos_linea (id_sesion, id_ingrediente, fecha_conteo, cantidad_aprobada_base) SELECT 1, id, "
         "'2024-06-01 05:00:00', 900000000 FROM ingredientes;"
         "INSERT INTO conteos_linea (id_sesion, id_ingrediente, fecha_conteo, cantidad_aprobada_base) SELECT 2, id, "
         "'2024-06-30 23:00:00', 300000000 + id * 1000 FROM ingredientes;"
         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999) INSERT INTO ventas "
         "(fecha_venta, total, estado, metodo_pago) SELECT datetime('2024-06-01 12:00:00', '+' || (i / 100) || ' "
         "days', '+' || ((i % 100) * 5) || ' minutes'), 30000, 'pagada', 'efectivo' FROM n;"
         "WITH RECURSIVE k(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM k WHERE j < 2) INSERT INTO detalle_ventas "
         "(id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, costo_total_linea, importe) SELECT "
         "v.id, (v.id * 3 + j) % " + n + " + 1, 1000, 'unidad', 10000, 0, 10000 FROM ventas v CROSS JOIN k;"
         "INSERT INTO movimientos_inventario (id_ingrediente, tipo, cantidad_base, fecha, id_referencia, "
         "tipo_referencia) SELECT r.id_ingrediente, 'venta', -r.cantidad_base, v.fecha_venta, dv.id, "
         "'detalle_ventas' FROM detalle_ventas dv JOIN ventas v ON v.id = dv.id_venta JOIN recetas r ON "
         "r.id_producto = dv.id_producto;";
}

// June's days and the month summarised as the summary job stores them,
// summed in SQL from the live rows between each day's local midnights.
std::string resumir_junio() {
  std::string sql = "CREATE TEMP TABLE limites (dia TEXT PRIMARY KEY, ini TEXT, fin TEXT); INSERT INTO limites VALUES ";
  for (puro::tiempo::Fecha d{2024, 6, 1}; d < puro::tiempo::Fecha{2024, 7, 1};) {
    const puro::tiempo::Fecha siguiente = *puro::tiempo::sumar_dias(d, 1);
    sql += (d.dia == 1 ? "('" : ", ('") + pre::texto_dia(d) + "', '" + *pre::medianoche_utc(d) + "', '" +
           *pre::medianoche_utc(siguiente) + "')";
    d = siguiente;
  }
  return sql +
         ";"
         "INSERT INTO resumen_dia (dia, ini_utc, fin_utc, cobros, total_cent, comision_cent, propina_cent, lineas, "
         "cmv_cent, movimientos) SELECT l.dia, l.ini, l.fin, (SELECT count(*) FROM ventas v WHERE v.fecha_venta >= "
         "l.ini AND v.fecha_venta < l.fin), (SELECT coalesce(sum(total), 0) * 100 FROM ventas v WHERE v.fecha_venta "
         ">= l.ini AND v.fecha_venta < l.fin), 0, 0, (SELECT count(*) FROM detalle_ventas dv JOIN ventas v ON v.id = "
         "dv.id_venta WHERE v.fecha_venta >= l.ini AND v.fecha_venta < l.fin), 0, (SELECT count(*) FROM "
         "movimientos_inventario m WHERE m.fecha >= l.ini AND m.fecha < l.fin) FROM limites l;"
         "INSERT INTO resumen_dia_plato SELECT l.dia, dv.id_producto, dv.vendido_por, 0, count(*), "
         "sum(dv.cantidad_base), sum(dv.importe), sum(dv.costo_total_linea) FROM limites l JOIN ventas v ON "
         "v.fecha_venta >= l.ini AND v.fecha_venta < l.fin JOIN detalle_ventas dv ON dv.id_venta = v.id GROUP BY 1, "
         "2, 3;"
         "INSERT INTO resumen_dia_mov SELECT l.dia, m.id_ingrediente, m.tipo, count(*), sum(m.cantidad_base) FROM "
         "limites l JOIN movimientos_inventario m ON m.fecha >= l.ini AND m.fecha < l.fin WHERE m.tipo IN ('venta', "
         "'devolucion', 'compra') GROUP BY 1, 2, 3;"
         "INSERT INTO resumen_mes (mes, ini_utc, fin_utc, dias, cobros, total_cent, comision_cent, propina_cent, "
         "lineas, cmv_cent, movimientos) SELECT substr(dia, 1, 7), min(ini_utc), max(fin_utc), count(*), "
         "sum(cobros), sum(total_cent), sum(comision_cent), sum(propina_cent), sum(lineas), sum(cmv_cent), "
         "sum(movimientos) FROM resumen_dia GROUP BY 1;"
         "INSERT INTO resumen_mes_plato SELECT substr(dia, 1, 7), id_producto, vendido_por, id_turno, sum(lineas), "
         "sum(base), sum(ing), sum(cos_cent) FROM resumen_dia_plato GROUP BY 1, 2, 3, 4;"
         "INSERT INTO resumen_mes_mov SELECT substr(dia, 1, 7), id_ingrediente, tipo, sum(n), sum(base) FROM "
         "resumen_dia_mov GROUP BY 1, 2, 3;"
         "PRAGMA wal_checkpoint(TRUNCATE);";
}

const nucleo::apoyo::BaseArmada& base(int platos) {
  static std::map<int, std::unique_ptr<nucleo::apoyo::BaseArmada>> bases;
  auto& b = bases[platos];
  if (!b) b = std::make_unique<nucleo::apoyo::BaseArmada>(historia(platos) + resumir_junio());
  return *b;
}

puro::tiempo::RangoUtc junio() {
  return puro::tiempo::rango_utc_de_fechas({2024, 6, 1}, {2024, 6, 30}).valor_o(puro::tiempo::RangoUtc{});
}

void sin_corte() {
  costos::usar_lector_de_corte(
      [](const std::filesystem::path&) -> puro::Resultado<std::optional<puro::tiempo::Fecha>, std::string> {
        return std::optional<puro::tiempo::Fecha>();
      });
}

void CostoRealDelMes(benchmark::State& estado) {
  const puro::tiempo::HoraFijaDelHilo hora(kHoy);
  sin_corte();
  const auto& b = base(static_cast<int>(estado.range(0)));
  if (!b.lista) {
    estado.SkipWithError(b.error.c_str());
    return;
  }
  const auto periodo = junio();
  for (auto _ : estado) {
    auto r = caja::db::costo_real(b.ruta, periodo);
    if (!r) {
      estado.SkipWithError(r.error().mensaje.c_str());
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(CostoRealDelMes)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void PlatosDelMes(benchmark::State& estado) {
  const puro::tiempo::HoraFijaDelHilo hora(kHoy);
  const auto& b = base(static_cast<int>(estado.range(0)));
  if (!b.lista) {
    estado.SkipWithError(b.error.c_str());
    return;
  }
  costos::RazonesDeUso razones;
  for (int64_t id = 1; id <= 300; ++id) razones[id] = 1.1;
  const auto periodo = junio();
  for (auto _ : estado) {
    auto s = nucleo::abrir_conexion(b.ruta);
    if (!s) {
      estado.SkipWithError("sin conexión");
      break;
    }
    auto r = costos::costo_real_por_plato(*s, periodo.desde, periodo.hasta, razones, false);
    if (!r) {
      estado.SkipWithError(r.error().mensaje.c_str());
      break;
    }
    benchmark::DoNotOptimize(r);
    (void)nucleo::cerrar_conexion(std::move(*s), true);
  }
}
BENCHMARK(PlatosDelMes)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
