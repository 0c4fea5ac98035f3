// The kitchen's routes: the board the stations poll, a line moved through
// its kitchen states, a rush request, the ready dishes the waiters poll and
// a dish delivered. The work is the kitchen operations'; each route hands
// them the caller's user and role, absent when the request passed without
// a user.
#pragma once

#include "caja/rutas/servicio.h"

namespace caja::rutas {

Manejo api_cocina_comandas, api_cambiar_estado_linea, api_apurar_linea, api_mozo_platos_listos, api_plato_entregado;

}  // namespace caja::rutas
