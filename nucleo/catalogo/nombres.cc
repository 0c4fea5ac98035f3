/*
 * Runs read-only queries that give callers plain rows of products, categories and stations, with
 * no filter on any of them.
 */
#include "nucleo/catalogo/nombres.h"

#include <algorithm>
#include <optional>
#include <string>

#include "nucleo/catalogo/apoyo.h"
#include "puro/pytexto.h"

namespace nucleo::catalogo {

// LEFT JOIN keeps products without a station, whose estacion is then NULL; a plain join would drop
// them.
Res<std::vector<FilaPy>> productos_con_estacion(const std::filesystem::path& ruta) {
  return consultar_filas(ruta,
                         "SELECT p.id, p.nombre_plato, p.id_estacion, e.nombre_interno AS estacion FROM productos p "
                         "LEFT JOIN estaciones e ON e.id = p.id_estacion ORDER BY p.nombre_plato");
}

Res<std::vector<FilaPy>> nombres_de_productos(const std::filesystem::path& ruta) {
  return consultar_filas(ruta, "SELECT nombre_plato FROM productos ORDER BY id");
}

Res<CategoriasYProductos> categorias_y_productos(const std::filesystem::path& ruta) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<CategoriasYProductos> {
    CategoriasYProductos r;
    r.categorias = PROBAR(leer_filas(s.conexion, "SELECT id, nombre FROM categorias_productos ORDER BY id"));
    // Read in the same session as the categories. No order is asked for, so callers must not rely
    // on one.
    r.productos = PROBAR(leer_filas(s.conexion, "SELECT nombre_plato, id_categoria FROM productos"));
    return r;
  });
}

}  // namespace nucleo::catalogo
