// The lists the cash desk works its cancellations from: one session's
// cancelled lines still to reconcile, and the waiters' proposals still
// waiting for an answer. Both only read, on a connection of their own.
#pragma once

#include <cstdint>
#include <vector>

#include "caja/db/sesiones.h"

namespace caja::db {

// The session's cancelled, unreconciled lines by line id: id_detalle,
// nombre_plato, cantidad (in the unit), notas, estado_previo_cancelacion,
// sugerencia_cocina_gasto, gasto_insumo_sugerido.
Res<nucleo::ValorRespuesta::Lista> cancelaciones_de_sesion(const Ruta& ruta_bd, int64_t id_sesion);

// The pending proposals, oldest first: id_solicitud, id_detalle, motivo,
// fecha_creacion, mozo, mesa, tipo, numero_cuenta, nombre_plato, cantidad,
// etiqueta (the session's title).
Res<nucleo::ValorRespuesta::Lista> solicitudes_cancelacion_pendientes(const Ruta& ruta_bd);

}  // namespace caja::db
