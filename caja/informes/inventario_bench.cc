// What a year of theoretical use costs against three live days.
//
// The history: 40 ingredients and 500 sale movements a day from 4 July 2023
// to 3 July 2024 (183,000 movements), today 3 July 2024, every past day
// stored by the summary job. Only months before the current one are read
// from the summaries, so the year ("Anio") takes 363 days from
// resumen_dia_mov and reads 1 to 3 July movement by movement; "TresDias" is
// the same metric over 1 to 3 July alone, all live. The year may cost at
// most 3 times the three days.
//
// "AnioSinResumenes" reads the whole year live on a copy whose summaries
// were deleted (about 80 times the three days), and checks that it answers
// the same rows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "caja/informes/inventario.h"
#include "caja/informes/valores.h"
#include "caja/precalculo/trabajo.h"
#include "caja/precalculo/triggers.h"
#include "caja/valor_json.h"
#include "nucleo/apoyo_bench.h"
#include "puro/tiempo.h"

namespace {

namespace inf = caja::informes;
using puro::tiempo::Fecha;

// Noon in Paraguay (UTC-4 in July 2024).
const puro::tiempo::FechaHora kHoy{{2024, 7, 3}, 16 * 3600, 0};
const inf::PeriodoConsulta kAnio{{}, Fecha{2023, 7, 4}, Fecha{2024, 7, 3}};
const inf::PeriodoConsulta kTresDias{{}, Fecha{2024, 7, 1}, Fecha{2024, 7, 3}};

// One movement every 172.8 seconds, on 40 ingredients in turn.
const std::string kHistoria =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) INSERT INTO ingredientes (nombre, "
    "nombre_normalizado, unidad_medida) SELECT 'Ingrediente ' || i, 'ingrediente ' || i, CASE i % 3 WHEN 0 THEN 'kg' "
    "WHEN 1 THEN 'g' ELSE 'unidad' END FROM n;"
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 366 * 500 - 1) INSERT INTO "
    "movimientos_inventario (id_ingrediente, tipo, cantidad_base, fecha) SELECT 1 + i % 40, 'venta', -(100 + i % 7), "
    "datetime('2023-07-04 04:00:00', '+' || (i * 1728 / 10) || ' seconds') FROM n;";

std::string filas_de(const inf::ResultadoMetrica& r) {
  return caja::valor_a_json(inf::valor_de_clave(*r.si_dict(), "filas"));
}

struct Bases {
  nucleo::apoyo::BaseArmada resumida{kHistoria};
  std::filesystem::path sin_resumenes = resumida.dir / "sin_resumenes.db";
  std::string error;

  Bases() {
    if (!resumida.lista) {
      error = resumida.error;
      return;
    }
    if (!caja::precalculo::completar_resumen(resumida.ruta, kHoy.fecha)) {
      error = "no se resumió la historia";
      return;
    }
    std::filesystem::copy_file(resumida.ruta, sin_resumenes);
    if (!caja::precalculo::borrar_resumenes(sin_resumenes)) error = "no se armó la copia";
  }
};

const Bases& bases() {
  static const Bases b;
  return b;
}

void Uso(benchmark::State& estado, const inf::PeriodoConsulta* periodo, bool resumida) {
  puro::tiempo::HoraFijaDelHilo hora(kHoy);
  const Bases& b = bases();
  if (!b.error.empty()) return estado.SkipWithError(b.error.c_str());
  std::string filas;
  for (auto _ : estado) {
    auto r = inf::uso_teorico_por_ingrediente(resumida ? b.resumida.ruta : b.sin_resumenes, *periodo);
    if (!r) return estado.SkipWithError(r.error().mensaje.c_str());
    benchmark::DoNotOptimize(r);
    if (filas.empty()) filas = filas_de(*r);
  }
  if (!resumida) {
    auto r = inf::uso_teorico_por_ingrediente(b.resumida.ruta, *periodo);
    if (!r || filas_de(*r) != filas) return estado.SkipWithError("los resúmenes no dan lo mismo");
  }
}

BENCHMARK_CAPTURE(Uso, Anio, &kAnio, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Uso, TresDias, &kTresDias, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Uso, AnioSinResumenes, &kAnio, false)->Unit(benchmark::kMillisecond);

}  // namespace
