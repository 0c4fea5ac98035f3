// The small answer values that the cash desk's routes and the print queue
// build from plain integers and texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "nucleo/valor_respuesta.h"

namespace caja::rutas {

// The Int of the integer, sign and magnitude as they are.
inline nucleo::ValorRespuesta valor_entero(int64_t n) { return nucleo::ValorRespuesta::entero(n); }
inline nucleo::ValorRespuesta valor_texto(std::string_view s) { return nucleo::ValorRespuesta::texto(std::string(s)); }

}  // namespace caja::rutas
