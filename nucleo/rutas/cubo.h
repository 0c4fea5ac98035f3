// The sales cube's route: the query string read into a cube request, the
// cost measures kept from gerencia unless the owner allows them, and the
// cube's JSON text answered as it comes.
#pragma once

#include "nucleo/servicios.h"

namespace nucleo::rutas {

RespuestaApi api_admin_cubo(Servicios& s, const PeticionHttp& p);

}  // namespace nucleo::rutas
