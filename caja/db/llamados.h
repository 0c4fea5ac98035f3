// The waiter calls' database operations: a guest's call (one pending call
// per diner and kind, a second tap answers the first), attending it (which
// may close the table), and the list of pending calls the waiters see.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "caja/db/sesiones.h"

namespace caja::db {

// {id_sesion, id_llamado, id_comensal, requiere_atencion: true, motivo,
// nuevo}. "Sesión {id} no existe", "La sesión está {estado}", "Ese comensal
// no es de esta sesión", "La sesión está cerrada".
Res<nucleo::ValorRespuesta> registrar_llamado(const Ruta& ruta_bd, int64_t id_sesion,
                                              std::optional<int64_t> id_comensal, const std::string& tipo);

// {id_llamado, id_sesion, estado: "atendido", id_usuario, fecha_resolucion};
// records the user's last action and offers the session to self-closing. A
// call no longer pending is explained by mesas::explicar_llamado_cerrado.
Res<nucleo::ValorRespuesta> atender_llamado(const Ruta& ruta_bd, int64_t id_llamado,
                                            std::optional<int64_t> id_usuario, const std::optional<std::string>& rol);

// The pending calls of open sessions, oldest first, each with its session's
// title (etiqueta) and its age in whole minutes.
Res<std::vector<nucleo::ValorRespuesta>> llamados_pendientes(const Ruta& ruta_bd);

}  // namespace caja::db
