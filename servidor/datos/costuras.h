// The three data routes of the access module (open the data folder, delete
// the local data, download the data folder), which the backup and recovery
// issue has not built yet. Each will answer its request completely,
// including its own check of the role admin; until then they answer not
// found.
#pragma once

#include "servidor/app/pedido_entrante.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::datos {

// POST "/api/admin/datos/abrir-carpeta".
app::Respuesta abrir_carpeta_de_datos(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido);
// POST "/api/admin/datos/eliminar".
app::Respuesta eliminar_datos_locales(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido);
// GET "/api/admin/datos/descargar".
app::Respuesta descargar_datos(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido);

}  // namespace servidor::datos
