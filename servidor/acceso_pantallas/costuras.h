// The access screens (the first-run access assistant, the security
// settings, the device screens, password recovery), which their issues have
// not built yet. The access API hands them every access rule it does not
// serve itself; until they land they answer not found.
#pragma once

#include <string_view>

#include "servidor/acceso_http/lugar.h"
#include "servidor/app/pedido_entrante.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::acceso_pantallas {

// `regla`: the permission row's pattern the request matched.
app::Respuesta atender_pantallas(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                 const acceso_http::OrigenPedido& origen, std::string_view regla);

}  // namespace servidor::acceso_pantallas
