// Services in the server's own namespace that other subsystems have not
// built yet; each keeps its final name and shape and answers not found
// until its subsystem replaces the body.
#pragma once

#include "servidor/app/pedido_entrante.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor {

// POST "/api/mesa/<mesa>/ingresar", the guest check-in at a table from its
// QR: 201 with the check-in record and the diner's token, or the error's
// answer. The access API calls it once the request-rate gate let the
// request through.
app::Respuesta ingresar_en_mesa(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido);

}  // namespace servidor
