// A TEMPORARY request handler, in place until the request middleware and the
// dispatch chain of the request-dispatch subsystem land and replace it. It
// answers the health probe exactly as the system does, and nothing else.
#pragma once

#include <memory>
#include <string_view>

#include "servidor/app/pedido.h"
#include "servidor/ejecucion.h"
#include "servidor/main/estado.h"

namespace servidor::app {

// GET or HEAD "/api/salud": 200 {"ok":true}; another method there: 405
// "405 Method Not Allowed". In recovery mode every path under "/api/"
// (the probe included): 503 with the recovery JSON. Any other path: 404,
// {"error":"no encontrado"} under "/api/", else the text "404 Not Found".
Respuesta despachar_provisorio(const main::EstadoServidor& estado, std::string_view metodo,
                               std::string_view objetivo);

// Runs despachar_provisorio on the blocking pool for every request.
Manejador manejador_provisorio(std::shared_ptr<const main::EstadoServidor> estado, ejecucion::PoolBloqueo& bloqueo);

}  // namespace servidor::app
