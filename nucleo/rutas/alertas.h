// The core routes of the anomaly alerts: the list of the new ones and the
// resolution of one.
#pragma once

#include "nucleo/servicios.h"

namespace nucleo::rutas {

RespuestaApi api_alertas(Servicios& s, const PeticionHttp& p);
RespuestaApi api_resolver_alerta(Servicios& s, const PeticionHttp& p);

}  // namespace nucleo::rutas
