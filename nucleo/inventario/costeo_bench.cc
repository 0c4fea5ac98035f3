// Prepared items stacked in levels that share everything below them (two a
// level, each using both of the level below): what the cost route and an
// order of the top item spend. A walk that went down every path again took
// 154 ms at 12 levels, 1.4 s at 16 and 7.8 s at 18 (about 16 minutes at 25),
// doubling a level; each walk now costs and explodes each prepared item
// once. For the order, what it does per product inside its write lock:
// the stock taken through the explosion, and the cost of the dish.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "nucleo/apoyo_bench.h"
#include "nucleo/conexion.h"
#include "nucleo/inventario/apoyo_capas.h"
#include "nucleo/inventario/consumo.h"
#include "nucleo/inventario/costeo.h"
#include "nucleo/preparados.h"

namespace {

using nucleo::apoyo::BaseArmada;

const BaseArmada* base_de(benchmark::State& estado, int niveles) {
  static std::map<int, std::unique_ptr<BaseArmada>> bases;
  auto& b = bases[niveles];
  if (!b) b = std::make_unique<BaseArmada>(nucleo::inventario::apoyo::capas_de_preparados(niveles));
  if (b->lista) return b.get();
  estado.SkipWithError(b->error.c_str());
  return nullptr;
}

// GET /api/admin/preparados/<top>/costo: its own connection, the walk and
// the answer.
void CostoDelPreparadoDeArriba(benchmark::State& estado) {
  const int niveles = static_cast<int>(estado.range(0));
  const BaseArmada* b = base_de(estado, niveles);
  if (!b) return;
  for (auto _ : estado) {
    auto r = nucleo::preparados::costo_preparado(b->ruta, niveles);
    if (!r) {
      estado.SkipWithError("el costeo falló");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(CostoDelPreparadoDeArriba)->Arg(12)->Arg(18)->Arg(30)->Unit(benchmark::kMillisecond);

// An order of one unit of the product made of the top level, on the
// order's session inside its write lock (rolled back each time).
void PedidoDelPreparadoDeArriba(benchmark::State& estado) {
  const BaseArmada* b = base_de(estado, static_cast<int>(estado.range(0)));
  if (!b) return;
  auto s = nucleo::abrir_conexion(b->ruta);
  if (!s) {
    estado.SkipWithError("sin conexión");
    return;
  }
  const std::vector<nucleo::inventario::LineaAConsumir> lineas{{1, 1000, 1}};
  for (auto _ : estado) {
    bool bien = nucleo::iniciar_escritura(*s).ok() &&
                nucleo::inventario::descontar_insumos(*s, lineas, "Pedido #1", true).ok() &&
                nucleo::inventario::costo_receta_producto(s->conexion, 1).ok();
    bien = s->conexion.ejecutar_lote("ROLLBACK").ok() && bien;
    s->en_escritura = false;
    if (!bien) {
      estado.SkipWithError("el pedido falló");
      break;
    }
  }
}
BENCHMARK(PedidoDelPreparadoDeArriba)->Arg(12)->Arg(18)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace
