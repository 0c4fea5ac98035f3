// Reading ingredients: the administration list with where each one is
// used, one ingredient's view, every row the name suggestions compare, the
// ingredient categories and the aliases learned from purchases.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"

namespace nucleo::ingredientes {

// The active ingredients by name (byte order), each with id, nombre,
// unidad_medida, stock_base, stock_minimo_base, costo_promedio,
// id_categoria, categoria, id_proveedor_preferido, proveedor, version_stock
// (its last movement's id, 0 without one), stock_actual, stock_minimo,
// estaciones and todas (estaciones_que_usan).
puro::Resultado<ValorRespuesta, ErrorNegocio> listar_ingredientes(const std::filesystem::path& ruta);

// The view of the ingredient (archived ones too); none without it.
puro::Resultado<std::optional<ValorRespuesta>, ErrorNegocio> obtener_ingrediente(const std::filesystem::path& ruta,
                                                                                int64_t id);

// Every ingredient, archived ones included, by id: id, nombre,
// unidad_medida, stock_base, costo_promedio, nombre_normalizado.
puro::Resultado<std::vector<FilaPy>, ErrorNegocio> listar_ingredientes_para_resolver(
    const std::filesystem::path& ruta);

// Every category (id, nombre) by name in byte order.
puro::Resultado<std::vector<FilaPy>, ErrorNegocio> listar_categorias_ingredientes(const std::filesystem::path& ruta);

// Every alias, archived ingredients' too, the last confirmed first (then
// the newest): id, texto_normalizado, id_ingrediente, nombre (the
// ingredient's), veces_confirmado, fecha_actualizacion.
puro::Resultado<std::vector<FilaPy>, ErrorNegocio> listar_alias(const std::filesystem::path& ruta);

}  // namespace nucleo::ingredientes
