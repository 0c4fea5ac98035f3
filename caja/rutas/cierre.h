// The routes of a cash shift's closing: closing the open shift (its
// document answered and printed in the form the caller may see), reading one
// shift's stored closing, and the administrator's list of recent closings.
#pragma once

#include "nucleo/peticion.h"
#include "nucleo/respuesta_api.h"
#include "nucleo/servicios.h"

namespace caja::rutas {

nucleo::RespuestaApi api_turno_cerrar(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion);
nucleo::RespuestaApi api_turno_cierre(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion);
nucleo::RespuestaApi api_admin_cierres(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion);

}  // namespace caja::rutas
