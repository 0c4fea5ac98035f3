/*
 * Resolves who sent a request and turns that into a role decision or a rate decision. The token is
 * looked up on a connection opened for the request, then checked against the place and the device
 * it comes from, which yields a ResultadoSesion. exigir_rol_de maps each outcome to a response or
 * a session, while the sesion_usable and sesion_opcional families reduce it to an optional
 * session. The rate functions share the counter held by the server state and need just the role
 * from that lookup.
 */
#include "servidor/acceso_http/sesion.h"

#include "acceso/aparatos.h"
#include "acceso/instalacion.h"
#include "acceso/ritmo.h"
#include "nucleo/error_sqlite.h"
#include "servidor/acceso_http/cuerpos.h"
#include "servidor/app/respuestas.h"
#include "servidor/main/estado.h"

namespace servidor::acceso_http {

namespace auth = ::acceso::auth;
namespace sesiones = ::acceso::sesiones;

namespace {

// The request's access connection, or "abrir la base: {error}".
puro::Resultado<nucleo::ConexionBd, std::string> abrir_base_del_pedido(const main::EstadoServidor& estado) {
  // Both failure paths above this helper depend on its text form: abrir_conexion_pedido turns it
  // into a finished response, and buscar_sesion_del_pedido hands it on for the caller to decide.
  auto c = ::acceso::instalacion::abrir_base_con_acceso(estado.ruta_base,
                                                        ::acceso::instalacion::ruta_acceso_db(estado.carpeta_acceso));
  if (!c) return puro::falla("abrir la base: " + c.error().texto);
  return std::move(c).valor();
}

}  // namespace

puro::Resultado<nucleo::ConexionBd, app::Respuesta> abrir_conexion_pedido(const main::EstadoServidor& estado) {
  auto c = abrir_base_del_pedido(estado);
  if (!c) return puro::falla(respuesta_error_interno(c.error()));
  return std::move(c).valor();
}

LugarPedido lugar_del_pedido(const app::PedidoEntrante& pedido) {
  if (pedido.aparato_verificado) return LugarPedido::aparato(*pedido.aparato_verificado);
  if (es_ip_de_esta_pc(pedido.ip_cliente)) return LugarPedido::pc();
  return LugarPedido::otro();
}

// Runs three checks in order: the token names a session, the session belongs to this place, and
// the device admits the person. A failed read in any of them returns an ErrorAuth, kept apart from
// SinSesion so that callers can tell a database failure from a missing login.
ResultadoSesion sesion_del_pedido(nucleo::Conexion& c, const app::PedidoEntrante& pedido) {
  const std::string_view token = token_del_pedido(pedido.cabeceras).value_or("");
  auto buscada = auth::sesion_por_token(c, token);
  if (!buscada) return std::move(buscada).error();
  // Two levels: the outer result says whether the lookup worked, the inner optional whether it
  // found a session.
  if (!*buscada) return SinSesion{};
  SesionUsuario& s = **buscada;
  const LugarPedido lugar = lugar_del_pedido(pedido);
  auto en_su_lugar = sesiones::comprobar_lugar(c, token, lugar);
  if (!en_su_lugar) return auth::ErrorAuth(en_su_lugar.error());
  // Here a value is the refusal and an empty optional means the place is right. The message is
  // copied into the result; the code can stay a view because it is a literal.
  if (*en_su_lugar) return NegativaSesion{std::string(**en_su_lugar), "otro_aparato"};
  // Needs the session found above, since admission is decided per person; requests from this PC or
  // elsewhere have no device to ask.
  if (lugar.tipo == LugarPedido::Tipo::Aparato) {
    auto admite = ::acceso::aparatos::aparato_admite_id_usuario(c, lugar.id_aparato, s.id_usuario, s.nombre);
    if (!admite) return auth::ErrorAuth(admite.error());
    if (*admite) return NegativaSesion{std::move(**admite), "aparato_sin_permiso"};
  }
  return std::move(s);
}

SesionBuscada buscar_sesion_del_pedido(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  auto c = abrir_base_del_pedido(estado);
  if (!c) return puro::falla(std::move(c).error());
  return sesion_del_pedido(c->conexion, pedido);
}

bool con_pase_de_desarrollo(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  return estado.sin_auth && es_pedido_de_la_pc_local(pedido.ip_cliente, pedido.cabeceras);
}

ResultadoAutorizacion exigir_rol(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                 nucleo::RolesPermitidos roles) {
  // Comes before the lookup so that the pass works without touching the database.
  if (con_pase_de_desarrollo(estado, pedido)) return SinUsuario{};
  return exigir_rol_de(buscar_sesion_del_pedido(estado, pedido), roles);
}

ResultadoAutorizacion exigir_rol_de(const SesionBuscada& buscada, nucleo::RolesPermitidos roles) {
  // Has to come first, as the result may be dereferenced only when the lookup produced one.
  if (!buscada) return respuesta_error_interno(buscada.error());
  const ResultadoSesion& r = *buscada;
  if (std::holds_alternative<SinSesion>(r)) return app::respuesta_error_json(401, "no autenticado");
  if (const auto* no = std::get_if<NegativaSesion>(&r))
    return app::respuesta_json(401, app::json_objeto({{"error", app::json_texto(no->mensaje)},
                                                      {"sesion", app::json_texto(std::string(no->codigo))}}));
  if (const auto* e = std::get_if<auth::ErrorAuth>(&r)) return respuesta_error_auth(*e);
  // The three other alternatives have returned by now, so this get cannot throw.
  const SesionUsuario& s = std::get<SesionUsuario>(r);
  for (std::string_view rol : roles)
    if (rol == s.rol) return s;
  // Reached when no role matched. For the roles "admin" and "gerencia" the message ends in "admin,
  // gerencia", in the order the caller gave them.
  std::string lista;
  for (std::string_view rol : roles) {
    if (!lista.empty()) lista += ", ";
    lista += rol;
  }
  return app::respuesta_error_json(403, "requiere rol: " + lista);
}

ResultadoAutorizacion exigir_rol_completo(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                          nucleo::RolesPermitidos roles) {
  return exigir_rol(estado, pedido, roles);
}

// Takes the result by value so the strings can be moved out. The token is not passed on: route
// handlers receive the id, name and role.
puro::Resultado<std::optional<nucleo::IdentidadSesion>, app::Respuesta> resumir_autorizacion(ResultadoAutorizacion r) {
  if (auto* no = std::get_if<app::Respuesta>(&r)) return puro::falla(std::move(*no));
  if (auto* s = std::get_if<SesionUsuario>(&r))
    return std::optional<nucleo::IdentidadSesion>(
        nucleo::IdentidadSesion{s->id_usuario, std::move(s->nombre), std::move(s->rol)});
  return std::optional<nucleo::IdentidadSesion>();
}

// An empty token counts as none, and so does one with a byte that cabecera_visible rejects.
bool trae_token(const app::PedidoEntrante& pedido) { return !token_del_pedido(pedido.cabeceras).value_or("").empty(); }

// SinSesion and NegativaSesion both end as an empty optional; a connection that did not open and
// an ErrorAuth become responses. The session is copied because the caller keeps the lookup and may
// read it again.
puro::Resultado<std::optional<SesionUsuario>, app::Respuesta> sesion_usable_o_falla(const SesionBuscada& buscada) {
  if (!buscada) return puro::falla(respuesta_error_interno(buscada.error()));
  if (const auto* s = std::get_if<SesionUsuario>(&*buscada)) return std::optional<SesionUsuario>(*s);
  if (const auto* e = std::get_if<auth::ErrorAuth>(&*buscada)) return puro::falla(respuesta_error_auth(*e));
  return std::optional<SesionUsuario>();
}

puro::Resultado<std::optional<SesionUsuario>, app::Respuesta> sesion_opcional_o_falla(
    const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  if (!trae_token(pedido)) return std::optional<SesionUsuario>();
  return sesion_usable_o_falla(buscar_sesion_del_pedido(estado, pedido));
}

std::optional<SesionUsuario> sesion_usable(const SesionBuscada& buscada) {
  if (!buscada) return std::nullopt;
  if (const auto* s = std::get_if<SesionUsuario>(&*buscada)) return *s;
  return std::nullopt;
}

std::optional<SesionUsuario> sesion_opcional(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  if (!trae_token(pedido)) return std::nullopt;
  return sesion_usable(buscar_sesion_del_pedido(estado, pedido));
}

std::optional<app::Respuesta> frenar_ritmo_pedidos(const main::EstadoServidor& estado,
                                                   const app::PedidoEntrante& pedido, std::string_view alcance,
                                                   std::optional<std::string_view> ficha, std::uint32_t por_minuto,
                                                   std::uint32_t por_hora) {
  // The lookup runs before the exemption is evaluated in the other overload, so damage met while
  // reading the session already counts there. The role is passed as a view into s, which lives
  // until that call returns.
  const auto s = sesion_opcional(estado, pedido);
  return frenar_ritmo_pedidos(estado, pedido, s ? std::optional<std::string_view>(s->rol) : std::nullopt, alcance,
                              ficha, por_minuto, por_hora);
}

namespace {

// The staff pass uncounted; so does a request whose work met damage (or
// read a file protected for it, whose sessions may be gone from what it
// shows): it answers as the verdict on the data leads, not as its route,
// and what it read decides no count.
bool exento_del_ritmo(std::optional<std::string_view> rol) {
  // The role "gerencia" is not in this list, so its requests are counted like a customer's.
  return (rol && (*rol == "cajero" || *rol == "admin" || *rol == "mozo")) || nucleo::hay_dano_visto();
}

std::optional<app::Respuesta> respuesta_del_ritmo(const puro::Resultado<puro::Nada, ::acceso::ritmo::NegativaRitmo>& r) {
  if (r) return std::nullopt;
  app::Respuesta no = app::respuesta_error_json(429, std::string(r.error().mensaje));
  // The wait comes from the limiter's own verdict, in seconds, as Retry-After expects.
  no.cabeceras.poner("retry-after", std::to_string(r.error().segundos));
  return no;
}

}  // namespace

std::optional<app::Respuesta> frenar_ritmo_pedidos(const main::EstadoServidor& estado,
                                                   const app::PedidoEntrante& pedido,
                                                   std::optional<std::string_view> rol, std::string_view alcance,
                                                   std::optional<std::string_view> ficha, std::uint32_t por_minuto,
                                                   std::uint32_t por_hora) {
  // Built by armar_estado; a state without it counts nothing.
  if (exento_del_ritmo(rol) || !estado.ritmo_pedidos) return std::nullopt;
  // The key separates the counts: both limits apply to one combination of scope, ficha and
  // address, and are measured on the server's time since start.
  const std::string clave = ::acceso::ritmo::clave_ritmo(alcance, ficha, pedido.ip_cliente);
  return respuesta_del_ritmo(estado.ritmo_pedidos->permitir(clave, por_minuto, por_hora, estado.ms_desde_inicio()));
}

std::optional<app::Respuesta> frenar_rechazo(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                             std::optional<std::string_view> rol) {
  // No limits are passed in here, unlike permitir above; the caller supplies just the address and
  // the time.
  if (exento_del_ritmo(rol) || !estado.ritmo_pedidos) return std::nullopt;
  return respuesta_del_ritmo(estado.ritmo_pedidos->contar_rechazo(pedido.ip_cliente, estado.ms_desde_inicio()));
}

}  // namespace servidor::acceso_http
