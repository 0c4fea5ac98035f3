// What waits at the cash desk for a decision on undeliverable paid items:
// the lines whose kitchen notices are not yet answered by a refund or a
// decision not to refund, and the refunds whose stock outcome is open. The
// shift cannot close while either list has rows.
#pragma once

#include "caja/db/sesiones.h"

namespace caja::db {

// {avisados: [{id_detalle, producto, cantidad (undecided, in the unit),
// vendido_por, etiqueta, comensal, sugerencia_devuelto}], reintegros_sin_resolver:
// [{id_reintegro, id_detalle, producto, cantidad, vendido_por, monto,
// etiqueta, comensal, sugerencia_devuelto}]}, each by id. sugerencia_devuelto
// is the kitchen's word that the goods came back ('volvio': true,
// 'se_gasto': false), null when it said nothing.
Res<nucleo::ValorRespuesta> reintegros_pendientes(const Ruta& ruta_bd);

}  // namespace caja::db
