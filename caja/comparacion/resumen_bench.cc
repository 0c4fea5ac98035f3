// What the summary comparison costs as its history grows. A year of sales
// (1 July 2023 to 30 June 2024: 60 paid sales a day of two lines over 20
// dishes, each with a recipe of two of 10 ingredients, and a purchase of
// every ingredient each week), every day and month summarised by the
// summary job, today 15 July 2024.
//
// "Resumen" is the summary of the week of 24 to 30 June against the week
// before, as the route asks for it: with ruido_ventanas 8 it measures 10
// periods, with 52 it measures 54, each on a session of its own, and reads
// the per-dish data, the purchase-price estimate and the ingredient names
// once. 52 windows must cost at most 7 times 8: nothing but the windows
// may grow with them, and each row only looks its key up in each window.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "caja/comparacion/resumen.h"
#include "caja/contabilidad/costos.h"
#include "caja/precalculo/apoyo_bench.h"
#include "caja/precalculo/trabajo.h"
#include "caja/py/sentencias.h"
#include "nucleo/apoyo_bench.h"
#include "puro/tiempo.h"

namespace {

namespace cmp = caja::comparacion;
using caja::precalculo::apoyo::kHoy;
using caja::precalculo::apoyo::lote;
using puro::tiempo::Fecha;

const std::string kAnio =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) INSERT INTO ingredientes (id, "
    "nombre, nombre_normalizado, unidad_medida, costo_valor, costo_por_base) SELECT i, 'Ingrediente ' || i, "
    "'ingrediente ' || i, 'kg', 1000000 + i * 1000, 1000000 FROM n;"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) INSERT INTO productos (id, "
    "nombre_plato, precio_venta) SELECT i, 'Plato ' || i, 10000 + i * 500 FROM n;"
    "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) SELECT id, id % 10 + 1, 200000, "
    "1000 FROM productos;"
    "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) SELECT id, (id + 3) % 10 + 1, "
    "100000, 1000 FROM productos;"
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 366 * 60 - 1) INSERT INTO ventas "
    "(fecha_venta, total, estado, metodo_pago) SELECT datetime('2023-07-01 12:00:00', '+' || (i / 60) || ' days', "
    "'+' || ((i % 60) * 10) || ' minutes'), 20000 + (i % 7) * 100, 'pagada', 'efectivo' FROM n;"
    "WITH RECURSIVE k(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM k WHERE j < 1) INSERT INTO detalle_ventas "
    "(id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, costo_total_linea, importe) SELECT v.id, "
    "(v.id * 7 + j) % 20 + 1, 1000, 'unidad', 10000 + (v.id % 7) * 100, 400000, 10000 + (v.id % 7) * 100 FROM "
    "ventas v CROSS JOIN k;"
    "WITH RECURSIVE w(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM w WHERE k < 52) INSERT INTO compras (id, "
    "fecha_compra, total) SELECT k + 1, datetime('2023-07-01 13:00:00', '+' || (k * 7) || ' days'), 0 FROM w;"
    "INSERT INTO detalle_compras (id_compra, id_ingrediente, cantidad_base, precio_valor, precio_por_base) SELECT "
    "c.id, i.id, 5000000, 100000000 + c.id * 1000 + i.id * 37, 1000000 FROM compras c CROSS JOIN ingredientes i;";

struct Anio {
  nucleo::apoyo::BaseArmada base{kAnio};
  std::string error;

  Anio() {
    puro::tiempo::HoraFijaDelHilo hora(kHoy);
    if (!base.lista) {
      error = base.error;
      return;
    }
    if (!caja::precalculo::completar_resumen(base.ruta, kHoy.fecha)) {
      error = "no se resumió el año";
      return;
    }
    auto s = nucleo::abrir_conexion(base.ruta);
    if (!s) {
      error = "no abrió";
      return;
    }
    // The twelve months before July, each rolled up from its days.
    auto meses = caja::py::consultar_escalar(s->conexion, "SELECT count(*) FROM resumen_mes WHERE desconfiado = 0", {});
    if (!meses || !meses->si_entero() || *meses->si_entero() != 12) error = "faltan meses resumidos";
  }
};

const Anio& anio() {
  static const Anio a;
  return a;
}

void Resumen(benchmark::State& estado, int ventanas) {
  puro::tiempo::HoraFijaDelHilo hora(kHoy);
  caja::contabilidad::costos::usar_lector_de_corte(
      [](const std::filesystem::path&) -> puro::Resultado<std::optional<Fecha>, std::string> {
        return std::optional<Fecha>();
      });
  const Anio& a = anio();
  if (!a.error.empty()) return estado.SkipWithError(a.error.c_str());
  if (!lote(a.base.ruta, "UPDATE configuracion_local SET ruido_ventanas = " + std::to_string(ventanas)))
    return estado.SkipWithError("no se guardaron las ventanas");
  const auto p = cmp::armar_periodos({2024, 6, 24}, {2024, 6, 30}, "semana", "espejo", std::nullopt, std::nullopt);
  if (!p) return estado.SkipWithError(p.error().mensaje.c_str());
  int medidos = 0;
  const cmp::MedirPeriodo contando = [&](const std::filesystem::path& ruta, const cmp::PeriodoComparado& periodo) {
    ++medidos;
    return cmp::medir_periodo(ruta, periodo);
  };
  for (auto _ : estado) {
    medidos = 0;
    auto r = cmp::armar_resumen(a.base.ruta, *p, contando);
    if (!r) return estado.SkipWithError(r.error().mensaje.c_str());
    if (medidos != 2 + ventanas) return estado.SkipWithError("no se midió cada período una vez");
    benchmark::DoNotOptimize(r);
  }
  estado.counters["periodos"] = medidos;
  caja::contabilidad::costos::usar_lector_de_corte({});
}
BENCHMARK_CAPTURE(Resumen, ventanas_8, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resumen, ventanas_52, 52)->Unit(benchmark::kMillisecond);

}  // namespace
