// One status snapshot of the tray, as every 5 s tick takes it: the settings
// row of a database with the whole schema, read on its own connection, and
// the machine's LAN probe. It must stay far below the tick (1 % is 50 ms).
#include <benchmark/benchmark.h>

#include "base/nueva.h"
#include "pruebas/apoyo.h"
#include "servidor/bandeja/foto.h"
#include "servidor/main/estado.h"
#include "servidor/main/ip_local.h"

namespace servidor::bandeja {
namespace {

void FotoDeUnTic(benchmark::State& state) {
  pruebas::CarpetaTemporal t;
  auto estado = std::make_shared<main::EstadoServidor>();
  estado->ruta_base = t / "pos.db";
  if (!base::nueva::crear_desde_contrato(estado->ruta_base).ok()) {
    state.SkipWithError("no se pudo crear la base");
    return;
  }
  const auto vista = vista_del_servidor(estado);
  for (auto _ : state) benchmark::DoNotOptimize(foto_de(*vista, false));
}
BENCHMARK(FotoDeUnTic)->Unit(benchmark::kMicrosecond);

// Its two parts apart.
void SondaIp(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(main::averiguar_ip_local());
}
BENCHMARK(SondaIp)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace servidor::bandeja
