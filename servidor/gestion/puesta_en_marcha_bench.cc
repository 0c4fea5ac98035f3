// The setup checklist runs on every visit of the administration home: its
// nine facts on a catalogue of 2,000 dishes, with a cash shift open and a
// backup folder to probe, against one staff menu of «Salón» of the same
// database, which the checklist builds itself. It should stay within a few
// menus.
#include <benchmark/benchmark.h>

#include <string>

#include "nucleo/apoyo_bench.h"
#include "nucleo/menu.h"
#include "servidor/gestion/puesta_en_marcha.h"

namespace {

constexpr int kProductos = 2000;

struct Local {
  pruebas::CarpetaTemporal copias;
  nucleo::apoyo::BaseArmada base{
      "BEGIN IMMEDIATE;" + nucleo::apoyo::lote_de_catalogo(kProductos) +
      "INSERT INTO cuentas_financieras (nombre, tipo) VALUES ('Caja', 'efectivo');"
      "INSERT INTO turnos_caja (id_cuenta, monto_apertura) VALUES (1, 0);"
      "UPDATE configuracion_local SET nombre_local = 'Lo de Ana', origen_cliente = 'http://192.168.0.10:8000', "
      "modalidad_atencion = 'mesa', backup_dir = '" + copias.ruta().string() + "';"
      "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);"};
};

const Local& local() {
  static const Local l;
  return l;
}

void MenuSalonDelPersonal(benchmark::State& estado) {
  if (!local().base.lista) return estado.SkipWithError(local().base.error.c_str());
  for (auto _ : estado) {
    auto r = nucleo::productos::armar_menu_salon(local().base.ruta, true);
    if (!r || r->si_lista()->size() != kProductos) return estado.SkipWithError("menú incompleto");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(MenuSalonDelPersonal)->Unit(benchmark::kMillisecond);

void HechosPuestaEnMarcha(benchmark::State& estado) {
  if (!local().base.lista) return estado.SkipWithError(local().base.error.c_str());
  for (auto _ : estado) {
    auto h = servidor::gestion::hechos_puesta_en_marcha(local().base.ruta);
    // plato_vendible, caja_abierta and respaldo_escribible hold here.
    if (!h || !(*h)[0].second || !(*h)[1].second || !(*h)[4].second) return estado.SkipWithError("hechos equivocados");
    benchmark::DoNotOptimize(h);
  }
}
BENCHMARK(HechosPuestaEnMarcha)->Unit(benchmark::kMillisecond);

}  // namespace
