/*
 * Answers the three data routes alike: each handler passes the request's path to the shared
 * not-found responder and returns the result, with no role check of its own before it.
 */
#include "servidor/datos/costuras.h"

#include "servidor/app/respuestas.h"

namespace servidor::datos {

app::Respuesta abrir_carpeta_de_datos(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  return app::responder_no_encontrado(estado, pedido.ruta);
}

app::Respuesta eliminar_datos_locales(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  return app::responder_no_encontrado(estado, pedido.ruta);
}

app::Respuesta descargar_datos(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  return app::responder_no_encontrado(estado, pedido.ruta);
}

}  // namespace servidor::datos
