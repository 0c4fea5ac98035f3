// The administration dispatcher, which gets the first chance at every
// matched route row and serves by name the administration and invoicing
// endpoints whose rows carry no handler of their own: comments, the setup
// checklist, the phone test, the metrics download, the tables' QR codes
// and the invoicing status. Every served name checks its role list first;
// any other name is refused untouched, and the row's own handler runs.
#pragma once

#include <optional>
#include <string_view>

#include "nucleo/servicios.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::gestion {

// None when the name is not one this dispatcher serves; otherwise the
// answer, which may be RespuestaApi::sin_respuesta() (the dispatch's 404).
std::optional<nucleo::RespuestaApi> atender_endpoint_gestion(const main::EstadoServidor& estado,
                                                             nucleo::Servicios& servicios,
                                                             const nucleo::PeticionHttp& peticion,
                                                             std::string_view endpoint);

}  // namespace servidor::gestion
