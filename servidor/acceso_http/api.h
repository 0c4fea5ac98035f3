// The access module's own routes: the entry redirect, the login and
// first-run pages, login and logout, the first administrator, the user
// administration, the guest check-in and the data routes; every other
// access route goes on to the access screens.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "servidor/acceso_http/lugar.h"
#include "servidor/app/pedido_entrante.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::acceso_http {

// The rule of the access route a method and decoded path name: first the
// access API's own rules, then the permission rows of the access module
// (HEAD as GET); nothing otherwise, also for an access path under another
// method.
std::optional<std::string_view> regla_de_ruta_acceso(std::string_view metodo, std::string_view ruta);

// The answer to a request classified under an access rule, chosen by the
// rule text (the lookup already settled the method).
app::Respuesta atender_acceso(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                              std::string_view regla, const OrigenPedido& origen);

// The PC's address on the local network, ":" and the main port: what the
// first-run page shows phones to open; empty when the PC has no such
// address.
std::string direccion_de_instalacion(const main::EstadoServidor& estado);

}  // namespace servidor::acceso_http
