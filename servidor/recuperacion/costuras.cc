/*
 * Both handlers pass the server state and a path to app::responder_no_encontrado and return its
 * reply, without touching the data or the recovery state themselves.
 */
#include "servidor/recuperacion/costuras.h"

#include "servidor/app/respuestas.h"

namespace servidor::recuperacion {

app::Respuesta mostrar_pantalla_recuperacion(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                             const acceso_http::OrigenPedido&) {
  return app::responder_no_encontrado(estado, pedido.ruta);
}

// The reply is built from ruta as the caller passes it; the request itself goes unread.
app::Respuesta atender_accion_recuperacion(const main::EstadoServidor& estado, const app::PedidoEntrante&,
                                           const acceso_http::OrigenPedido&, std::string_view ruta) {
  return app::responder_no_encontrado(estado, ruta);
}

}  // namespace servidor::recuperacion
