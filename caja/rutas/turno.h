// The cash-shift routes: opening a shift, what the cash desk shows of the
// open one, and the drawer movements recorded into it.
#pragma once

#include "nucleo/peticion.h"
#include "nucleo/respuesta_api.h"
#include "nucleo/servicios.h"

namespace caja::rutas {

nucleo::RespuestaApi api_turno_abrir(nucleo::Servicios&, const nucleo::PeticionHttp&);
nucleo::RespuestaApi api_turno_estado(nucleo::Servicios&, const nucleo::PeticionHttp&);
nucleo::RespuestaApi api_turno_movimiento(nucleo::Servicios&, const nucleo::PeticionHttp&);
nucleo::RespuestaApi api_turno_movimientos(nucleo::Servicios&, const nucleo::PeticionHttp&);

}  // namespace caja::rutas
