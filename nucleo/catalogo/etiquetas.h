// Tags (icon, colour) that products carry.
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

// {id, clave, label, icono, color, activo} rows, archived ones too, by label.
Res<ValorRespuesta> listar_etiquetas(const std::filesystem::path& ruta);

// Rewrites in place every "label" (str() trimmed: "La etiqueta necesita un
// nombre") and "icono" (a name of the icon set, trimmed, empty as None),
// and checks the first "color" (any false value, or "#RRGGBB").
Res<puro::Nada> validar_campos_etiqueta(CamposCuerpo& campos);
// The key of a trimmed label: normalised, each run of other than a-z and
// 0-9 one "_", none at the ends; "La etiqueta necesita un nombre con
// letras o números" when nothing is left.
Res<std::string> clave_de_etiqueta(const std::string& label);

// The new row. "Ya existe una etiqueta «{label}»" for a key in use, also by
// an archived tag.
Res<ValorRespuesta> crear_etiqueta(const std::filesystem::path& ruta, const puro::ValorPy& label,
                                   const puro::ValorPy& icono, const puro::ValorPy& color);
// `campos` holds the validated "icono" and "color".
Res<ValorRespuesta> insertar_etiqueta(const std::filesystem::path& ruta, const std::string& clave,
                                      const std::string& label, const CamposCuerpo& campos);
// The row after the change; keys label, icono, color and activo; the key
// is never recomputed. "Etiqueta {id} no existe".
Res<ValorRespuesta> actualizar_etiqueta(const std::filesystem::path& ruta, const puro::Entero& id_etiqueta,
                                        CamposCuerpo campos);
Res<ValorRespuesta> guardar_etiqueta(const std::filesystem::path& ruta, int64_t id, const CamposCuerpo& campos);

Res<bool> existe_etiqueta(const std::filesystem::path& ruta, int64_t id);
// Deletes the tag; Valor when a product (archived or not) carries it or
// it is missing.
Res<puro::Nada> borrar_etiqueta_sin_uso(const std::filesystem::path& ruta, int64_t id);
// None without the tag; {"id", "borrado": true}, or {"id", "archivado":
// true} when a product carries it (the links stay).
Res<std::optional<ValorRespuesta>> retirar_etiqueta(const std::filesystem::path& ruta, int64_t id);

}  // namespace nucleo::catalogo
