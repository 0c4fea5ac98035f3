// Suppliers, whose names are unique once normalised.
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

// The active suppliers by nombre (bytes), each {id, nombre, telefono, contacto}.
Res<ValorRespuesta> listar_proveedores(const std::filesystem::path& ruta);

// On the caller's connection: the stored nombre of the first supplier (by
// id, archived ones too, `id_excluido` passed over) whose normalised name
// is `normalizado`.
Res<std::optional<std::string>> buscar_proveedor_parecido(const Conexion& conexion, std::string_view normalizado,
                                                          std::optional<int64_t> id_excluido);

// The new supplier's id. Each field is absent when the body lacks its key.
// The name by (x or '').strip(): "Falta el nombre del proveedor"; "Ya
// existe el proveedor '{}'" with the stored name of the one it matches;
// telefono and contacto stored trimmed, the empty text when absent, and
// Interno AttributeError when present but not texts.
Res<int64_t> crear_proveedor(const std::filesystem::path& ruta, const std::optional<puro::ValorPy>& nombre,
                             const std::optional<puro::ValorPy>& telefono, const std::optional<puro::ValorPy>& contacto);
Res<int64_t> insertar_proveedor(const std::filesystem::path& ruta, const std::string& nombre,
                                const std::string& normalizado, const std::optional<puro::ValorPy>& telefono,
                                const std::optional<puro::ValorPy>& contacto);

// The supplier {id, nombre, contacto, telefono, activo} after taking the
// body's nombre, telefono and contacto (each a text, trimmed: "El {}
// tiene que ser texto"); none without the supplier.
Res<std::optional<ValorRespuesta>> actualizar_proveedor(const std::filesystem::path& ruta,
                                                        const puro::Entero& id_proveedor, const puro::ValorPy& cuerpo);
// `campos` holds checked texts under the column names.
Res<std::optional<ValorRespuesta>> guardar_proveedor(const std::filesystem::path& ruta, int64_t id,
                                                     const CamposCuerpo& campos);

// None without the supplier; {"id", "borrado": true}, or {"id",
// "archivado": true} when a purchase or an ingredient names it.
Res<std::optional<ValorRespuesta>> retirar_proveedor(const std::filesystem::path& ruta, int64_t id);
// None without the supplier; else its row, active again.
Res<std::optional<ValorRespuesta>> restaurar_proveedor(const std::filesystem::path& ruta, int64_t id);

}  // namespace nucleo::catalogo
