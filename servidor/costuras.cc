#include "servidor/costuras.h"

#include "servidor/app/respuestas.h"

namespace servidor {

app::Respuesta ingresar_en_mesa(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  return app::responder_no_encontrado(estado, pedido.ruta);
}

}  // namespace servidor
