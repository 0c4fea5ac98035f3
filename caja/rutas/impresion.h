// The screens' handles on the print queue and on the cash desk's printer: a
// test page that waits briefly for its outcome, the notices of tickets that
// did not come out, marking one as come out, reprinting, the cash-desk
// printer's settings and the spooler's queues. The queue and the settings
// do the work; these bodies read the request and answer.
#pragma once

#include "nucleo/peticion.h"
#include "nucleo/respuesta_api.h"
#include "nucleo/servicios.h"

namespace caja::rutas {

using ManejoImpresion = nucleo::RespuestaApi(nucleo::Servicios&, const nucleo::PeticionHttp&);

// POST /api/admin/impresora/prueba, entered by the dispatch itself: it holds
// its blocking thread up to 15 s while the workers try the printer.
ManejoImpresion entrada_api_imprimir_prueba;
ManejoImpresion api_impresion_avisos, api_impresion_ya_salio, api_impresion_reimprimir, api_impresora_caja_get,
    api_impresora_caja_put, api_impresoras_windows;

}  // namespace caja::rutas
