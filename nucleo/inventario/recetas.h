// The reads of a product's recipe that the catalogue makes before it lets a
// product be sold again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "puro/resultado.h"

namespace nucleo::inventario {

// The number of recipe lines of the product.
puro::Resultado<int64_t, ErrorNegocio> fila_cuenta_lineas_receta(const Conexion& conexion, int64_t id_producto);

// The product's nombre_plato, or none when there is no such product (or the
// cell is not text).
puro::Resultado<std::optional<std::string>, ErrorNegocio> fila_nombre_plato(const Conexion& conexion,
                                                                           int64_t id_producto);

}  // namespace nucleo::inventario
