// What every board read pays before it reads: the closing of empty sessions
// when there is nothing to close, on 500 closed and 40 open sessions (with
// orders), against the bare probe query on the same open connection. The
// closing reads the settings row first and must never take the write lock.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <string>

#include "caja/mesas/apoyo_bench.h"
#include "caja/mesas/pendientes.h"
#include "nucleo/apoyo_bench.h"

namespace {

const nucleo::apoyo::BaseArmada& base_compartida() {
  static const nucleo::apoyo::BaseArmada b(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 540) INSERT INTO sesiones_mesa (mesa, "
      "estado, fecha_apertura, fecha_cierre) SELECT CAST(i % 60 + 1 AS TEXT), CASE WHEN i <= 500 THEN 'cerrada' ELSE "
      "'abierta' END, datetime('now', '-' || (541 - i) || ' minutes'), CASE WHEN i <= 500 THEN datetime('now') END "
      "FROM n; INSERT INTO pedidos (id_sesion) SELECT id FROM sesiones_mesa;");
  return b;
}

void CerrarMesasVaciasSinNada(benchmark::State& estado) {
  const nucleo::apoyo::BaseArmada& b = base_compartida();
  auto s = nucleo::abrir_conexion(b.ruta);
  if (!b.lista || !s) {
    estado.SkipWithError(b.lista ? "no se abrió la base" : b.error.c_str());
    return;
  }
  for (auto _ : estado) {
    auto n = caja::mesas::cerrar_mesas_vacias(*s);
    if (!n || *n != 0 || s->en_escritura) {
      estado.SkipWithError("cerró algo o tomó el candado");
      break;
    }
  }
  (void)nucleo::cerrar_conexion(std::move(s).valor(), true);
}
BENCHMARK(CerrarMesasVaciasSinNada);

// One statement prepared afresh and stepped once each time, as the cash
// desk's statements are: the probe alone (its modifier already built), and
// the settings row, for the difference.
void ConsultaCruda(benchmark::State& estado, const char* sql, const char* parametro) {
  const nucleo::apoyo::BaseArmada& b = base_compartida();
  caja::mesas::apoyo::consulta_cruda(estado, b.ruta, b.lista, sql, parametro, false);
}
BENCHMARK_CAPTURE(ConsultaCruda, sonda,
                  "SELECT 1 FROM sesiones_mesa s WHERE s.estado = 'abierta' AND s.fecha_apertura <= datetime('now', ?) "
                  "AND NOT EXISTS (SELECT 1 FROM pedidos pe WHERE pe.id_sesion = s.id) LIMIT 1",
                  "-10 minutes");
BENCHMARK_CAPTURE(ConsultaCruda, configuracion, "SELECT * FROM configuracion_local WHERE id = 1", nullptr);

}  // namespace
