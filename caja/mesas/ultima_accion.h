// The one action each user may undo: the last undoable thing the user did,
// kept as one row per user in ultima_accion.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "puro/resultado.h"

namespace caja::mesas {

// Replaces the user's last action; without a user nothing is recorded.
// Takes the write lock.
puro::Resultado<puro::Nada, nucleo::ErrorNegocio> recordar_ultima_accion(nucleo::ConexionBd& sesion,
                                                                        std::optional<int64_t> id_usuario,
                                                                        std::string_view accion, int64_t id_hecho);

}  // namespace caja::mesas
