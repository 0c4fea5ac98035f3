// The inventory's reads of recipes that the catalogue shares: a product's
// line count and name, its name and unit of sale, and the exact quantity of
// one line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "puro/fraccion.h"
#include "puro/resultado.h"

namespace nucleo::inventario {

// The number of recipe lines of the product.
puro::Resultado<int64_t, ErrorNegocio> fila_cuenta_lineas_receta(const Conexion& conexion, int64_t id_producto);

// The product's nombre_plato, or none when there is no such product (or the
// cell is not text).
puro::Resultado<std::optional<std::string>, ErrorNegocio> fila_nombre_plato(const Conexion& conexion,
                                                                           int64_t id_producto);

// The prepared item's nombre, or none when there is no such item (or the
// cell is not text).
puro::Resultado<std::optional<std::string>, ErrorNegocio> fila_nombre_preparado(Conexion& conexion,
                                                                               int64_t id_preparado);

// (nombre_plato, vendido_por), each "" when not text; "El producto {} no
// existe".
puro::Resultado<std::pair<std::string, std::string>, ErrorNegocio> producto_y_vendido_por(Conexion& conexion,
                                                                                         int64_t id_producto);

// multiplicador * cantidad_base * (10000 + merma) / (por_base * 10000),
// exact and reduced.
puro::Resultado<puro::fraccion::FraccionPy, ErrorNegocio> cantidad_linea_receta(
    const puro::fraccion::FraccionPy& multiplicador, int64_t cantidad_base, int64_t por_base, int64_t merma);

}  // namespace nucleo::inventario
