// The cash desk's corrections of order lines: cancelling a line directly or
// on a waiter's proposal, the kitchen's acknowledgement and its answer
// whether the ingredients were used, reconciling a cancellation, line
// discounts, dishes reported sold out, and refunds of paid items the kitchen
// cannot deliver. Each is a handler the dispatch table names; the work is
// done by the table-service operations, each on its own connection.
#pragma once

#include "nucleo/peticion.h"
#include "nucleo/respuesta_api.h"
#include "nucleo/servicios.h"

namespace caja::rutas {

using Manejo = nucleo::RespuestaApi(nucleo::Servicios&, const nucleo::PeticionHttp&);

Manejo cancelaciones, proponer_cancelacion, cancelar, api_resolver_solicitud_cancelacion,
    api_corregir_sugerencia_cancelacion, reconciliar, api_marcar_cancelacion_vista, api_cancelaciones_globales,
    api_solicitudes_cancelacion;
Manejo api_aplicar_descuento, api_eliminar_descuento;
Manejo api_marcar_agotado, api_deshacer_aviso_agotado, api_avisos_agotado;
Manejo api_reintegrar_item, api_estado_reintegro, api_no_reintegrar_item, api_resolver_reintegro,
    api_reintegros_pendientes;

// 403 "Los cajeros no tienen habilitado aplicar descuentos" for a session
// whose role is exactly "cajero" while descuento_en_caja is off; a failed
// settings read is its error; any other identity passes.
std::optional<nucleo::RespuestaApi> permiso_descuento_en_caja(const std::optional<nucleo::IdentidadSesion>& identidad,
                                                              nucleo::Servicios& servicios);

}  // namespace caja::rutas
