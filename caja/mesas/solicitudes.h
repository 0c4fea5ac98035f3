// A waiter's proposal to cancel an unpaid line, and the cash desk's answer to
// it. At most one proposal per line waits at a time (a unique index holds
// that); approving it cancels the line as the cash desk would, with nobody
// recorded as the canceller.
#pragma once

#include <cstdint>
#include <filesystem>

#include "caja/mesas/sesiones.h"

namespace caja::mesas {

// {id_solicitud, id_detalle, estado: "pendiente"}. "Se requiere un mozo
// identificado para proponer una cancelación" without a user (an id 0 is
// none); "El motivo tiene que ser texto" for a reason that is not text,
// number or boolean; "Línea de pedido {id} no existe", "La línea ya está
// cancelada", "No se puede proponer cancelar una línea ya pagada", "Ya hay
// una propuesta de cancelación pendiente para esta línea".
Res<nucleo::ValorRespuesta> proponer_cancelacion_de_linea(const std::filesystem::path& ruta_bd, int64_t id_detalle,
                                                          const Quien& quien, const puro::ValorPy& motivo);

// Rejects ({id_solicitud, estado: "rechazada"}) or approves ({id_solicitud,
// estado: "aprobada", cancelacion}) a pending proposal; the approval's
// cancellation is {id_detalle, estado: "cancelado", ya_estaba: true} when
// the line was cancelled meanwhile, and any other refusal of it rolls the
// answer back. "Solicitud {id} no existe", "La solicitud ya fue resuelta
// ({estado})".
Res<nucleo::ValorRespuesta> resolver_solicitud_cancelacion(const std::filesystem::path& ruta_bd,
                                                           int64_t id_solicitud, bool aprobar, const Quien& quien);

}  // namespace caja::mesas
