// What every phone pays for the menu: 300 products with two tags and three
// suggestions each, with and without a photo and a current thumbnail. The
// menu reads the photo's version and size, never its bytes.
#include <benchmark/benchmark.h>

#include <string>

#include "base/nueva.h"
#include "nucleo/conexion.h"
#include "nucleo/menu.h"
#include "pruebas/apoyo.h"

namespace {

constexpr int kProductos = 300;

struct CatalogoMenu {
  pruebas::CarpetaTemporal dir;
  std::filesystem::path ruta = dir / "pos.db";
  bool listo = false;

  CatalogoMenu(bool con_fotos, int bytes_foto) {
    if (!base::nueva::crear_desde_contrato(ruta)) return;
    auto s = nucleo::abrir_conexion(ruta);
    if (!s) return;
    const std::string n = std::to_string(kProductos);
    std::string sql =
        "BEGIN; INSERT INTO ingredientes (nombre, nombre_normalizado, unidad_medida) VALUES ('Sal', 'sal', 'g');"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8) "
        "INSERT INTO categorias_productos (nombre, orden) SELECT 'Grupo ' || i, i FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 16) "
        "INSERT INTO categorias_productos (nombre, id_padre, orden) SELECT 'Sub ' || i, 1 + i % 8, i FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12) "
        "INSERT INTO etiquetas (clave, label, icono, color) SELECT 'b_' || i, 'Etiqueta ' || i, NULL, '#00AA00' FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n +
        ") INSERT INTO productos (nombre_plato, precio_venta, id_categoria, descripcion, orden) "
        "SELECT 'Plato ' || i, 1000 * i, 1 + i % 24, 'Descripción del plato ' || i, i FROM n;"
        "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) SELECT id, 1, 5, 1000 FROM productos;"
        "INSERT INTO producto_etiquetas SELECT p.id, e.id FROM productos p JOIN etiquetas e "
        "ON e.id IN ((SELECT min(id) FROM etiquetas) + p.id % 12, (SELECT min(id) FROM etiquetas) + (p.id + 5) % 12);"
        "INSERT INTO sugeridos (id_producto, id_producto_sugerido, orden) SELECT p.id, 1 + (p.id + k.k) % " + n +
        ", k.k FROM productos p, (SELECT 1 AS k UNION ALL SELECT 2 UNION ALL SELECT 3) k;";
    if (con_fotos)
      sql += "INSERT INTO fotos_producto (id_producto, webp, ancho, alto, bytes, version) SELECT id, zeroblob(" +
             std::to_string(bytes_foto) + "), 1280, 960, " + std::to_string(bytes_foto) +
             ", printf('%016x', id) FROM productos;"
             "INSERT INTO miniaturas_producto (id_producto, webp, ancho, alto, bytes, version, version_foto) "
             "SELECT id_producto, zeroblob(15000), 288, 216, 15000, 'm' || version, version FROM fotos_producto;";
    sql += "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);";
    listo = s->conexion.ejecutar_lote(sql).ok() && nucleo::cerrar_conexion(std::move(s).valor(), true).ok();
  }
};

void ArmarMenu(benchmark::State& estado, bool con_fotos, int bytes_foto) {
  CatalogoMenu c(con_fotos, bytes_foto);
  if (!c.listo) {
    estado.SkipWithError("no se armó el catálogo");
    return;
  }
  for (auto _ : estado) {
    auto r = nucleo::productos::armar_menu(c.ruta, false, 1);
    if (!r || r->si_lista()->size() != kProductos) {
      estado.SkipWithError("menú incompleto");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK_CAPTURE(ArmarMenu, sin_fotos, false, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ArmarMenu, fotos_de_150_KB, true, 150000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ArmarMenu, fotos_de_3_MB, true, 3145728)->Unit(benchmark::kMillisecond);

}  // namespace
