// GET /api/mi-estacion: the station a staff member chose when signing in,
// beside the active stations. It lives with the dispatch because the
// session is found by the token's SHA-256, which the access library makes.
#pragma once

#include "nucleo/servicios.h"

namespace servidor::despacho_nucleo {

// Roles mozo, cajero, admin and produccion. {"estaciones": the active
// stations' rows, "id_estacion": the chosen one or null,
// "puede_marcar_cancelada_vista": admin, produccion or no user}.
nucleo::RespuestaApi api_mi_estacion(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion);

}  // namespace servidor::despacho_nucleo
