// The recovery screen and its four actions, which the recovery issue has
// not built yet. The dispatch already routes to them (and lets them through
// in recovery mode); until they land they answer not found.
#pragma once

#include <string_view>

#include "servidor/acceso_http/lugar.h"
#include "servidor/app/pedido_entrante.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::recuperacion {

// GET "/recuperacion".
app::Respuesta mostrar_pantalla_recuperacion(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                             const acceso_http::OrigenPedido& origen);

// POST on "/recuperacion/restaurar", "/recuperacion/restaurar-y-volver",
// "/recuperacion/volver-a-actualizar" and "/recuperacion/volver".
app::Respuesta atender_accion_recuperacion(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                           const acceso_http::OrigenPedido& origen, std::string_view ruta);

}  // namespace servidor::recuperacion
