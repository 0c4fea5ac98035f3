// The bill and charging routes: a session's bill, the bill behind an
// account number, the accounts the cash desk charges into, printing the
// bill, and charging a session, a diner or a group.
#pragma once

#include "nucleo/peticion.h"
#include "nucleo/respuesta_api.h"
#include "nucleo/servicios.h"

namespace caja::rutas {

nucleo::RespuestaApi cuenta(nucleo::Servicios&, const nucleo::PeticionHttp&);
nucleo::RespuestaApi cuenta_por_numero(nucleo::Servicios&, const nucleo::PeticionHttp&);
nucleo::RespuestaApi api_cajero_cuentas(nucleo::Servicios&, const nucleo::PeticionHttp&);
nucleo::RespuestaApi api_imprimir_cuenta(nucleo::Servicios&, const nucleo::PeticionHttp&);
nucleo::RespuestaApi cobrar(nucleo::Servicios&, const nucleo::PeticionHttp&);

}  // namespace caja::rutas
