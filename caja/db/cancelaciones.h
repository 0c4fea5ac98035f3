// The database operations that follow a line out of the kitchen: a dish
// reported sold out (an unpaid line cancelled, a paid one turned into a
// notice to the cash desk, which the kitchen may withdraw), the kitchen's
// acknowledgement of a cancellation and its answer whether the ingredients
// were used, the cash desk's reconciliation, and the list of cancellations
// still to reconcile. Each opens its own connection; a write commits on
// success and rolls back everything it did on any failure.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "caja/db/sesiones.h"

namespace caja::db {

// The kitchen has run out of the line's dish: an unpaid line is cancelled
// ("Agotado: no se puede preparar ahora"); when the cancellation is refused
// as a business error, a notice of `cantidad` (none: all still owed) is
// filed instead, and when no notice applies either the refusal is the
// answer. Either way the product leaves the menu and a sold-out notice is
// written. The cancellation's answer, or {id_detalle} and the notice's, then
// id_producto and nombre_plato. "Línea {id} no existe". REQUIRES: cantidad,
// when given, lives as long as the call.
Res<nucleo::ValorRespuesta> marcar_agotado(const Ruta& ruta_bd, int64_t id_detalle, const mesas::Quien& quien,
                                           const puro::ValorPy* cantidad);

// Withdraws the line's newest notice, while the cash desk has not settled
// it: {id_detalle, deshecho: true} and the line's refund state. Else "No hay
// un aviso de cocina sin resolver para deshacer en esa línea: si la caja ya
// lo resolvió, ya no se deshace desde cocina".
Res<nucleo::ValorRespuesta> deshacer_aviso_no_entregado(const Ruta& ruta_bd, int64_t id_detalle,
                                                        const mesas::Quien& quien);

// The kitchen's answer whether a cancelled line used its ingredients, until
// the line is reconciled: {id_detalle, gasto_insumo_sugerido}. "Línea {id}
// no existe", "La línea no está cancelada", "La cancelación ya fue resuelta".
Res<nucleo::ValorRespuesta> corregir_sugerencia_cancelacion(const Ruta& ruta_bd, int64_t id_detalle,
                                                            bool gasto_insumo);

// The cash desk closes a cancellation once: as waste ({id_detalle, accion:
// "merma"}) or with what the line consumed back in stock ("stock_devuelto";
// the stock return's refusal rolls it back). Refusals as
// corregir_sugerencia_cancelacion.
Res<nucleo::ValorRespuesta> reconciliar_cancelacion(const Ruta& ruta_bd, int64_t id_detalle, bool gasto_insumo);

// The kitchen saw the cancellation: {id_detalle, visto: true, nuevo} with
// nuevo false when it had been seen before. "Línea {id} no existe", "La
// línea no está cancelada".
Res<nucleo::ValorRespuesta> marcar_cancelacion_vista(const Ruta& ruta_bd, const mesas::Quien& quien,
                                                     int64_t id_detalle);

// Every cancelled line not yet reconciled, by line id: id_detalle, mesa,
// comensal, tipo, numero_cuenta, canal_del_titulo, nombre_plato, cantidad
// (in the unit), notas, estado_previo_cancelacion, sugerencia_cocina_gasto,
// va_a_cocina. The cashier's list shapes them with
// formas::cancelaciones_pendientes; the shift closing only counts them.
Res<std::vector<nucleo::FilaPy>> cancelaciones_sin_reconciliar(const Ruta& ruta_bd);

}  // namespace caja::db
