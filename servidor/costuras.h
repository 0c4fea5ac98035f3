// Services in the server's own namespace that other subsystems have not
// built yet; each keeps its final name and shape and answers not found
// until its subsystem replaces the body.
#pragma once

#include "caja/mesas/comensales.h"
#include "puro/resultado.h"
#include "servidor/app/pedido_entrante.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor {

// POST "/api/mesa/<mesa>/ingresar", the guest check-in at a table from its
// QR, in two steps so that the access API can put the request-rate gate
// between them. First its own checks, which write nothing (the body, the
// name, the kind): the check-in they allow, or the answer that refuses it.
puro::Resultado<caja::mesas::IngresoPorQr, app::Respuesta> revisar_ingreso_en_mesa(const main::EstadoServidor& estado,
                                                                                   const app::PedidoEntrante& pedido);
// Then the check-in itself: 201 with the check-in record and the diner's
// token, or the error's answer.
app::Respuesta ingresar_en_mesa(const main::EstadoServidor& estado, const caja::mesas::IngresoPorQr& ingreso);

}  // namespace servidor
