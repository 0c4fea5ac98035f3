// What every administration screen pays for the product list: 1,000
// products with categories, stations and recipe lines, with and without a
// 3 MB photo each. The list takes the photo's version and sizes from memory.
#include <benchmark/benchmark.h>

#include <string>

#include "nucleo/apoyo_bench.h"
#include "nucleo/conexion.h"
#include "nucleo/productos.h"
#include "nucleo/registros.h"

namespace {

constexpr int kProductos = 1000;

// The catalogue, with a 3 MB photo for each product and a thumbnail for
// every other one when `con_fotos`; each built once.
const nucleo::apoyo::BaseArmada& catalogo(bool con_fotos) {
  const auto lote = [](bool fotos) {
    std::string sql = "BEGIN; INSERT INTO estaciones (nombre_interno) VALUES ('Barra'), ('Parrilla');"
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                      "INSERT INTO ingredientes (nombre, nombre_normalizado, unidad_medida) "
                      "SELECT 'ing ' || i, 'ing ' || i, 'g' FROM n;"
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) "
                      "INSERT INTO categorias_productos (nombre, orden) SELECT 'Grupo ' || i, i FROM n;"
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
                      "INSERT INTO categorias_productos (nombre, id_padre, orden) SELECT 'Sub ' || i, 1 + i % 10, i FROM n;"
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                      std::to_string(kProductos) +
                      ") INSERT INTO productos (nombre_plato, precio_venta, id_categoria, id_estacion, descripcion, orden) "
                      "SELECT 'Plato ' || i, 1000 * i, CASE WHEN i % 7 = 0 THEN NULL ELSE 1 + i % 30 END, "
                      "1 + i % 3, 'Descripción del plato ' || i, i FROM n;"
                      "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) "
                      "SELECT p.id, 1 + (p.id + k.k) % 40, 100, 1 FROM productos p, "
                      "(SELECT 0 AS k UNION ALL SELECT 13 UNION ALL SELECT 27) k;";
    if (fotos)
      sql += "INSERT INTO fotos_producto (id_producto, webp, ancho, alto, bytes, version) "
             "SELECT id, zeroblob(3145728), 1200, 900, 3145728, printf('%016x', id) FROM productos;"
             "INSERT INTO miniaturas_producto (id_producto, webp, ancho, alto, bytes, version, version_foto) "
             "SELECT id_producto, zeroblob(20000), 120, 90, 20000, 'm' || version, version FROM fotos_producto "
             "WHERE id_producto % 2 = 0;";
    return sql + "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);";
  };
  if (con_fotos) {
    static const nucleo::apoyo::BaseArmada con(lote(true));
    return con;
  }
  static const nucleo::apoyo::BaseArmada sin(lote(false));
  return sin;
}

void ListarProductos(benchmark::State& estado, bool con_fotos) {
  const nucleo::apoyo::BaseArmada& c = catalogo(con_fotos);
  if (!c.lista) {
    estado.SkipWithError(c.error.c_str());
    return;
  }
  // The first list fills the photos' memory (nucleo/memoria_fotos.h).
  if (!nucleo::productos::listar_productos(c.ruta)) {
    estado.SkipWithError("no se listó");
    return;
  }
  for (auto _ : estado) {
    auto r = nucleo::productos::listar_productos(c.ruta);
    if (!r || r->si_lista()->size() != kProductos) {
      estado.SkipWithError("listado incompleto");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK_CAPTURE(ListarProductos, sin_fotos, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ListarProductos, con_fotos_de_3_MB, true)->Unit(benchmark::kMillisecond);

// Where the time goes: the same joins reading only the photo's row id, which
// sits on the table's leaf page, against reading its version, which the row
// stores after the image. SQLite reaches a column that follows a BLOB of
// several pages by walking the BLOB's chain of overflow pages.
void LeerDeLaFoto(benchmark::State& estado, const char* columna) {
  const nucleo::apoyo::BaseArmada& con = catalogo(true);
  if (!con.lista) {
    estado.SkipWithError(con.error.c_str());
    return;
  }
  const std::string sql = std::string("SELECT p.id, ") + columna +
                          " FROM productos p LEFT JOIN fotos_producto fp ON fp.id_producto = p.id";
  for (auto _ : estado) {
    auto r = nucleo::consultar_filas(con.ruta, sql);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK_CAPTURE(LeerDeLaFoto, id_producto, "fp.id_producto")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LeerDeLaFoto, version, "fp.version")->Unit(benchmark::kMillisecond);

}  // namespace
