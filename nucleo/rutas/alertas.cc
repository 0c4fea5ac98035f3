/*
 * Both handlers run inside en_marco with admin as the only role, so a session refused there never
 * reaches the anomalias operations that do the work and whose results become the answers.
 */
#include "nucleo/rutas/alertas.h"

#include "nucleo/anomalias.h"
#include "nucleo/rutas.h"

namespace nucleo::rutas {

RespuestaApi api_alertas(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, {"admin"},
                  [](Pedido& c) { return responder(anomalias::alertas_nuevas(c.servicios.ruta_base())); });
}

RespuestaApi api_resolver_alerta(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, {"admin"}, [](Pedido& c) -> RespuestaApi {
    auto cuerpo = leer_cuerpo(c.peticion);
    if (!cuerpo) return std::move(cuerpo).error();
    // The missing field is refused before the path id is looked at.
    auto estado = tomar_campo_presente(*cuerpo, "estado");
    if (!estado) return armar_error_json(400, "falta el campo 'estado'");
    // The id goes on as an Int of any size, leaving the range check to the operation. A null
    // estado counts as present and is judged there too.
    return responder(anomalias::resolver_alerta(c.servicios.ruta_base(), entero_de_ruta(c.peticion, "id_alerta"),
                                                estado->second));
  });
}

}  // namespace nucleo::rutas
