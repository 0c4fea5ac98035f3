// What one closing costs on three years of history: about 1,100 closed
// shifts, 110,000 table sessions and paid sales, 500,000 order lines (5,000
// of them cancelled and reconciled) and as many sold lines. The closing
// holds the write lock over passes on that whole history (the unreconciled
// cancellations, the undelivered items, the cancellations placed outside
// any shift), so other writers wait for it: it must stay well below their
// 5000 ms busy timeout. Each iteration opens a fresh shift with a few sales
// and movements (not timed) and closes it; "en_la_transaccion" is the part
// that holds the lock, "completo" adds the checks before it and the
// follow-ups after it.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "caja/contabilidad/cierre.h"
#include "caja/db/cierres.h"
#include "nucleo/apoyo_bench.h"
#include "nucleo/conexion.h"

namespace {

const std::string kHistoria =
    "INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt) VALUES (1, 'Ana', 'cajero', x'00', x'00'), (2, "
    "'Beto', 'mozo', x'00', x'00');"
    "UPDATE configuracion_local SET backup_disparadores = '' WHERE id = 1;"
    "INSERT INTO cuentas_financieras (id, nombre, tipo, activo) VALUES (1, 'Caja', 'efectivo', 1), (2, 'POS', "
    "'tarjeta', 1);"
    "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Milanesa', 45000), (2, 'Gaseosa', 8000);"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1100) INSERT INTO turnos_caja "
    "(id_cuenta, fecha_apertura, fecha_cierre, monto_apertura, monto_cierre_sistema, monto_cierre_real, estado, "
    "id_usuario) SELECT 1, datetime('2023-01-01', '+' || i || ' days'), datetime('2023-01-01', '+' || i || ' days', "
    "'+10 hours'), 100000, 100000, 100000, 'cerrado', 1 FROM n;"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 110000) INSERT INTO sesiones_mesa "
    "(mesa, estado, id_turno_caja, id_usuario) SELECT CAST(i % 30 + 1 AS TEXT), 'cerrada', (i - 1) / 100 + 1, 2 FROM n;"
    "INSERT INTO pedidos (id_sesion) SELECT id FROM sesiones_mesa;"
    "INSERT INTO ventas (total, id_cuenta_destino, id_turno_caja, id_sesion, metodo_pago) SELECT 0, 1 + id % 2, "
    "id_turno_caja, id, CASE WHEN id % 2 = 0 THEN 'credito' ELSE 'efectivo' END FROM sesiones_mesa;"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500000) INSERT INTO detalle_pedido "
    "(id_pedido, id_producto, cantidad_base, vendido_por, precio_cobrado, precio_lista, estado_linea, estado_pago, "
    "id_venta, reconciliado, id_turno_cancela, ultimo_turno_al_cancelar, id_usuario_cancela, rol_cancela) SELECT "
    "i % 110000 + 1, 1 + i % 2, 1000, 'unidad', 45000, 45000, CASE WHEN i % 100 = 0 THEN 'cancelado' ELSE "
    "'terminado' END, CASE WHEN i % 100 = 0 THEN 'pendiente' ELSE 'pagado' END, CASE WHEN i % 100 = 0 THEN NULL "
    "ELSE i % 110000 + 1 END, 1, CASE WHEN i % 100 = 0 THEN (i % 110000) / 100 + 1 END, CASE WHEN i % 100 = 0 THEN "
    "(i % 110000) / 100 + 1 END, CASE WHEN i % 100 = 0 THEN 2 END, CASE WHEN i % 100 = 0 THEN 'mozo' END FROM n;"
    "INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, "
    "costo_total_linea, precio_lista) SELECT id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, 0, "
    "precio_lista FROM detalle_pedido WHERE id_venta IS NOT NULL;"
    "UPDATE ventas SET total = (SELECT COALESCE(SUM(precio_cobrado), 0) FROM detalle_ventas WHERE id_venta = "
    "ventas.id);"
    "INSERT INTO pagos_venta (id_venta, id_cuenta_destino, metodo_pago, monto) SELECT id, id_cuenta_destino, "
    "metodo_pago, total FROM ventas;"
    "INSERT INTO movimientos_caja (id_turno_caja, id_cuenta, tipo, monto, motivo, id_usuario) SELECT id, 1, "
    "'retiro', 50000, 'retiro', 1 FROM turnos_caja;";

const nucleo::apoyo::BaseArmada& base() {
  static const nucleo::apoyo::BaseArmada b(kHistoria);
  return b;
}

// A fresh open shift with ten paid sales and a withdrawal; its id.
int64_t turno_nuevo(const std::filesystem::path& ruta) {
  auto s = nucleo::abrir_conexion(ruta);
  if (!s) return -1;
  auto r = s->conexion.ejecutar_lote(
      "INSERT INTO turnos_caja (id_cuenta, monto_apertura, id_usuario) VALUES (1, 100000, 1);"
      "INSERT INTO sesiones_mesa (mesa, estado, id_turno_caja, id_usuario) VALUES ('1', 'cerrada', (SELECT max(id) "
      "FROM turnos_caja), 2);"
      "INSERT INTO pedidos (id_sesion) VALUES ((SELECT max(id) FROM sesiones_mesa));"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) INSERT INTO ventas (total, "
      "id_cuenta_destino, id_turno_caja, id_sesion, metodo_pago) SELECT 45000, 1, (SELECT max(id) FROM turnos_caja), "
      "(SELECT max(id) FROM sesiones_mesa), 'efectivo' FROM n;"
      "INSERT INTO movimientos_caja (id_turno_caja, id_cuenta, tipo, monto, motivo, id_usuario) VALUES ((SELECT "
      "max(id) FROM turnos_caja), 1, 'retiro', 50000, 'retiro', 1);");
  int64_t id = -1;
  sqlite3_stmt* st = nullptr;
  if (r && sqlite3_prepare_v2(s->conexion.db(), "SELECT max(id) FROM turnos_caja", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    id = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return r && nucleo::cerrar_conexion(std::move(*s), true) ? id : -1;
}

template <class F>
void cerrar_cada_vez(benchmark::State& estado, F&& cerrar) {
  const auto& b = base();
  if (!b.lista) {
    estado.SkipWithError(b.error.c_str());
    return;
  }
  for (auto _ : estado) {
    estado.PauseTiming();
    const int64_t id = turno_nuevo(b.ruta);
    estado.ResumeTiming();
    if (id < 0 || !cerrar(b.ruta, id)) {
      estado.SkipWithError("falló");
      break;
    }
  }
}

void CierreEnLaTransaccion(benchmark::State& estado) {
  cerrar_cada_vez(estado, [](const std::filesystem::path& ruta, int64_t id) {
    caja::db::PedidoCierre p;
    p.id_usuario = 1;
    p.rol = "cajero";
    p.id_turno = id;
    p.contado = 500000;
    return caja::db::cerrar_turno_caja(ruta, p).ok();
  });
}
BENCHMARK(CierreEnLaTransaccion)->Unit(benchmark::kMillisecond)->Iterations(5);

void CierreCompleto(benchmark::State& estado) {
  cerrar_cada_vez(estado, [](const std::filesystem::path& ruta, int64_t id) {
    return caja::contabilidad::cierre::cerrar_turno(ruta, id, 500000, puro::ValorPy::None(), 1,
                                                    std::string("cajero"))
        .ok();
  });
}
BENCHMARK(CierreCompleto)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
