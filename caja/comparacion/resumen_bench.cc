// What the summary comparison costs as its history grows. A year of sales
// (1 July 2023 to 30 June 2024: 60 paid sales a day of two lines over 20
// dishes, each with a recipe of two of 10 ingredients, and a purchase of
// every ingredient each week), every day and month summarised by the
// summary job, today 15 July 2024.
//
// "Resumen" is the summary of the week of 24 to 30 June against the week
// before, as the route asks for it: with ruido_ventanas 8 it measures 10
// periods, with 52 it measures 54, all in one pass, and reads
// the per-dish data, the purchase-price estimate and the ingredient names
// once. 52 windows must cost at most 7 times 8: nothing but the windows
// may grow with them, and each row only looks its key up in each window.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/nueva.h"
#include "caja/comparacion/resumen.h"
#include "caja/contabilidad/costos.h"
#include "caja/precalculo/apoyo_bench.h"
#include "caja/precalculo/trabajo.h"
#include "caja/py/sentencias.h"
#include "pruebas/apoyo.h"
#include "puro/tiempo.h"

namespace {

namespace cmp = caja::comparacion;
using caja::precalculo::apoyo::kHoy;
using caja::precalculo::apoyo::lote;
using puro::tiempo::Fecha;

// A year from 1 July 2023: `por_dia` paid sales a day of two lines over
// 20 dishes, each with a recipe of two of 10 ingredients, and a purchase of
// every ingredient each week.
std::string lote_del_anio(int por_dia) {
  const std::string n = std::to_string(por_dia);
  return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) INSERT INTO ingredientes (id, "
    "nombre, nombre_normalizado, unidad_medida, costo_valor, costo_por_base) SELECT i, 'Ingrediente ' || i, "
    "'ingrediente ' || i, 'kg', 1000000 + i * 1000, 1000000 FROM n;"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) INSERT INTO productos (id, "
    "nombre_plato, precio_venta) SELECT i, 'Plato ' || i, 10000 + i * 500 FROM n;"
    "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) SELECT id, id % 10 + 1, 200000, "
    "1000 FROM productos;"
    "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) SELECT id, (id + 3) % 10 + 1, "
    "100000, 1000 FROM productos;"
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 366 * " + n + " - 1) INSERT INTO "
    "ventas (fecha_venta, total, estado, metodo_pago) SELECT datetime('2023-07-01 12:00:00', '+' || (i / " + n +
    ") || ' days', '+' || ((i % " + n + ") * 10) || ' minutes'), 20000 + (i % 7) * 100, 'pagada', 'efectivo' FROM n;"
    "WITH RECURSIVE k(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM k WHERE j < 1) INSERT INTO detalle_ventas "
    "(id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, costo_total_linea, importe) SELECT v.id, "
    "(v.id * 7 + j) % 20 + 1, 1000, 'unidad', 10000 + (v.id % 7) * 100, 400000, 10000 + (v.id % 7) * 100 FROM "
    "ventas v CROSS JOIN k;"
    "WITH RECURSIVE w(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM w WHERE k < 52) INSERT INTO compras (id, "
    "fecha_compra, total) SELECT k + 1, datetime('2023-07-01 13:00:00', '+' || (k * 7) || ' days'), 0 FROM w;"
    "INSERT INTO detalle_compras (id_compra, id_ingrediente, cantidad_base, precio_valor, precio_por_base) SELECT "
    "c.id, i.id, 5000000, 100000000 + c.id * 1000 + i.id * 37, 1000000 FROM compras c CROSS JOIN ingredientes i;";
}

// The year made at `ruta`, every day and month summarised by the summary
// job; "" when it is ready, else what failed.
std::string armar_anio(const std::filesystem::path& ruta, int por_dia) {
  puro::tiempo::HoraFijaDelHilo hora(kHoy);
  if (!base::nueva::crear_desde_contrato(ruta)) return "no se creó la base";
  if (!lote(ruta, lote_del_anio(por_dia))) return "no se cargó el año";
  if (!caja::precalculo::completar_resumen(ruta, kHoy.fecha)) return "no se resumió el año";
  auto s = nucleo::abrir_conexion(ruta);
  if (!s) return "no abrió";
  // The twelve months before July, each rolled up from its days.
  auto meses = caja::py::consultar_escalar(s->conexion, "SELECT count(*) FROM resumen_mes WHERE desconfiado = 0", {});
  if (!meses || !meses->si_entero() || *meses->si_entero() != 12) return "faltan meses resumidos";
  return "";
}

struct Anio {
  pruebas::CarpetaTemporal dir;
  std::filesystem::path ruta = dir / "pos.db";
  std::string error = armar_anio(ruta, 60);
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
  if (!lote(a.ruta, "UPDATE configuracion_local SET ruido_ventanas = " + std::to_string(ventanas)))
    return estado.SkipWithError("no se guardaron las ventanas");
  const auto p = cmp::armar_periodos({2024, 6, 24}, {2024, 6, 30}, "semana", "espejo", std::nullopt, std::nullopt);
  if (!p) return estado.SkipWithError(p.error().mensaje.c_str());
  int medidos = 0;
  const cmp::MedirPeriodos contando = [&](const std::filesystem::path& ruta,
                                          const std::vector<cmp::PeriodoComparado>& periodos) {
    medidos += static_cast<int>(periodos.size());
    return cmp::medir_periodos(ruta, periodos);
  };
  for (auto _ : estado) {
    medidos = 0;
    auto r = cmp::armar_resumen(a.ruta, *p, contando);
    if (!r) return estado.SkipWithError(r.error().mensaje.c_str());
    if (medidos != 2 + ventanas) return estado.SkipWithError("no se midió cada período una vez");
    benchmark::DoNotOptimize(r);
  }
  estado.counters["periodos"] = medidos;
  caja::contabilidad::costos::usar_lector_de_corte({});
}
BENCHMARK_CAPTURE(Resumen, ventanas_8, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resumen, ventanas_52, 52)->Unit(benchmark::kMillisecond);

// The base that tools/carga_comparacion serves: VELMORA_BASE_COMPARACION
// names it; when it does not exist yet it is made there first (the same
// year at 55 sales a day: 20,130 sales), so the script can serve it. Without
// the variable, a base of its own. The clock is the system's, as the
// server's is, and there is no cut-off date.
struct BaseDeCarga {
  pruebas::CarpetaTemporal propia;
  std::filesystem::path ruta;
  std::string error;
  BaseDeCarga() {
    const char* dada = std::getenv("VELMORA_BASE_COMPARACION");
    ruta = dada ? std::filesystem::path(dada) : propia / "pos.db";
    if (!std::filesystem::exists(ruta)) error = armar_anio(ruta, 55);
  }
};

template <class F>
void sobre_la_base_de_carga(benchmark::State& estado, F&& medir) {
  static const BaseDeCarga base;
  if (!base.error.empty()) return estado.SkipWithError(base.error.c_str());
  caja::contabilidad::costos::usar_lector_de_corte(
      [](const std::filesystem::path&) -> puro::Resultado<std::optional<Fecha>, std::string> {
        return std::optional<Fecha>();
      });
  for (auto _ : estado) {
    auto r = medir(base.ruta);
    if (!r) return estado.SkipWithError(r.error().mensaje.c_str());
    benchmark::DoNotOptimize(r);
  }
  caja::contabilidad::costos::usar_lector_de_corte({});
}

// One period measured as the summary comparison measures each of its ten
// (A, B and the eight earlier windows of the default noise test): June 2024.
void MedirPeriodoDeJunio(benchmark::State& estado) {
  sobre_la_base_de_carga(estado, [](const std::filesystem::path& ruta) {
    return cmp::medir_periodo(ruta, {30, {2024, 6, 1}, {2024, 6, 30}});
  });
}
BENCHMARK(MedirPeriodoDeJunio)->Unit(benchmark::kMicrosecond);

// The whole summary of June 2024 against the 30 days before, as the route
// asks for it.
void ResumenDeJunio(benchmark::State& estado) {
  const auto p = cmp::armar_periodos({2024, 6, 1}, {2024, 6, 30}, "rango", "espejo", std::nullopt, std::nullopt);
  if (!p) return estado.SkipWithError(p.error().mensaje.c_str());
  sobre_la_base_de_carga(estado, [&](const std::filesystem::path& ruta) { return cmp::resumen_comparado(ruta, *p); });
}
BENCHMARK(ResumenDeJunio)->Unit(benchmark::kMicrosecond);

}  // namespace
