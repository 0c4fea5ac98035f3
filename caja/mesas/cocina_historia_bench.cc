// The kitchen board beside the history of the restaurant: the same live
// board (40 open tables with 300 lines the kitchen owes, some hurried, some
// with an undeliverable notice, 10 lines cancelled that the kitchen has not
// seen yet) alone, beside a year of closed tables, and beside 80,000 old
// cancelled lines the kitchen saw. The year: 365 days of 100 closed tables,
// each with one order of four lines, finished and paid, and one line in 25
// cancelled and seen (5,840). Argument 0 is the board alone, 1 the year,
// 2 the 80,000 seen cancellations; the history may cost the board at most
// 1.2 times its cost alone. LecturaDelTablero runs the board's statement
// alone and counts what it reads: the pages it asks the connection's page
// cache for and, of those, the ones it had to read from the file.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "caja/db/cocina.h"
#include "caja/mesas/apoyo_bench.h"
#include "caja/mesas/cocina.h"
#include "nucleo/conexion.h"

namespace {

using caja::mesas::apoyo::minimo;

constexpr int kVivas = 300, kCanceladasSinVer = 10;

std::string historia(int caso) {
  if (caso == 1)
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 36500) INSERT INTO "
           "sesiones_mesa (mesa, estado, fecha_apertura, fecha_cierre) SELECT CAST(1 + i % 60 AS TEXT), 'cerrada', "
           "datetime('now', '-' || (i * 864) || ' seconds', '-1 day'), datetime('now', '-' || (i * 864) "
           "|| ' seconds', '-1 day', '+1 hour') FROM n;"
           "INSERT INTO pedidos (id_sesion, fecha_pedido) SELECT id, fecha_apertura FROM sesiones_mesa;"
           "WITH RECURSIVE k(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM k WHERE j < 3) INSERT INTO detalle_pedido "
           "(id_pedido, id_producto, cantidad_base, vendido_por, precio_cobrado, estado_linea, estado_pago, "
           "estado_previo_cancelacion, cancelacion_vista_en) SELECT pe.id, 1 + j % 2, 1000, 'unidad', 9000, CASE "
           "WHEN (pe.id * 4 + j) % 25 = 0 THEN 'cancelado' ELSE 'terminado' END, 'pagado', CASE WHEN (pe.id * 4 + j) "
           "% 25 = 0 THEN 'pendiente' END, CASE WHEN (pe.id * 4 + j) % 25 = 0 THEN pe.fecha_pedido END FROM pedidos "
           "pe, k ORDER BY pe.id, j;";
  if (caso == 2)
    return "INSERT INTO sesiones_mesa (mesa, estado, fecha_cierre) VALUES ('99', 'cerrada', datetime('now'));"
           "INSERT INTO pedidos (id_sesion) SELECT max(id) FROM sesiones_mesa;"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 80000) INSERT INTO "
           "detalle_pedido (id_pedido, id_producto, cantidad_base, vendido_por, precio_cobrado, estado_linea, "
           "estado_previo_cancelacion, cancelacion_vista_en) SELECT (SELECT max(id) FROM pedidos), 1, 1000, "
           "'unidad', 9000, 'cancelado', 'pendiente', datetime('now') FROM n;";
  return "";
}

// The history first, so the live lines are the newest rows, as they are.
std::string lote(int caso) {
  return "INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt) VALUES (1, 'Ana', 'mozo', x'00', x'00');"
         "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Sopa', 9000);"
         "INSERT INTO productos (id, nombre_plato, precio_venta, vendido_por) VALUES (2, 'Queso', 9000, 'kg');" +
         historia(caso) +
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) INSERT INTO sesiones_mesa "
         "(mesa, estado, id_usuario) SELECT CAST(100 + i AS TEXT), 'abierta', CASE WHEN i % 3 = 0 THEN 1 END FROM n;"
         "INSERT INTO pedidos (id_sesion) SELECT id FROM sesiones_mesa WHERE estado = 'abierta';"
         "INSERT INTO comensales (id_sesion, etiqueta) SELECT id, 'Comensal ' || id FROM sesiones_mesa WHERE estado = "
         "'abierta';"
         "CREATE TEMP TABLE vivos AS SELECT pe.id AS id_pedido, s.id AS id_sesion, ROW_NUMBER() OVER (ORDER BY pe.id) "
         "- 1 AS k FROM pedidos pe JOIN sesiones_mesa s ON s.id = pe.id_sesion WHERE s.estado = 'abierta';"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kVivas) +
         ") INSERT INTO detalle_pedido (id_pedido, id_producto, cantidad_base, vendido_por, precio_cobrado, "
         "estado_linea, id_comensal) SELECT v.id_pedido, 1 + i % 2, CASE WHEN i % 2 = 0 THEN 1000 ELSE 1500000 END, "
         "CASE WHEN i % 2 = 0 THEN 'unidad' ELSE 'kg' END, 9000, CASE WHEN i % 3 = 0 THEN 'en_preparacion' ELSE "
         "'pendiente' END, (SELECT id FROM comensales WHERE id_sesion = v.id_sesion) FROM n JOIN vivos v ON v.k = i "
         "% 40;"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(kCanceladasSinVer) +
         ") INSERT INTO detalle_pedido (id_pedido, id_producto, cantidad_base, vendido_por, precio_cobrado, "
         "estado_linea, estado_previo_cancelacion, fecha_cancela) SELECT v.id_pedido, 1, 1000, 'unidad', 9000, "
         "'cancelado', 'en_preparacion', datetime('now') FROM n JOIN vivos v ON v.k = i * 3 % 40;"
         "INSERT INTO apuros (id_detalle) SELECT id FROM detalle_pedido WHERE estado_linea = 'pendiente' AND id % 7 = 0;"
         "INSERT INTO no_entregados_item (id_detalle, cantidad_base) SELECT id, 1000 FROM detalle_pedido WHERE "
         "estado_linea = 'en_preparacion' AND vendido_por = 'unidad' AND id % 5 = 0;"
         "DROP TABLE vivos; PRAGMA wal_checkpoint(TRUNCATE);";
}

void CocinaConHistoria(benchmark::State& estado) {
  const int caso = static_cast<int>(estado.range(0));
  const auto& b = caja::mesas::apoyo::base_del_caso(caso, lote);
  caja::mesas::apoyo::medir_sobre(estado, b.ruta, b.lista, b.error, [](const auto& r) {
    auto t = caja::mesas::cocina::comandas_de_cocina(r, 1);
    benchmark::DoNotOptimize(t);
    if (!t.ok()) return false;
    std::size_t lineas = 0;
    for (const auto& g : *t->si_lista())
      for (const auto& e : *g.si_dict())
        if (e.clave == "lineas") lineas += e.valor.si_lista()->size();
    return lineas == kVivas + kCanceladasSinVer;
  });
}
BENCHMARK(CocinaConHistoria)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", minimo);

void LecturaDelTablero(benchmark::State& estado) {
  const auto& b = caja::mesas::apoyo::base_del_caso(static_cast<int>(estado.range(0)), lote);
  if (!b.lista) return estado.SkipWithError(b.error.c_str());
  auto s = nucleo::abrir_conexion(b.ruta);
  if (!s) return estado.SkipWithError("no se abrió la base");
  const auto& c = s->conexion;
  int pedidas = 0, del_archivo = 0, filas = 0, tope = 0;
  for (auto _ : estado) {
    sqlite3_db_status(c.db(), SQLITE_DBSTATUS_CACHE_HIT, &pedidas, &tope, 1);
    sqlite3_db_status(c.db(), SQLITE_DBSTATUS_CACHE_MISS, &del_archivo, &tope, 1);
    auto t = caja::db::filas_para_cocina(c);
    if (!t) return estado.SkipWithError("falló");
    filas = static_cast<int>(t->size());
    int aciertos = 0;
    sqlite3_db_status(c.db(), SQLITE_DBSTATUS_CACHE_HIT, &aciertos, &tope, 0);
    sqlite3_db_status(c.db(), SQLITE_DBSTATUS_CACHE_MISS, &del_archivo, &tope, 0);
    pedidas = aciertos + del_archivo;
  }
  estado.counters["paginas"] = pedidas;
  estado.counters["del_archivo"] = del_archivo;
  estado.counters["filas"] = filas;
  (void)nucleo::cerrar_conexion(std::move(s).valor(), true);
}
BENCHMARK(LecturaDelTablero)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
