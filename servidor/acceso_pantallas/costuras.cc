#include "servidor/acceso_pantallas/costuras.h"

#include "servidor/app/respuestas.h"

namespace servidor::acceso_pantallas {

app::Respuesta atender_aparatos(const main::EstadoServidor&, const app::PedidoEntrante&,
                                const acceso_http::OrigenPedido&, std::string_view) {
  return app::respuesta_error_json(404, "no encontrado");
}

}  // namespace servidor::acceso_pantallas
