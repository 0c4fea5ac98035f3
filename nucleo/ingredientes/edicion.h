// Changing an ingredient's minimum stock, category and preferred supplier:
// the only fields the update may touch (name, unit, cost, stock and the
// active flag change through their own operations); retiring an ingredient
// and bringing an archived one back; forgetting a learned alias.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "nucleo/error_negocio.h"
#include "nucleo/registros.h"
#include "nucleo/valor_respuesta.h"
#include "puro/entero.h"
#include "puro/resultado.h"

namespace nucleo::ingredientes {

// The body's checks in order: "Nada para actualizar"; "Campos no
// permitidos: [...]" for keys other than id_categoria,
// id_proveedor_preferido and stock_minimo; each reference that is not null
// must be an integer ("La categoría ...", "El proveedor ..."); then the id's
// range (FueraDeRango). None when no ingredient has the id; else
// aplicar_actualizacion_ingrediente's answer.
puro::Resultado<std::optional<ValorRespuesta>, ErrorNegocio> actualizar_ingrediente(const std::filesystem::path& ruta,
                                                                                   const puro::Entero& id,
                                                                                   CamposCuerpo cambios);

// REQUIRES: `cambios` holds only the three keys, the references as Int or
// None. On a session of its own: stock_minimo read in the ingredient's unit
// ("La cantidad del stock mínimo ...", zero allowed) into
// stock_minimo_base; a reference naming nothing is "La categoría {id} no
// existe" / "El proveedor {id} no existe" (None clears it); then one UPDATE
// with fecha_actualizacion and the view of the row. None without
// ingredient, also when the row is gone by the read-back; nothing written
// on any refusal nor on an answer of none.
puro::Resultado<std::optional<ValorRespuesta>, ErrorNegocio> aplicar_actualizacion_ingrediente(
    const std::filesystem::path& ruta, int64_t id, const CamposCuerpo& cambios);

// None without ingredient; else {"id", "borrado": true} when nothing refers
// to it (its aliases go with it), or {"id", "archivado": true} when a
// recipe, movement, purchase line, count line or child ingredient still
// does and it is archived instead.
puro::Resultado<std::optional<ValorRespuesta>, ErrorNegocio> archivar_o_borrar_ingrediente(
    const std::filesystem::path& ruta, int64_t id);

// None without ingredient (also when the row is gone by the read-back,
// and then nothing is written); else active again (fecha_actualizacion
// renewed even when it was active) and answered as its view.
puro::Resultado<std::optional<ValorRespuesta>, ErrorNegocio> restaurar_ingrediente(const std::filesystem::path& ruta,
                                                                                  int64_t id);

// Whether an alias had the id and was deleted.
puro::Resultado<bool, ErrorNegocio> borrar_alias(const std::filesystem::path& ruta, int64_t id);

}  // namespace nucleo::ingredientes
