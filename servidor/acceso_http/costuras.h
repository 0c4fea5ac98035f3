// Access-control services the request pipeline calls, which the access
// subsystem has not built yet. Each keeps its final name and shape and does
// the least that fails closed: no request is ever let through that the
// real check could refuse, except the development pass of this PC, which is
// built whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "acceso/firma.h"
#include "nucleo/servicios.h"
#include "servidor/acceso_http/lugar.h"
#include "servidor/app/pedido_entrante.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::acceso_http {

// What the early device check hands on: the signature as received, the
// device's key, its id and the counter.
using AparatoFirmante = ::acceso::firma::AparatoFirmante;

// The early device check, before the body is read: a refusal, the accepted
// signature headers, or nothing when no signature is required. Now: nothing
// (no device can be paired yet).
using ResultadoTemprano = std::variant<std::monostate, AparatoFirmante, app::Respuesta>;
ResultadoTemprano comprobar_aparato_del_pedido(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido);

// The signature check with the body (or, for a streamed upload, its
// SHA-256 in hexadecimal): a refusal or the request's origin. Now: the
// client address.
std::variant<OrigenPedido, app::Respuesta> comprobar_firma_pedido(const main::EstadoServidor& estado,
                                                                  const app::PedidoEntrante& pedido,
                                                                  const std::optional<AparatoFirmante>& firmante);
std::variant<OrigenPedido, app::Respuesta> comprobar_firma_con_resumen(
    const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
    const std::optional<AparatoFirmante>& firmante, std::string_view resumen_hex);

// The session named by the request's token. The sessions issue gives it
// its table list and chosen station.
struct SesionUsuario {
  std::int64_t id_usuario = 0;
  std::string nombre;
  std::string rol;
  std::string token;
};

// A staff role check: a finished refusal, the development pass of this PC,
// or the session.
struct SinUsuario {};
using ResultadoAutorizacion = std::variant<app::Respuesta, SinUsuario, SesionUsuario>;

// With `sin_auth` set and a request of this PC (es_pedido_de_la_pc_local):
// the development pass, nothing else looked at. Otherwise, until sessions
// exist: 401 {"error": "no autenticado"}.
ResultadoAutorizacion exigir_rol(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                 nucleo::RolesPermitidos roles);
ResultadoAutorizacion exigir_rol_completo(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                          nucleo::RolesPermitidos roles);
// The same, as route handlers see it: a refusal, or the identity (none for
// the development pass).
puro::Resultado<std::optional<nucleo::IdentidadSesion>, app::Respuesta> exigir_rol_resumido(
    const main::EstadoServidor& estado, const app::PedidoEntrante& pedido, nucleo::RolesPermitidos roles);

// The request's session when it has a usable one. Now: none.
std::optional<SesionUsuario> sesion_opcional(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido);

// The request-rate gate: nothing to go on, or the 429 answer. Now: it
// always lets the request go on.
std::optional<app::Respuesta> frenar_ritmo_pedidos(const main::EstadoServidor& estado,
                                                   const app::PedidoEntrante& pedido, std::string_view alcance,
                                                   std::optional<std::string_view> ficha, std::uint32_t por_minuto,
                                                   std::uint32_t por_hora);

// The rule of the access route a request names. Now: none, so no request is
// handed to the access API.
std::optional<std::string_view> regla_de_ruta_acceso(std::string_view metodo, std::string_view ruta);

// The access API's answer to a request classified under one of its rules.
// Never reached while regla_de_ruta_acceso names none.
app::Respuesta atender_acceso(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                              const OrigenPedido& origen);

}  // namespace servidor::acceso_http
