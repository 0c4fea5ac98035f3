// The device screens: the administration of paired devices
// ("/admin/aparatos"), the page a phone opens from the pairing QR code
// ("/vincular") and their JSON routes.
//
// A pairing always starts on this PC: the QR code carries the device key in
// its link's fragment, and the link is handed only to a request of this PC,
// so the key never crosses the network.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "servidor/acceso_http/lugar.h"
#include "servidor/app/pedido_entrante.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::acceso_pantallas {

// The seven device rules, by the permission row's pattern the request
// matched; any other pattern answers 404 {"error": "no encontrado"}.
app::Respuesta atender_aparatos(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                const acceso_http::OrigenPedido& origen, std::string_view regla);

bool es_ruta_de_aparatos(std::string_view regla);

// Where a phone reaches the pairing page: the staff port over plain HTTP
// when there is one, else HTTPS when it is listening (with a host name its
// certificate covers), else the main port; the host is the PC's LAN address
// or 127.0.0.1.
std::string direccion_para_vincular(const main::EstadoServidor& estado);

// The pairing QR picture of a link: level M, the generator's own version and
// mask, black on white, a quiet zone of 4 modules and the smallest whole
// module size that makes it at least 280 pixels wide; none when the link
// does not fit any QR version.
std::optional<std::string> svg_para_vincular(std::string_view enlace);

}  // namespace servidor::acceso_pantallas
