// What the charge and the shift close pay per observation: one observation
// on a warm baseline, on a connection of its own (open, the baseline read,
// its upsert, commit, close), against the same connection opened and
// closed with nothing done; and the discount observation, which first
// reads the line's list price and discount on a connection of its own.
#include <benchmark/benchmark.h>

#include "nucleo/anomalias.h"
#include "nucleo/apoyo_bench.h"

namespace {

const nucleo::apoyo::BaseArmada& base_compartida() {
  static const nucleo::apoyo::BaseArmada b(
      "PRAGMA foreign_keys = OFF; BEGIN;"
      "INSERT INTO linea_base_anomalia (senal, id_entidad, ewma_media, ewma_var, n_obs) VALUES "
      "('caja', 1, -20.0, 400.0, 50), ('descuento', 1, -20.0, 400.0, 50);"
      "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (5, 'Pizza', 20000);"
      "INSERT INTO detalle_pedido (id, id_pedido, id_producto, cantidad_base, vendido_por, "
      "precio_cobrado, precio_lista) VALUES (17, 1, 5, 1000, 'unidad', 12000, 15000);"
      "INSERT INTO descuentos_linea (id_detalle_pedido, operacion, monto, id_usuario) VALUES "
      "(17, 'aplicar', 3000, 1);"
      "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);");
  return b;
}

void AbrirYCerrar(benchmark::State& estado) {
  const nucleo::apoyo::BaseArmada& b = base_compartida();
  for (auto _ : estado) {
    auto s = nucleo::abrir_conexion(b.ruta);
    if (!s || !nucleo::cerrar_conexion(std::move(s).valor(), true)) {
      estado.SkipWithError("no se abrió la base");
      break;
    }
  }
}
BENCHMARK(AbrirYCerrar)->Unit(benchmark::kMicrosecond);

template <class F>
void Observar(benchmark::State& estado, F observar) {
  const nucleo::apoyo::BaseArmada& b = base_compartida();
  if (!b.lista) {
    estado.SkipWithError("no se armó la base");
    return;
  }
  for (auto _ : estado) {
    auto r = observar(b.ruta);
    if (!r) {
      estado.SkipWithError("la observación falló");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}

void ObservarCaja(benchmark::State& estado) {
  Observar(estado, [](const std::filesystem::path& ruta) {
    return nucleo::anomalias::observar_caja(ruta, 1, 100000.0, 99980.0);
  });
}
BENCHMARK(ObservarCaja)->Unit(benchmark::kMicrosecond);

void ObservarDescuento(benchmark::State& estado) {
  Observar(estado, [](const std::filesystem::path& ruta) {
    return nucleo::anomalias::observar_descuento(ruta, 1, 5, 1.0, 11980, 17);
  });
}
BENCHMARK(ObservarDescuento)->Unit(benchmark::kMicrosecond);

}  // namespace
