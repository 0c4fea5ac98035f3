// The HTTP answer as the request side names it, and the plain-text answers
// that need nothing of the application: the body-limit and method refusals,
// the failure of a request stage, and the two headers every answer carries.
#pragma once

#include <cstdint>
#include <string>

#include "nucleo/respuesta_http.h"

namespace servidor::app {

using nucleo::Cabeceras;
using nucleo::CuerpoDeArchivo;
using nucleo::mismo_nombre;
using nucleo::Respuesta;

// status, "text/plain; charset=utf-8", the text.
Respuesta respuesta_texto(std::uint16_t estado, std::string texto);
// 500 with the text "500 Internal Server Error".
Respuesta error_interno();

// X-Content-Type-Options "nosniff", then Content-Security-Policy
// "frame-ancestors 'self'", each replacing any earlier value. Every answer
// the system sends carries them.
void poner_cabeceras_seguridad(Respuesta& respuesta);

}  // namespace servidor::app
