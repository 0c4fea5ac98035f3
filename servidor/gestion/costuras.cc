#include "servidor/gestion/costuras.h"

namespace servidor::gestion {

std::optional<nucleo::RespuestaApi> atender_endpoint_gestion(const main::EstadoServidor&, nucleo::Servicios&,
                                                             const nucleo::PeticionHttp&, std::string_view) {
  return std::nullopt;
}

}  // namespace servidor::gestion
