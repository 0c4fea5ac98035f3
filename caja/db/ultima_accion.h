// What the undo button shows and does: each user's last undoable action (a
// call attended, a ready dish delivered, a line finished in the kitchen)
// described, and undone once, putting the thing back to pending, logging
// the undo in deshechos and reopening the account when the action had
// closed it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "caja/db/sesiones.h"

namespace caja::db {

// The user's last action: accion, id_hecho, id_sesion, mesa, tipo,
// numero_cuenta, etiqueta and minutos since it was done; a call adds motivo
// and comensal, a dish or a line producto, cantidad (in its unit) and
// comensal. Null when the user has none or it points at nothing.
Res<nucleo::ValorRespuesta> leer_ultima_accion(const Ruta& ruta_bd, int64_t id_usuario);

// Undoes the user's last action, which it forgets: the call back to
// 'pendiente', the dish back among those to deliver, the line back to the
// kitchen ('pendiente', its waiting and born-delivered dishes undone). The
// description read before, with estado "pendiente" and mesa_reabierta.
// "No tenés ninguna acción para deshacer"; refusals beginning "No se puede
// deshacer: " and "Esa acción ya no se puede deshacer: cambió mientras
// tanto. Actualizá la pantalla." roll everything back, so the action stays.
Res<nucleo::ValorRespuesta> deshacer_ultima_accion(const Ruta& ruta_bd, int64_t id_usuario,
                                                   const std::optional<std::string>& rol);

}  // namespace caja::db
