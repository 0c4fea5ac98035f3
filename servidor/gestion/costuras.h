// The administration dispatcher, which gets the first chance at every
// endpoint of the route tables and serves the administration and invoicing
// rows by name. Its issue has not built it yet: until then it serves only
// the metrics download.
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

// GET /api/admin/metricas-respuesta/descargar, for the role admin: the ZIP of
// the response metrics as a streamed file whose temporary folder goes with
// the transfer; 404 with nothing measured, 500 when it cannot be built.
nucleo::RespuestaApi descargar_metricas_respuesta(const main::EstadoServidor& estado, nucleo::Servicios& servicios);

}  // namespace servidor::gestion
