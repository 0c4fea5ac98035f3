// What a charge costs under the write lock: charging a fresh session of 20
// and of 40 lines (each line its own product) into cash, the whole
// transaction through its commit, and apart from it the "descuento"
// observations that follow the commit, one per charged line. The charge
// should grow with its lines: 40 at most 2.5 times 20.
#include <benchmark/benchmark.h>

#include <string>

#include "caja/mesas/apoyo_bench.h"
#include "caja/mesas/cobro.h"
#include "nucleo/api.h"
#include "nucleo/registros.h"

namespace {

using caja::mesas::cobro::SolicitudCobro;

const std::string kLote =
    "INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt) VALUES (1, 'Caro', 'cajero', x'00', x'00');"
    "INSERT INTO cuentas_financieras (id, nombre, tipo) VALUES (100, 'Caja', 'efectivo');"
    "INSERT INTO turnos_caja (id, id_cuenta, monto_apertura) VALUES (1, 100, 0);"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) INSERT INTO productos (id, "
    "nombre_plato, precio_venta) SELECT 1000 + i, 'Plato ' || i, 1000 * i FROM n;";

const caja::mesas::apoyo::BaseArmada& base_compartida() {
  static const caja::mesas::apoyo::BaseArmada b(kLote);
  return b;
}

// A new open session with one diner and `lineas` ready lines; its id.
int64_t sesion_nueva(const std::filesystem::path& ruta, int64_t lineas) {
  auto s = nucleo::abrir_conexion(ruta);
  if (!s) return 0;
  const std::string n = std::to_string(lineas);
  auto r = s->conexion.ejecutar_lote(
      "INSERT INTO sesiones_mesa (mesa) VALUES ('7');"
      "INSERT INTO comensales (id_sesion, etiqueta) VALUES (last_insert_rowid(), 'Ana');"
      "INSERT INTO pedidos (id_sesion) SELECT max(id) FROM sesiones_mesa;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n +
      ") INSERT INTO detalle_pedido (id_pedido, id_producto, cantidad_base, vendido_por, precio_cobrado, estado_linea) "
      "SELECT (SELECT max(id) FROM pedidos), 1000 + i, 1000, 'unidad', 1000 * i, 'terminado' FROM n;");
  int64_t id = 0;
  if (r) {
    auto f = nucleo::leer_una_fila(s->conexion, "SELECT max(id) FROM sesiones_mesa");
    if (f && *f) id = *(*f)->entradas.front().second.si_entero();
  }
  (void)nucleo::cerrar_conexion(std::move(s).valor(), r.ok());
  return id;
}

SolicitudCobro en_efectivo() {
  SolicitudCobro s;
  s.modo_cuenta = true;
  s.id_cuenta_destino = 100;
  s.id_usuario_cobra = 1;
  s.rol_cobra = "cajero";
  return s;
}

// The charge core in its transaction, committed; no signals.
void Cobrar(benchmark::State& estado) {
  const auto& b = base_compartida();
  if (!b.lista) return estado.SkipWithError(b.error.c_str());
  const SolicitudCobro s = en_efectivo();
  for (auto _ : estado) {
    estado.PauseTiming();
    const int64_t id = sesion_nueva(b.ruta, estado.range(0));
    estado.ResumeTiming();
    auto r = nucleo::en_sesion(b.ruta, [&](nucleo::ConexionBd& c) {
      return caja::mesas::cobro::cobrar_lineas(c, id, {}, s);
    });
    if (!r || r->lineas_pagadas.size() != static_cast<std::size_t>(estado.range(0)))
      return estado.SkipWithError(r ? "faltan líneas" : r.error().mensaje.c_str());
  }
}
BENCHMARK(Cobrar)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

// The observations after the commit, for a charge of that many lines.
void SenalesDelCobro(benchmark::State& estado) {
  const auto& b = base_compartida();
  if (!b.lista) return estado.SkipWithError(b.error.c_str());
  std::vector<nucleo::api::LineaCobrada> lineas;
  for (int64_t i = 1; i <= estado.range(0); ++i) lineas.push_back({1000 + i, 1.0, 1000 * i, std::nullopt});
  for (auto _ : estado) nucleo::api::senales_descuento(b.ruta, 1, lineas);
}
BENCHMARK(SenalesDelCobro)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace
