// The ticket-per-payment metric called directly, as GET
// /api/admin/metricas/ticket-por-cobro calls it, on a month of 10,000 paid
// sales: the figure the route's load script (tools/carga_metricas) sets
// beside the route's requests per second, on the same database.
//
// VELMORA_BASE_METRICA names that database; when it does not exist yet, the
// benchmark makes it there first (from the contract, with the sales), so
// the script can serve it afterwards. Without the variable, a base of its
// own. The clock is the system's, as the server's is.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/nueva.h"
#include "caja/informes/conteos.h"
#include "nucleo/conexion.h"
#include "pruebas/apoyo.h"

namespace {

// 10,000 paid sales, one every 250 seconds back from now: all within
// the last 29 days, inside the metric's default period whatever the hour.
const char kMesDeVentas[] =
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
    "INSERT INTO ventas (fecha_venta, total, monto_neto, metodo_pago, estado) "
    "SELECT datetime('now', '-' || (i * 250) || ' seconds'), 25000 + i % 7 * 5000, 25000, 'efectivo', 'pagada' "
    "FROM n; PRAGMA wal_checkpoint(TRUNCATE);";

// "" when the database is there to read, else what failed.
std::string armar(const std::filesystem::path& ruta) {
  if (std::filesystem::exists(ruta)) return "";
  if (!base::nueva::crear_desde_contrato(ruta)) return "no se creó la base";
  auto s = nucleo::abrir_conexion(ruta);
  if (!s) return s.error().mensaje;
  if (auto r = s->conexion.ejecutar_lote(kMesDeVentas); !r) return r.error().texto;
  return nucleo::cerrar_conexion(std::move(s).valor(), true) ? "" : "no se cerró la base";
}

struct Base {
  pruebas::CarpetaTemporal propia;
  std::filesystem::path ruta;
  std::string error;
  Base() {
    const char* dada = std::getenv("VELMORA_BASE_METRICA");
    ruta = dada ? std::filesystem::path(dada) : propia / "pos.db";
    error = armar(ruta);
  }
};

void TicketPorCobroDirecto(benchmark::State& estado) {
  static const Base base;
  if (!base.error.empty()) return estado.SkipWithError(base.error.c_str());
  for (auto _ : estado) {
    auto r = caja::informes::ticket_promedio_por_cobro(base.ruta, {});
    if (!r) return estado.SkipWithError(r.error().mensaje.c_str());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(TicketPorCobroDirecto)->Unit(benchmark::kMicrosecond);

}  // namespace
