#include "caja/rutas/costuras.h"

namespace caja::rutas {

nucleo::RespuestaApi entrada_api_imprimir_prueba(nucleo::Servicios&, const nucleo::PeticionHttp&) {
  return nucleo::RespuestaApi::sin_respuesta();
}

}  // namespace caja::rutas
