// Cancelling an order line. Only the cash desk cancels, and only an unpaid
// line: directly, by approving a waiter's request, or when the kitchen
// reports the dish sold out. A cancelled line is final; it then waits for
// the kitchen to acknowledge it and for the cash desk to reconcile it (its
// ingredients written off, or returned to stock).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "caja/mesas/sesiones.h"

namespace caja::mesas {

// Cancels the unpaid line inside the caller's transaction (never commits).
// `cancela` is recorded as who cancelled (nobody for an approved request);
// `resuelve` resolves the line's waiting dishes and pending cancellation
// requests. A non-empty reason is appended to the notes as "CANCELADO: "
// and the reason, after " | " when they had text. Closes the line's rush
// requests and, when nothing is left pending, its session. {id_detalle,
// estado: "cancelado", reconciliado: false, estado_previo,
// gasto_insumo_sugerido}. Valor "Línea de pedido {id} no existe", "No se
// puede cancelar una línea ya pagada", "La línea ya estaba cancelada", "La
// línea cambió mientras se cancelaba. Actualizá y volvé a intentar.".
Res<nucleo::ValorRespuesta> anular_linea(nucleo::ConexionBd& sesion, int64_t id_detalle, std::string_view motivo,
                                         const Quien& cancela, const Quien& resuelve);

// The cash desk's own cancellation, on a connection of its own: the reason
// is str() of a truthy value (none for a falsy one), the caller cancels and
// resolves.
Res<nucleo::ValorRespuesta> cancelar_linea(const std::filesystem::path& ruta_bd, int64_t id_detalle,
                                           const puro::ValorPy& motivo, const Quien& quien);

// A cancelled line's row as the cancellation lists show it: its pairs in
// order without the first va_a_cocina, then gasto_insumo_sugerido
// (cocina::sugerir_gasto_insumo of the whole row).
nucleo::ValorRespuesta fila_cancelacion(nucleo::FilaPy fila);

}  // namespace caja::mesas
