// The product and category names the name patterns read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/catalogo/comun.h"
#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/registros.h"
#include "nucleo/valor_respuesta.h"
#include "puro/entero.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo::catalogo {

// Every product, active or not, by nombre_plato: {id, nombre_plato,
// id_estacion, estacion (its station's nombre_interno or null)}.
Res<std::vector<FilaPy>> productos_con_estacion(const std::filesystem::path& ruta);
// Every product's nombre_plato, by id.
Res<std::vector<FilaPy>> nombres_de_productos(const std::filesystem::path& ruta);
// On one connection: the categories {id, nombre} by id, then every
// product's {nombre_plato, id_categoria}.
struct CategoriasYProductos {
  std::vector<FilaPy> categorias;
  std::vector<FilaPy> productos;
};
Res<CategoriasYProductos> categorias_y_productos(const std::filesystem::path& ruta);

}  // namespace nucleo::catalogo
