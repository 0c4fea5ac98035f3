// The routes of the staff's table service and of the local settings: the
// boards, seating a table or an account without one, diners, the channel
// of an account, taking, releasing and handing tables over, the search, the
// calls, the undo, the settings and the community link. Each is a handler
// the dispatch table names; the work is done by the table and settings
// operations, each on its own connection.
#pragma once

#include "nucleo/peticion.h"
#include "nucleo/respuesta_api.h"
#include "nucleo/servicios.h"

namespace caja::rutas {

using Manejo = nucleo::RespuestaApi(nucleo::Servicios&, const nucleo::PeticionHttp&);

Manejo api_config_get, api_config_set, api_enlace_comunidad_get, api_enlace_comunidad_set;
Manejo abrir_mesa, estado_mesa, add_comensal, api_abrir_cuenta_sin_mesa, api_cambiar_canal;
Manejo api_tomar_mesa, api_soltar_mesa, api_reasignar_mesa;
Manejo api_mozo_mesas, api_cajero_mesas, api_mozo_buscar, api_cajero_buscar, api_mozo_llamados,
    api_listas_para_cobrar, api_llamado_atendido, api_mozo_deshacer, api_mozo_ultima_accion;

}  // namespace caja::rutas
