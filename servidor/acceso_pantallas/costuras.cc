/*
 * Gives the not-found answer for the request's route, whichever rule matched and wherever the
 * request came from.
 */
#include "servidor/acceso_pantallas/costuras.h"

#include "servidor/app/respuestas.h"

namespace servidor::acceso_pantallas {

app::Respuesta atender_pantallas(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                 const acceso_http::OrigenPedido&, std::string_view) {
  return app::responder_no_encontrado(estado, pedido.ruta);
}

}  // namespace servidor::acceso_pantallas
