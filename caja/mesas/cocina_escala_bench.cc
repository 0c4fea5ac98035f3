// How the kitchen board grows with the lines the kitchen owes: the same
// local with 200 and with 400 live lines (five per open session, half in
// kilos, some hurried, some with an undeliverable notice and some partly
// refunded), beside 2,000 finished lines. The stations poll it every 5 s,
// so 400 lines should cost at most 2.5 times 200.
#include <benchmark/benchmark.h>

#include <string>

#include "caja/mesas/apoyo_bench.h"
#include "caja/mesas/cocina.h"

namespace {

using caja::mesas::apoyo::minimo;

// Builds the SQL that fills one database with `vivas` live lines. `vivas` must be a multiple of 5:
// there are vivas / 5 sessions, so 200 gives 40 and 400 gives 80, and i % sesiones + 1 then hands
// each session exactly five live lines.
std::string lote(int vivas) {
  const std::string sesiones = std::to_string(vivas / 5);
  const std::string n = std::to_string(vivas);
  return "INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt) VALUES (1, 'Ana', 'mozo', x'00', x'00');"
         "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Sopa', 9000);"
         "INSERT INTO productos (id, nombre_plato, precio_venta, vendido_por) VALUES (2, 'Queso', 9000, 'kg');"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + sesiones + ") "
         "INSERT INTO sesiones_mesa (mesa, estado, id_usuario) SELECT CAST(i AS TEXT), 'abierta', "
         "CASE WHEN i % 3 = 0 THEN 1 END FROM n;"
         "INSERT INTO pedidos (id_sesion) SELECT id FROM sesiones_mesa;"
         "INSERT INTO comensales (id_sesion, etiqueta) SELECT id, 'Comensal ' || id FROM sesiones_mesa;"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) INSERT INTO detalle_pedido "
         "(id_pedido, id_producto, cantidad_base, vendido_por, precio_cobrado, estado_linea) SELECT i % " + sesiones +
         " + 1, 1, 1000, 'unidad', 9000, 'terminado' FROM n;"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n + ") INSERT INTO "
         "detalle_pedido (id_pedido, id_producto, cantidad_base, vendido_por, precio_cobrado, estado_linea, "
         "id_comensal) SELECT i % " + sesiones + " + 1, 1 + i % 2, CASE WHEN i % 2 = 0 THEN 3000 ELSE 1500000 END, "
         "CASE WHEN i % 2 = 0 THEN 'unidad' ELSE 'kg' END, 9000, CASE WHEN i % 3 = 0 THEN 'en_preparacion' ELSE "
         "'pendiente' END, i % " + sesiones + " + 1 FROM n;"
         "INSERT INTO apuros (id_detalle) SELECT id FROM detalle_pedido WHERE estado_linea = 'pendiente' AND id % 7 = 0;"
         "INSERT INTO no_entregados_item (id_detalle, cantidad_base) SELECT id, 1000 FROM detalle_pedido WHERE "
         "estado_linea <> 'terminado' AND vendido_por = 'unidad' AND id % 5 = 0;"
         "INSERT INTO reintegros_item (id_detalle, cantidad_base, cubre_aviso_base, monto, motivo, idempotency_key) "
         "SELECT id, 1000, CASE WHEN id % 5 = 0 THEN 1000 ELSE 0 END, 9000, 'no había', 'r' || id FROM "
         "detalle_pedido WHERE estado_linea <> 'terminado' AND vendido_por = 'unidad' AND id % 4 = 0;";
}

void TableroDeCocina(benchmark::State& estado) {
  const int vivas = static_cast<int>(estado.range(0));
  const auto& b = caja::mesas::apoyo::base_del_caso(vivas, lote);
  caja::mesas::apoyo::medir_sobre(estado, b.ruta, b.lista, b.error, [vivas](const auto& r) {
    auto t = caja::mesas::cocina::comandas_de_cocina(r, 1);
    benchmark::DoNotOptimize(t);
    // The board must bring one object per open session, 40 for 200 lines and 80 for 400, so a
    // reading that lost accounts can't pass as a fast one.
    return t.ok() && static_cast<int>(t->si_lista()->size()) == vivas / 5;
  });
}
// The two minima are meant to be divided: if 200 lines took 2 ms, 400 may take up to 5 ms.
BENCHMARK(TableroDeCocina)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", minimo);

}  // namespace
