// Who a request is and what it may do: the request's access connection, the
// staff session named by its "x-auth-token" header (checked against the
// place where it was opened and the device it comes from), the role checks
// every staff handler runs, with the development pass of this PC, and the
// request-rate gate of the customers' routes.
//
// A route handler of the route tables reaches these through nucleo::Servicios
// (autorizar, sesion_opcional, frenar); the access handlers call them
// directly:
//
//   auto rol = exigir_rol(estado, pedido, {"admin", "gerencia"});
//   if (auto* no = std::get_if<app::Respuesta>(&rol)) return std::move(*no);
//   if (auto* s = std::get_if<SesionUsuario>(&rol)) ...  // s->id_usuario, s->rol, s->token
//   // SinUsuario: the development pass, no user to act as.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "acceso/auth/error_auth.h"
#include "acceso/auth/sesion.h"
#include "acceso/sesiones.h"
#include "nucleo/conexion.h"
#include "nucleo/servicios.h"
#include "puro/resultado.h"
#include "servidor/acceso_http/lugar.h"
#include "servidor/app/pedido_entrante.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::acceso_http {

using SesionUsuario = ::acceso::auth::SesionUsuario;
using LugarPedido = ::acceso::sesiones::LugarPedido;

// The request's access connection: the business database with acceso.db
// attached. A failure is the 500 page, with "abrir la base: {error}" on the
// standard error stream.
puro::Resultado<nucleo::ConexionBd, app::Respuesta> abrir_conexion_pedido(const main::EstadoServidor& estado);

// The paired device whose signature the dispatch verified, else this PC for
// its own address, else elsewhere.
LugarPedido lugar_del_pedido(const app::PedidoEntrante& pedido);

// A session that is refused where it is used: the message for the user and
// "otro_aparato" (opened at another place) or "aparato_sin_permiso" (the
// device does not admit the person).
struct NegativaSesion {
  std::string mensaje;
  std::string_view codigo;
};
struct SinSesion {};
using ResultadoSesion = std::variant<SesionUsuario, SinSesion, NegativaSesion, ::acceso::auth::ErrorAuth>;

ResultadoSesion sesion_del_pedido(nucleo::Conexion& c, const app::PedidoEntrante& pedido);

// sesion_del_pedido on the request's access connection, opened for it; or
// why that connection could not be opened ("abrir la base: {error}"). A
// caller that needs the session more than once in a request keeps this
// result (nucleo::Servicios does, for the handlers of the route tables).
using SesionBuscada = puro::Resultado<ResultadoSesion, std::string>;
SesionBuscada buscar_sesion_del_pedido(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido);

// A role check: a finished refusal (401, 403 or 500), the development pass
// of this PC, or the session.
struct SinUsuario {};
using ResultadoAutorizacion = std::variant<app::Respuesta, SinUsuario, SesionUsuario>;

// POS_SIN_AUTH and a request of this PC (es_pedido_de_la_pc_local).
bool con_pase_de_desarrollo(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido);

// With con_pase_de_desarrollo: the development pass, without opening the
// database. Otherwise the session passes when the role chosen at login is
// one of `roles` (byte for byte); 401 {"error": "no autenticado"} without a
// valid session; 401 {"error", "sesion"} for a session refused at this
// place; 403 {"error": "requiere rol: " + the roles joined with ", "} for
// any other role.
ResultadoAutorizacion exigir_rol(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                 nucleo::RolesPermitidos roles);
// The same check on a session already looked up (no development pass); a
// lookup that could not open the database is the 500 page.
ResultadoAutorizacion exigir_rol_de(const SesionBuscada& buscada, nucleo::RolesPermitidos roles);
// The same; named for the callers that keep the whole session (the access
// screens, the backup upload).
ResultadoAutorizacion exigir_rol_completo(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                          nucleo::RolesPermitidos roles);
// A role check as route handlers see it: a refusal, or the identity (none
// for the development pass).
puro::Resultado<std::optional<nucleo::IdentidadSesion>, app::Respuesta> resumir_autorizacion(ResultadoAutorizacion r);

// The request's session when it has a usable one; every other outcome
// (none, refused, a failure) is nothing. Without a token (trae_token)
// nothing is looked up: the customers' requests do not pay for a
// connection.
std::optional<SesionUsuario> sesion_opcional(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido);
// The same, but a session that could not be read (the database failed) is
// the 500 page instead of nothing: a failure is not an ended session.
puro::Resultado<std::optional<SesionUsuario>, app::Respuesta> sesion_opcional_o_falla(
    const main::EstadoServidor& estado, const app::PedidoEntrante& pedido);
bool trae_token(const app::PedidoEntrante& pedido);
// The usable session of a lookup already made.
std::optional<SesionUsuario> sesion_usable(const SesionBuscada& buscada);
// The same, with a lookup that failed as the 500 page.
puro::Resultado<std::optional<SesionUsuario>, app::Respuesta> sesion_usable_o_falla(const SesionBuscada& buscada);

// The request-rate gate: sessions in the roles cajero, admin and mozo pass
// uncounted; anyone else is counted under clave_ritmo(alcance, ficha,
// address). Nothing to go on, or 429 {"error"} with Retry-After.
std::optional<app::Respuesta> frenar_ritmo_pedidos(const main::EstadoServidor& estado,
                                                   const app::PedidoEntrante& pedido, std::string_view alcance,
                                                   std::optional<std::string_view> ficha, std::uint32_t por_minuto,
                                                   std::uint32_t por_hora);
// The same, for a caller that has the request's sesion_opcional already:
// `rol` is its role, none without a usable session.
std::optional<app::Respuesta> frenar_ritmo_pedidos(const main::EstadoServidor& estado,
                                                   const app::PedidoEntrante& pedido,
                                                   std::optional<std::string_view> rol, std::string_view alcance,
                                                   std::optional<std::string_view> ficha, std::uint32_t por_minuto,
                                                   std::uint32_t por_hora);
// A request of a limited route that failed that route's own checks: counted
// under its address alone, apart from the honest requests
// (acceso::ritmo::RitmoCompartido::contar_rechazo), with the same
// exemptions. Nothing to go on, or the 429.
std::optional<app::Respuesta> frenar_rechazo(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                             std::optional<std::string_view> rol);

}  // namespace servidor::acceso_http
