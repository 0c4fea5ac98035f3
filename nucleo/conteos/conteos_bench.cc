// Closing and approving a count of 200 ingredients on a database that
// already holds 50 or 100 earlier counts of them (four in five approved and
// applied, with sales between them, the rest still pending). The close runs
// the two linking statements over the observations of those ingredients;
// the approval reconciles each line, scans the pending counts for
// displacement, and after its commit checks each line that lowered the
// stock against the ingredient's history. Each iteration starts from a
// fresh copy of the database with the new count opened and recorded; only
// the close, the review and the loss checks are timed, each also on its own
// (cierre_ms, revision_ms, mermas_ms).
//
// The tray of counts over 100 and over 1,000 stored counts of 50 lines
// each (seven in ten approved and applied, two pending review, one
// rejected): it lists 100 either way, and must not count the lines of the
// sessions it leaves out.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "nucleo/apoyo_bench.h"
#include "nucleo/conexion.h"
#include "nucleo/conteos/revision.h"
#include "nucleo/conteos/sesiones.h"

namespace {

constexpr int kIngredientes = 200;

std::string hora(int k) {
  char t[32];
  std::snprintf(t, sizeof t, "2026-01-%02d %02d:00:00", 1 + k / 24, k % 24);
  return t;
}

// The batch of a database with `previas` earlier counts.
std::string con_previas(int previas) {
  std::string sql =
      "BEGIN; INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt) VALUES (1, 'Ana', 'admin', x'00', x'00'), "
      "(2, 'Moza', 'mozo', x'00', x'00');";
  for (int i = 1; i <= kIngredientes; ++i)
    sql += "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, stock_base) VALUES (" +
           std::to_string(i) + ", 'I" + std::to_string(i) + "', 'i" + std::to_string(i) + "', 'kg', 50000000);";
  for (int k = 1; k <= previas; ++k) {
    const bool pendiente = k % 5 == 0;
    const std::string s = std::to_string(k), f = hora(k);
    sql += "INSERT INTO movimientos_inventario (id_ingrediente, tipo, cantidad_base, fecha) SELECT id, 'venta', "
           "-2000000, '" + hora(k - 1) + "' FROM ingredientes;";
    sql += "INSERT INTO conteos_sesion (id, id_usuario_conteo, id_usuario_revision, estado, fecha_apertura, "
           "fecha_cierre, fecha_revision) VALUES (" + s + ", 2, " + (pendiente ? "NULL" : "1") + ", '" +
           (pendiente ? "pendiente_revision" : "aprobada") + "', '" + f + "', '" + f + "', " +
           (pendiente ? "NULL" : "'" + f + "'") + ");";
    if (pendiente) {
      sql += "INSERT INTO conteos_linea (id_sesion, id_ingrediente, fecha_conteo, cantidad_observada_base, "
             "stock_teorico_base) SELECT " + s + ", id, '" + f + "', 49000000, 50000000 FROM ingredientes;";
      continue;
    }
    sql += "INSERT INTO movimientos_inventario (id_ingrediente, tipo, cantidad_base, fecha, id_referencia, "
           "tipo_referencia) SELECT id, 'merma', -100000, '" + f + "', " + s + ", 'conteos_sesion' FROM ingredientes;";
    sql += "INSERT INTO conteos_linea (id_sesion, id_ingrediente, fecha_conteo, cantidad_observada_base, "
           "cantidad_aprobada_base, stock_teorico_base, stock_al_aplicar_base, id_movimiento) SELECT " + s +
           ", m.id_ingrediente, '" + f + "', 49900000, 49900000, 50000000, 50000000, m.id FROM "
           "movimientos_inventario m WHERE m.id_referencia = " + s + " AND m.tipo_referencia = 'conteos_sesion';";
  }
  // Each earlier observation linked to the next one, as their closes left
  // them.
  sql += "UPDATE conteos_linea AS l SET id_superada_por = (SELECT o.id FROM conteos_linea o WHERE o.id_ingrediente = "
         "l.id_ingrediente AND (o.fecha_conteo > l.fecha_conteo OR (o.fecha_conteo = l.fecha_conteo AND o.id > l.id)) "
         "ORDER BY o.fecha_conteo, o.id LIMIT 1);";
  return sql + "COMMIT;";
}

void CerrarYAprobar(benchmark::State& estado) {
  const int previas = static_cast<int>(estado.range(0));
  static std::map<int, nucleo::apoyo::BaseArmada> moldes;
  const auto& molde = moldes.try_emplace(previas, con_previas(previas)).first->second;
  if (!molde.lista) return estado.SkipWithError(molde.error.c_str());
  pruebas::CarpetaTemporal dir;
  const std::filesystem::path ruta = dir / "pos.db";
  double cierre = 0, revision = 0, chequeos = 0;
  for (auto _ : estado) {
    std::filesystem::remove(ruta);
    std::filesystem::remove(dir / "pos.db-wal");
    std::filesystem::remove(dir / "pos.db-shm");
    std::filesystem::copy_file(molde.ruta, ruta);
    // The new count: every ingredient counted, half of them short.
    auto abierta = nucleo::conteos::abrir_conteo(ruta, 2, std::nullopt);
    auto c = nucleo::abrir_conexion(ruta);
    if (!abierta || !c ||
        !c->conexion
             .ejecutar_lote("UPDATE conteos_linea SET fecha_conteo = CURRENT_TIMESTAMP, stock_teorico_base = "
                            "50000000, cantidad_observada_base = CASE WHEN id_ingrediente % 2 = 0 THEN 49000000 "
                            "ELSE 50000000 END WHERE id_sesion = (SELECT MAX(id) FROM conteos_sesion)")
             .ok())
      return estado.SkipWithError("no se abrió el conteo");
    (void)nucleo::cerrar_conexion(std::move(c).valor(), true);
    const auto id = puro::ValorPy::Int(*abierta->si_dict()->front().valor.si_entero());

    // As revisar_conteo runs them: the review, then the loss checks.
    std::vector<int64_t> mermas;
    const auto t0 = std::chrono::steady_clock::now();
    auto cerrado = nucleo::conteos::cerrar_conteo(ruta, id, 2);
    const auto t1 = std::chrono::steady_clock::now();
    auto revisado = nucleo::conteos::revisar_sesion_conteo(ruta, id.como_int()->convert_to<int64_t>(), 1, "aprobar",
                                                           {}, std::string("admin"), mermas);
    const auto t2 = std::chrono::steady_clock::now();
    nucleo::conteos::revisar_mermas_aplicadas(ruta, mermas);
    const auto t3 = std::chrono::steady_clock::now();
    if (!cerrado || !revisado || mermas.size() != kIngredientes / 2)
      return estado.SkipWithError("el cierre o la revisión fallaron");
    estado.SetIterationTime(std::chrono::duration<double>(t3 - t0).count());
    cierre += std::chrono::duration<double, std::milli>(t1 - t0).count();
    revision += std::chrono::duration<double, std::milli>(t2 - t1).count();
    chequeos += std::chrono::duration<double, std::milli>(t3 - t2).count();
  }
  const double n = static_cast<double>(estado.iterations());
  estado.counters["cierre_ms"] = cierre / n;
  estado.counters["revision_ms"] = revision / n;
  estado.counters["mermas_ms"] = chequeos / n;
}
BENCHMARK(CerrarYAprobar)->Arg(50)->Arg(100)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The batch of a database with `sesiones` counts of every one of 50
// ingredients, an hour apart.
std::string con_conteos(int sesiones) {
  std::string sql =
      "BEGIN; INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt) VALUES (1, 'Ana', 'admin', x'00', x'00'), "
      "(2, 'Moza', 'mozo', x'00', x'00');"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
      "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, stock_base) "
      "SELECT i, 'I' || i, 'i' || i, 'kg', 50000000 FROM n;";
  sql += "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(sesiones) +
         ") INSERT INTO conteos_sesion (id, id_usuario_conteo, id_usuario_revision, estado, fecha_apertura, "
         "fecha_cierre, fecha_revision) SELECT i, 2, CASE WHEN i % 10 IN (3, 6) THEN NULL ELSE 1 END, "
         "CASE WHEN i % 10 IN (3, 6) THEN 'pendiente_revision' WHEN i % 10 = 9 THEN 'rechazada' ELSE 'aprobada' END, "
         "datetime('2020-01-01', '+' || i || ' hours'), datetime('2020-01-01', '+' || i || ' hours'), "
         "CASE WHEN i % 10 IN (3, 6) THEN NULL ELSE datetime('2020-01-01', '+' || i || ' hours') END FROM n;";
  sql += "INSERT INTO conteos_linea (id_sesion, id_ingrediente, fecha_conteo, cantidad_observada_base, "
         "stock_teorico_base, cantidad_aprobada_base, stock_al_aplicar_base) SELECT s.id, i.id, s.fecha_apertura, "
         "49000000, 50000000, CASE WHEN s.estado = 'aprobada' THEN 49000000 END, "
         "CASE WHEN s.estado = 'aprobada' THEN 50000000 END FROM conteos_sesion s CROSS JOIN ingredientes i;";
  return sql + "COMMIT;";
}

void Bandeja(benchmark::State& estado) {
  const int sesiones = static_cast<int>(estado.range(0));
  static std::map<int, nucleo::apoyo::BaseArmada> moldes;
  const auto& molde = moldes.try_emplace(sesiones, con_conteos(sesiones)).first->second;
  if (!molde.lista) return estado.SkipWithError(molde.error.c_str());
  for (auto _ : estado) {
    auto filas = nucleo::conteos::bandeja_conteos(molde.ruta);
    if (!filas || filas->size() != 100) return estado.SkipWithError("la bandeja no dio 100 conteos");
    benchmark::DoNotOptimize(filas);
  }
}
BENCHMARK(Bandeja)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
