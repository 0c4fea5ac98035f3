// Product categories: two levels (a top category and its subtypes), each
// with its position among its siblings; listed, created and ordered, never
// renamed, moved or deleted.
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

// Every category as {id, nombre, id_padre, orden, padre}: each top
// category followed by its subtypes, tops by their orden and then name,
// subtypes by theirs.
Res<ValorRespuesta> listar_categorias(const std::filesystem::path& ruta);

// The new category's id: "Falta el nombre de la categoría", "Categoría
// padre {} no existe", "Máximo dos niveles: el padre elegido ya es un
// subtipo"; a name in use breaks the table's UNIQUE (Interno).
Res<int64_t> crear_categoria(const std::filesystem::path& ruta, const puro::ValorPy& nombre,
                             const puro::ValorPy& id_padre);
Res<int64_t> insertar_categoria(const std::filesystem::path& ruta, const puro::ValorPy& id_padre,
                                const std::string& nombre);

// Numbers the given siblings 1, 2, ... and answers the whole listing:
// "Hay categorías repetidas", "Alguna categoría no existe", "Todas las
// categorías a reordenar tienen que ser hermanas (mismo padre)".
Res<ValorRespuesta> ordenar_categorias(const std::filesystem::path& ruta, const puro::ValorPy& ids);
Res<puro::Nada> guardar_orden_categorias(const std::filesystem::path& ruta, const std::vector<puro::Entero>& ids);

}  // namespace nucleo::catalogo
