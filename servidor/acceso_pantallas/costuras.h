// The device screens (the administration of paired devices, the pairing
// page and its routes), which their issue has not built yet. The entry point
// of the access screens hands them their seven rules; until they land they
// answer not found.
#pragma once

#include <string_view>

#include "servidor/acceso_http/lugar.h"
#include "servidor/app/pedido_entrante.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::acceso_pantallas {

// `regla`: the permission row's pattern the request matched.
app::Respuesta atender_aparatos(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                const acceso_http::OrigenPedido& origen, std::string_view regla);

}  // namespace servidor::acceso_pantallas
