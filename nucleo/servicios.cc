/*
 * Holds the fallback handler, which reads neither services nor request.
 */
#include "nucleo/servicios.h"

namespace nucleo {

RespuestaApi sin_manejador(Servicios&, const PeticionHttp&) { return RespuestaApi::sin_respuesta(); }

}  // namespace nucleo
