/*
 * Answers which station the caller's session has chosen, together with the active stations and
 * whether the caller may mark cancelled items as seen. The frame checks the role first, then the
 * lambda reads the stations and, for an identified user, the session's choice; a failed read ends
 * the request with its error.
 */
#include "servidor/despacho_nucleo/mi_estacion.h"

#include "acceso/sesiones.h"
#include "nucleo/catalogo.h"
#include "nucleo/respuesta_error.h"
#include "nucleo/rutas.h"

namespace servidor::despacho_nucleo {

using nucleo::RespuestaApi;
using nucleo::ValorRespuesta;

RespuestaApi api_mi_estacion(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion) {
  return nucleo::rutas::en_marco(
      servicios, peticion, {"mozo", "cajero", "admin", "produccion"}, [](nucleo::rutas::Pedido& c) -> RespuestaApi {
        const auto& ruta = c.servicios.ruta_base();
        auto estaciones = nucleo::catalogo::listar_estaciones(ruta, nucleo::catalogo::FiltroEstaciones::Activas);
        if (!estaciones) return nucleo::respuesta_error(estaciones.error());
        ValorRespuesta elegida = ValorRespuesta::nulo();
        // Stays true when the frame lets the request in without a user; with one, the role
        // decides, so mozo and cajero get false.
        bool puede_marcar = true;
        if (c.identidad) {
          puede_marcar = c.identidad->rol == "admin" || c.identidad->rol == "produccion";
          if (auto token = c.peticion.cabecera("X-Auth-Token")) {
            // The table keeps the token's digest: the header is hashed, never compared as sent.
            auto id = nucleo::catalogo::leer_mi_estacion(ruta, acceso::sesiones::resumen_de_token(*token));
            if (!id) return nucleo::respuesta_error(id.error());
            // Without the header, or when no station is found for the digest, the value stays null
            // and the answer is still 200.
            if (*id) elegida = ValorRespuesta::entero(**id);
          }
        }
        return RespuestaApi::json(200, ValorRespuesta::dict({
                                           {"id_estacion", std::move(elegida)},
                                           {"puede_marcar_cancelada_vista", ValorRespuesta::booleano(puede_marcar)},
                                           {"estaciones", std::move(estaciones).valor()},
                                       }));
      });
}

}  // namespace servidor::despacho_nucleo
