// Where the business data lives and how its backups stand: what deleting
// the local data removes, the state of the backups, and a backup made on
// the spot and streamed to the administrator.
#pragma once

#include "nucleo/peticion.h"
#include "nucleo/respuesta_api.h"
#include "nucleo/servicios.h"

namespace caja::rutas {

using ManejoDatos = nucleo::RespuestaApi(nucleo::Servicios&, const nucleo::PeticionHttp&);

ManejoDatos api_admin_datos, api_backup_estado, api_admin_backup_descargar;

}  // namespace caja::rutas
