// The device signature at the HTTP boundary: which requests another device
// must sign, the check of the signature headers before the body is read,
// and the check of the signature itself once the body is in.
#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "acceso/firma.h"
#include "servidor/acceso_http/lugar.h"
#include "servidor/app/pedido_entrante.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::acceso_http {

// What the early check hands on: the signature as received, the device's
// key, its id and the counter.
using AparatoFirmante = ::acceso::firma::AparatoFirmante;
using FalloFirma = ::acceso::firma::FalloFirma;

// Whether another device must sign this request: never from this PC's
// address; always with an "x-auth-token" header; never on a public route;
// for GET and HEAD only under "/api/" (a phone loads the staff pages
// unsigned, not the API behind them); for any other method always.
bool exige_firma(const app::PedidoEntrante& pedido);

// 401 (503 for the database kinds) {"error": message, "firma": code}.
app::Respuesta respuesta_fallo_firma(FalloFirma fallo);

// Before the body: nothing when no signature is required, the accepted
// headers of a device that exists and is linked, or the refusal.
using ResultadoTemprano = std::variant<std::monostate, AparatoFirmante, app::Respuesta>;
ResultadoTemprano comprobar_aparato_del_pedido(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido);

// With the body (or, for a streamed upload, its SHA-256 in hexadecimal):
// the client address as the origin when the early check gave nothing;
// otherwise the signature over the request is checked and its counter spent
// before anything else runs: the device as the origin, or the refusal.
std::variant<OrigenPedido, app::Respuesta> comprobar_firma_pedido(const main::EstadoServidor& estado,
                                                                  const app::PedidoEntrante& pedido,
                                                                  const std::optional<AparatoFirmante>& firmante);
std::variant<OrigenPedido, app::Respuesta> comprobar_firma_con_resumen(
    const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
    const std::optional<AparatoFirmante>& firmante, std::string_view resumen_hex);

}  // namespace servidor::acceso_http
