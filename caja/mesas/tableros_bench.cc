// What a phone's poll costs: the cashier's board, the waiter's board and the
// search on 40 open sessions with 300 lines and 500 closed sessions, beside
// what they are made of, measured in the same run: one session opened with
// its first read, and each raw statement on an open connection. Each
// operation should cost at most the opens it makes plus twice its raw
// statements. Each makes one open; the boards run the settings row (twice on
// the cashier's), the probe of empty sessions and the board rows, and the
// waiter's reads his assigned tables; the search the diners and, for a
// number, the settings row.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "caja/db/tableros.h"
#include "caja/mesas/apoyo_bench.h"
#include "caja/mesas/busqueda.h"
#include "caja/mesas/tableros.h"
#include "nucleo/conexion.h"

namespace {

const std::string kLote =
    "UPDATE configuracion_local SET mesas_del_local = '1-60';"
    "INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt, mesas_asignadas) VALUES (1, 'Ana', 'mozo', x'00', "
    "x'00', '1-20'); INSERT INTO usuario_roles VALUES (1, 'mozo');"
    "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Sopa', 9000);"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 540) INSERT INTO sesiones_mesa (mesa, "
    "estado, fecha_apertura, fecha_cierre, id_usuario) SELECT CAST(i % 60 + 1 AS TEXT), CASE WHEN i <= 500 THEN "
    "'cerrada' ELSE 'abierta' END, datetime('now', '-' || (541 - i) || ' minutes'), CASE WHEN i <= 500 THEN "
    "datetime('now') END, CASE WHEN i % 3 = 0 THEN 1 END FROM n;"
    "INSERT INTO pedidos (id_sesion) SELECT id FROM sesiones_mesa;"
    "INSERT INTO comensales (id_sesion, etiqueta, numero_cuenta) SELECT id, 'Comensal ' || id, id - 500 FROM "
    "sesiones_mesa WHERE estado = 'abierta';"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300), ab AS (SELECT pe.id, "
    "ROW_NUMBER() OVER (ORDER BY pe.id) - 1 AS k FROM pedidos pe JOIN sesiones_mesa s ON s.id = pe.id_sesion WHERE "
    "s.estado = 'abierta') INSERT INTO detalle_pedido (id_pedido, id_producto, cantidad_base, vendido_por, "
    "precio_cobrado, estado_linea) SELECT ab.id, 1, 1000, 'unidad', 9000, CASE WHEN i % 2 = 0 THEN 'terminado' "
    "ELSE 'pendiente' END FROM n JOIN ab ON ab.k = n.i % 40;"
    "INSERT INTO llamados (id_sesion, tipo) SELECT id, 'cobro' FROM sesiones_mesa WHERE estado = 'abierta' AND id "
    "% 5 = 0;";

const caja::mesas::apoyo::BaseArmada& base_compartida() {
  static const caja::mesas::apoyo::BaseArmada b(kLote);
  return b;
}

template <class F>
void medir(benchmark::State& estado, F&& f) {
  const auto& b = base_compartida();
  caja::mesas::apoyo::medir_sobre(estado, b.ruta, b.lista, b.error, std::forward<F>(f));
}

void TableroCajero(benchmark::State& e) {
  medir(e, [](const auto& r) {
    auto t = caja::mesas::tablero_cajero(r);
    benchmark::DoNotOptimize(t);
    return t.ok() && t->size() == 60;
  });
}
BENCHMARK(TableroCajero);

void TableroMozo(benchmark::State& e) {
  medir(e, [](const auto& r) {
    auto t = caja::mesas::tablero_mozo(r, true, 1);
    benchmark::DoNotOptimize(t);
    return t.ok();
  });
}
BENCHMARK(TableroMozo);

// Both boards as the open sessions grow, each of 10 lines: 80 sessions
// should cost at most two and a half times 40.
std::string lote_de(int abiertas) {
  const std::string n = std::to_string(abiertas);
  return "INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt) VALUES (1, 'Ana', 'mozo', x'00', x'00');"
         "INSERT INTO usuario_roles VALUES (1, 'mozo');"
         "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Sopa', 9000);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n + ") INSERT INTO "
         "sesiones_mesa (mesa, estado, fecha_apertura, id_usuario) SELECT CAST(i AS TEXT), 'abierta', "
         "datetime('now', '-30 minutes'), CASE WHEN i % 2 = 0 THEN 1 END FROM n;"
         "INSERT INTO pedidos (id_sesion) SELECT id FROM sesiones_mesa;"
         "INSERT INTO comensales (id_sesion, etiqueta, numero_cuenta) SELECT id, 'Comensal ' || id, id FROM sesiones_mesa;"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) INSERT INTO detalle_pedido "
         "(id_pedido, id_producto, cantidad_base, vendido_por, precio_cobrado, estado_linea) SELECT pe.id, 1, 1000, "
         "'unidad', 9000, CASE WHEN i % 2 = 0 THEN 'terminado' ELSE 'pendiente' END FROM n, pedidos pe;";
}

const caja::mesas::apoyo::BaseArmada& base_de(int abiertas) {
  static const caja::mesas::apoyo::BaseArmada b40(lote_de(40));
  static const caja::mesas::apoyo::BaseArmada b80(lote_de(80));
  return abiertas == 40 ? b40 : b80;
}

void AmbosTableros(benchmark::State& e) {
  const int abiertas = static_cast<int>(e.range(0));
  const auto& b = base_de(abiertas);
  caja::mesas::apoyo::medir_sobre(e, b.ruta, b.lista, b.error, [abiertas](const auto& r) {
    auto c = caja::mesas::tablero_cajero(r);
    auto m = caja::mesas::tablero_mozo(r, true, 1);
    benchmark::DoNotOptimize(c);
    benchmark::DoNotOptimize(m);
    return c.ok() && m.ok() && c->size() == static_cast<std::size_t>(abiertas);
  });
}
BENCHMARK(AmbosTableros)->Arg(40)->Arg(80);

void Buscar(benchmark::State& e, const char* q) {
  medir(e, [q](const auto& r) {
    auto t = caja::mesas::buscar_mesas_y_cuentas(r, q);
    benchmark::DoNotOptimize(t);
    return t.ok();
  });
}
BENCHMARK_CAPTURE(Buscar, numero, "5");
BENCHMARK_CAPTURE(Buscar, nombre, "comensal 51");

// A session of the cash desk's kind opened, one read, closed.
void AbrirConPrimeraLectura(benchmark::State& e) { medir(e, caja::mesas::apoyo::abrir_con_primera_lectura); }
BENCHMARK(AbrirConPrimeraLectura);

// One statement prepared afresh and stepped to its end on an open connection.
void ConsultaCruda(benchmark::State& estado, std::string sql, const char* parametro) {
  const auto& b = base_compartida();
  caja::mesas::apoyo::consulta_cruda(estado, b.ruta, b.lista, sql, parametro, true);
}
BENCHMARK_CAPTURE(ConsultaCruda, filas_de_tablero, caja::db::sql_filas_de_tablero(), nullptr);
BENCHMARK_CAPTURE(ConsultaCruda, configuracion, std::string("SELECT * FROM configuracion_local WHERE id = 1"), nullptr);
BENCHMARK_CAPTURE(ConsultaCruda, sonda_mesas_vacias,
                  std::string("SELECT 1 FROM sesiones_mesa s WHERE s.estado = 'abierta' AND s.fecha_apertura <= "
                              "datetime('now', ?) AND NOT EXISTS (SELECT 1 FROM pedidos pe WHERE pe.id_sesion = s.id) "
                              "LIMIT 1"),
                  "-10 minutes");
BENCHMARK_CAPTURE(ConsultaCruda, comensales_abiertos,
                  std::string("SELECT s.id AS id_sesion, s.mesa, s.tipo, c.id AS id_comensal, c.etiqueta, "
                              "c.numero_cuenta, (SELECT nombre FROM canales_venta WHERE id = s.id_canal) AS "
                              "canal_del_titulo FROM sesiones_mesa s LEFT JOIN comensales c ON c.id_sesion = s.id "
                              "WHERE s.estado = 'abierta' ORDER BY s.id, c.id"),
                  nullptr);

}  // namespace
