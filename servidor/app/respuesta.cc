/*
 * Builds the plain-text answers, the fixed 500 among them, and sets the security headers with
 * `poner`, so that a value already present is replaced, not repeated.
 */
#include "servidor/app/respuesta.h"

namespace servidor::app {

Respuesta respuesta_texto(std::uint16_t estado, std::string texto) {
  Respuesta r;
  r.estado = estado;
  r.cabeceras.poner("content-type", "text/plain; charset=utf-8");
  r.cuerpo = std::move(texto);
  return r;
}

Respuesta error_interno() { return respuesta_texto(500, "500 Internal Server Error"); }

void poner_cabeceras_seguridad(Respuesta& respuesta) {
  respuesta.cabeceras.poner("x-content-type-options", "nosniff");
  respuesta.cabeceras.poner("content-security-policy", "frame-ancestors 'self'");
}

}  // namespace servidor::app
