// Staff comments: what waiters, cashiers, the kitchen and managers send the
// owner from the dialog of their screens, stored with who sent it and from
// where in sugerencias_usuarios, listed and marked by the owner through the
// API only. A comment is never deleted and never goes back to "nueva".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/peticion.h"
#include "nucleo/respuesta_api.h"
#include "nucleo/servicios.h"
#include "nucleo/valor_respuesta.h"
#include "puro/entero.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace servidor::gestion {

inline constexpr std::size_t kLargoComentario = 1000;  // characters, after trimming
inline constexpr std::size_t kLargoPantalla = 80;

// Who sent it and from where, in this order: id_usuario, nombre, rol (null
// for a request let in without a user) and pantalla: str() of the body's
// value when it is truthy, else "", cut to its first 80 characters.
nucleo::ValorRespuesta contexto_de_sugerencia(const std::optional<nucleo::IdentidadSesion>& quien,
                                              const puro::ValorPy* pantalla);

// Stores the trimmed text (missing or not a text: "El comentario tiene que
// ser texto"; empty: "El comentario no puede estar vacío"; past 1000
// characters: "El comentario no puede pasar de 1000 caracteres") with the
// context written as JSON text; the new id.
puro::Resultado<int64_t, nucleo::ErrorNegocio> registrar_sugerencia(const std::filesystem::path& ruta_bd,
                                                                   const puro::ValorPy* texto,
                                                                   const nucleo::ValorRespuesta& contexto);

// The newest first, at most `limite` clamped to 1..200; `estado` is one of
// the four states or "todas" (anything else: "estado inválido").
puro::Resultado<std::vector<nucleo::FilaPy>, nucleo::ErrorNegocio> listar_sugerencias(
    const std::filesystem::path& ruta_bd, std::string_view estado, const puro::Entero& limite);

// Sets the state ("vista", "implementada" or "descartada", else "Solo se
// puede marcar como vista/implementada/descartada") and, when one is sent,
// the answer; the stored answer read back (str() of a truthy cell), or none.
// An id that names no comment changes nothing and reads none.
puro::Resultado<std::optional<std::string>, nucleo::ErrorNegocio> marcar_sugerencia(
    const std::filesystem::path& ruta_bd, const puro::Entero& id, const puro::ValorPy* estado,
    const puro::ValorPy* respuesta);

// The three endpoints, once the dispatcher has let the caller through.
// POST /api/sugerencias: 201 {"id"}.
nucleo::RespuestaApi api_registrar_sugerencia(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion,
                                              const std::optional<nucleo::IdentidadSesion>& quien);
// GET /api/admin/sugerencias?estado=&limite=: the rows, every column.
nucleo::RespuestaApi api_listar_sugerencias(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion);
// POST /api/admin/sugerencias/<id>/estado: {"id", "estado", "respuesta"}.
nucleo::RespuestaApi api_marcar_sugerencia(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion);

}  // namespace servidor::gestion
