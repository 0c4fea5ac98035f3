// What a print worker pays per job in the store: the claim of the device's
// oldest pending job and the write of its outcome, with an empty table and
// with 100,000 finished jobs in it (the partial indexes must keep the two
// close).
#include <benchmark/benchmark.h>

#include <string>

#include "base/nueva.h"
#include "caja/db/impresion.h"
#include "caja/py/filas.h"
#include "nucleo/conexion.h"
#include "pruebas/apoyo.h"

namespace {

struct Base {
  pruebas::CarpetaTemporal dir;
  std::filesystem::path ruta = dir / "pos.db";
  bool lista = false;

  explicit Base(int terminados) {
    if (!base::nueva::crear_desde_contrato(ruta)) return;
    auto s = nucleo::abrir_conexion(ruta);
    if (!s) return;
    // Finished jobs of several devices over many days, as a year of service leaves them.
    const std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(terminados) +
        ") INSERT INTO trabajos_impresion (tipo, destino, fecha_local, numero, datos, dispositivo, estado, motivo, "
        "intentos) SELECT 'comanda', 'estacion:' || (i % 4), date('2025-01-01', '+' || (i / 300) || ' days'), i, "
        "'{\"mesa\": 4, \"lineas\": []}', 'red:192.168.0.' || (50 + i % 4) || ':9100', CASE WHEN i % 50 = 0 THEN "
        "'fallo' ELSE 'impresa' END, 'Imprimió', 1 FROM n";
    lista = (terminados == 0 || s->conexion.ejecutar_lote(sql).ok()) &&
            nucleo::cerrar_conexion(std::move(s).valor(), true).ok();
  }
};

void ReclamarYGuardar(benchmark::State& estado) {
  static Base vacia(0);
  static Base llena(100000);
  Base& b = estado.range(0) == 0 ? vacia : llena;
  if (!b.lista) {
    estado.SkipWithError("no se armó la base");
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
