// What a print worker pays per job in the store: the claim of the device's
// oldest pending job and the write of its outcome, with an empty table and
// with 100,000 finished jobs in it (the partial indexes must keep the two
// close).
#include <benchmark/benchmark.h>

#include <string>

#include "caja/db/impresion.h"
#include "caja/py/filas.h"
#include "nucleo/apoyo_bench.h"

namespace {

// Finished jobs of several devices over many days, as a year of service
// leaves them; none for 0.
std::string lote(int terminados) {
  if (terminados == 0) return "";
  return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(terminados) +
         ") INSERT INTO trabajos_impresion (tipo, destino, fecha_local, numero, datos, dispositivo, estado, motivo, "
         "intentos) SELECT 'comanda', 'estacion:' || (i % 4), date('2025-01-01', '+' || (i / 300) || ' days'), i, "
         "'{\"mesa\": 4, \"lineas\": []}', 'red:192.168.0.' || (50 + i % 4) || ':9100', CASE WHEN i % 50 = 0 THEN "
         "'fallo' ELSE 'impresa' END, 'Imprimió', 1 FROM n";
}

void ReclamarYGuardar(benchmark::State& estado) {
  static const nucleo::apoyo::BaseArmada vacia(lote(0));
  static const nucleo::apoyo::BaseArmada llena(lote(100000));
  const nucleo::apoyo::BaseArmada& b = estado.range(0) == 0 ? vacia : llena;
  if (!b.lista) {
    estado.SkipWithError(b.error.c_str());
    return;
  }
  for (auto _ : estado) {
    estado.PauseTiming();
    {
      auto s = nucleo::abrir_conexion(b.ruta);
      (void)s->conexion.ejecutar_lote(
          "INSERT INTO trabajos_impresion (tipo, destino, fecha_local, datos, dispositivo) VALUES ('comanda', "
          "'estacion:1', '2026-01-01', '{}', 'red:192.168.0.51:9100')");
      (void)nucleo::cerrar_conexion(std::move(s).valor(), true);
    }
    estado.ResumeTiming();
    auto fila = caja::db::reclamar_trabajo(b.ruta, "red:192.168.0.51:9100");
    if (!fila || !*fila) {
      estado.SkipWithError("no reclamó");
      break;
    }
    const int64_t id = caja::py::fila_entero(**fila, "id");
    auto r = caja::db::guardar_resultado_trabajo(b.ruta, id, "impresa", "Imprimió", 1);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(ReclamarYGuardar)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
