// The tags a product carries and the products it suggests, in order.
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

// The product's tag ids, ascending; "Producto {id} no existe".
Res<ValorRespuesta> etiquetas_de_producto(const std::filesystem::path& ruta, int64_t id_producto);
// Replaces the product's tags with those of [int(x) for x in ids or []],
// sorted and each once: "Alguna etiqueta no existe" (archived ones count).
Res<ValorRespuesta> fijar_etiquetas_producto(const std::filesystem::path& ruta, const puro::Entero& id_producto,
                                             const puro::ValorPy& ids);
Res<ValorRespuesta> reemplazar_etiquetas_producto(const std::filesystem::path& ruta, int64_t id_producto,
                                                  const std::vector<puro::Entero>& ids);
// How many of the ids name a tag, on the caller's connection.
Res<int64_t> contar_etiquetas_por_ids(const Conexion& conexion, const std::vector<int64_t>& ids);

// {"id" (the suggested product), "nombre_plato", "orden"} rows by orden.
Res<ValorRespuesta> listar_sugeridos(const std::filesystem::path& ruta, int64_t id_producto);
// Replaces the suggestions with [int(x) for x in ids or []] in that order:
// "Hay sugeridos repetidos", "Un producto no puede sugerirse a sí mismo",
// "Producto {id} no existe" for the product or the first missing one.
Res<ValorRespuesta> fijar_sugeridos(const std::filesystem::path& ruta, const puro::Entero& id_producto,
                                    const puro::ValorPy& ids);
Res<puro::Nada> guardar_sugeridos(const std::filesystem::path& ruta, int64_t id_producto,
                                  const std::vector<puro::Entero>& ids);

}  // namespace nucleo::catalogo
