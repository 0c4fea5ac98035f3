// The administration dispatcher, which gets the first chance at every
// endpoint of the route tables and serves the administration and invoicing
// rows by name. Its issue has not built it yet: until then it serves none.
#pragma once

#include <optional>
#include <string_view>

#include "nucleo/servicios.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::gestion {

std::optional<nucleo::RespuestaApi> atender_endpoint_gestion(const main::EstadoServidor& estado,
                                                             nucleo::Servicios& servicios,
                                                             const nucleo::PeticionHttp& peticion,
                                                             std::string_view endpoint);

}  // namespace servidor::gestion
