// What the benchmarks of the core and of the cash desk share: a business
// database made from the contract in a folder of its own, and a menu's
// catalogue to fill it with.
#pragma once

#include <filesystem>
#include <string>

#include "base/nueva.h"
#include "nucleo/conexion.h"
#include "pruebas/apoyo.h"

namespace nucleo::apoyo {

// A new business database in a folder of its own, filled by one batch.
struct BaseArmada {
  pruebas::CarpetaTemporal dir;
  std::filesystem::path ruta = dir / "pos.db";
  bool lista = false;
  std::string error = "no se armó la base";

  explicit BaseArmada(const std::string& lote) {
    if (!base::nueva::crear_desde_contrato(ruta)) return;
    auto s = abrir_conexion(ruta);
    if (!s) return;
    auto r = s->conexion.ejecutar_lote(lote);
    if (!r) error = r.error().texto;
    lista = r.ok() && cerrar_conexion(std::move(s).valor(), true).ok();
  }
};

// The statements of a catalogue of `productos` dishes, each with its
// recipe line, two of 12 tags, three suggested dishes and a place among 8
// groups of 16 subgroups (no transaction of its own).
inline std::string lote_de_catalogo(int productos) {
  const std::string n = std::to_string(productos);
  return "INSERT INTO ingredientes (nombre, nombre_normalizado, unidad_medida) VALUES ('Sal', 'sal', 'g');"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8) "
         "INSERT INTO categorias_productos (nombre, orden) SELECT 'Grupo ' || i, i FROM n;"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 16) "
         "INSERT INTO categorias_productos (nombre, id_padre, orden) SELECT 'Sub ' || i, 1 + i % 8, i FROM n;"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12) "
         "INSERT INTO etiquetas (clave, label, icono, color) SELECT 'b_' || i, 'Etiqueta ' || i, NULL, '#00AA00' "
         "FROM n;"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n +
         ") INSERT INTO productos (nombre_plato, precio_venta, id_categoria, descripcion, orden) "
         "SELECT 'Plato ' || i, 1000 * i, 1 + i % 24, 'Descripción del plato ' || i, i FROM n;"
         "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) "
         "SELECT id, 1, 5, 1000 FROM productos;"
         "INSERT INTO producto_etiquetas SELECT p.id, e.id FROM productos p JOIN etiquetas e "
         "ON e.id IN ((SELECT min(id) FROM etiquetas) + p.id % 12, (SELECT min(id) FROM etiquetas) + (p.id + 5) % 12);"
         "INSERT INTO sugeridos (id_producto, id_producto_sugerido, orden) SELECT p.id, 1 + (p.id + k.k) % " + n +
         ", k.k FROM productos p, (SELECT 1 AS k UNION ALL SELECT 2 UNION ALL SELECT 3) k;";
}

}  // namespace nucleo::apoyo
