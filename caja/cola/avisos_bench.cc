// The notices are read on every refresh of the cash desk's and stations'
// screens: the list with 100 and with 100,000 old jobs in the table (a
// year of earlier days and shifts) must cost about the same, the indexes
// of the notices serving the filter and each destination's printer read
// once per call.
#include <benchmark/benchmark.h>

#include <string>

#include "caja/cola/avisos.h"
#include "nucleo/apoyo_bench.h"
#include "puro/tiempo.h"

namespace {

// Old jobs of four stations and the cash desk over many days, one in 50
// failed; then the current shift's eight notices.
std::string lote(int viejos) {
  return "DELETE FROM estaciones; INSERT INTO estaciones (id, nombre_interno, nombre_impresora, ip) VALUES "
         "(1, 'Parrilla', 'Epson', '192.168.0.51'), (2, 'Barra', NULL, '192.168.0.52'), (3, 'Postres', NULL, NULL);"
         "INSERT INTO cuentas_financieras (id, nombre, tipo) VALUES (100, 'Caja', 'efectivo');"
         "INSERT INTO turnos_caja (id, id_cuenta, fecha_apertura, fecha_cierre, estado, monto_apertura) VALUES "
         "(1, 100, '2025-01-01 08:00:00', '2025-12-31 23:00:00', 'cerrado', 0),"
         "(2, 100, '2026-01-01 08:00:00', NULL, 'abierto', 0);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(viejos) +
         ") INSERT INTO trabajos_impresion (tipo, destino, fecha_local, numero, datos, dispositivo, estado, motivo, "
         "id_turno) SELECT 'comanda', CASE WHEN i % 5 = 0 THEN 'caja' ELSE 'estacion:' || (i % 5) END, "
         "date('2025-01-01', '+' || (i / 300) || ' days'), NULL, '{\"mesa\": \"4\", \"lineas\": []}', "
         "'red:192.168.0.5' || (i % 5) || ':9100', CASE WHEN i % 50 = 0 THEN 'fallo' ELSE 'impresa' END, "
         "'No responde la impresora en 192.168.0.51:9100', CASE WHEN i % 2 = 0 THEN 1 END FROM n;"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8) INSERT INTO trabajos_impresion "
         "(tipo, destino, fecha_local, numero, datos, dispositivo, estado, motivo, id_turno) SELECT 'comanda', "
         "'estacion:' || (i % 4), '2026-01-02', i, '{\"mesa\": \"4\", \"lineas\": []}', 'red:192.168.0.51:9100', "
         "'fallo', 'No responde la impresora en 192.168.0.51:9100', 2 FROM n";
}

void ListarAvisos(benchmark::State& estado) {
  static const nucleo::apoyo::BaseArmada pocos(lote(100));
  static const nucleo::apoyo::BaseArmada muchos(lote(100000));
  const nucleo::apoyo::BaseArmada& b = estado.range(0) == 100 ? pocos : muchos;
  if (!b.lista) {
    estado.SkipWithError(b.error.c_str());
    return;
  }
  const puro::tiempo::HoraFijaDelHilo ahora({{2026, 1, 2}, 15 * 3600, 0});
  for (auto _ : estado) {
    auto r = caja::db::listar_avisos_impresion(b.ruta, false);
    if (!r || r->si_lista()->size() != 8) {
      estado.SkipWithError("no listó los ocho avisos");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(ListarAvisos)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
