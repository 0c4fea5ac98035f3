/*
 * Answers the pipeline's access questions with fixed results or by passing them on, without state
 * of its own. The early device check, the session lookup, the rate gate and the route rule return
 * empty values, which the caller takes as "nothing to act on". The one decision that depends on
 * the request is in exigir_rol; the other two role checks go through it, so a change there reaches
 * all three.
 */
#include "servidor/acceso_http/costuras.h"

#include "servidor/app/respuestas.h"
#include "servidor/main/estado.h"

namespace servidor::acceso_http {

ResultadoTemprano comprobar_aparato_del_pedido(const main::EstadoServidor&, const app::PedidoEntrante&) {
  return std::monostate{};
}

std::variant<OrigenPedido, app::Respuesta> comprobar_firma_pedido(const main::EstadoServidor&,
                                                                  const app::PedidoEntrante& pedido,
                                                                  const std::optional<AparatoFirmante>&) {
  return OrigenPedido{OrigenIp{pedido.ip_cliente}};
}

std::variant<OrigenPedido, app::Respuesta> comprobar_firma_con_resumen(const main::EstadoServidor& estado,
                                                                       const app::PedidoEntrante& pedido,
                                                                       const std::optional<AparatoFirmante>& firmante,
                                                                       std::string_view) {
  return comprobar_firma_pedido(estado, pedido, firmante);
}

ResultadoAutorizacion exigir_rol(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                 nucleo::RolesPermitidos) {
  // Both halves are needed: with `sin_auth` set, a request from another machine still gets the
  // 401. The roles parameter has no name because neither outcome depends on it.
  if (estado.sin_auth && es_pedido_de_la_pc_local(pedido.ip_cliente, pedido.cabeceras)) return SinUsuario{};
  return app::respuesta_error_json(401, "no autenticado");
}

ResultadoAutorizacion exigir_rol_completo(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                          nucleo::RolesPermitidos roles) {
  return exigir_rol(estado, pedido, roles);
}

puro::Resultado<std::optional<nucleo::IdentidadSesion>, app::Respuesta> exigir_rol_resumido(
    const main::EstadoServidor& estado, const app::PedidoEntrante& pedido, nucleo::RolesPermitidos roles) {
  auto r = exigir_rol(estado, pedido, roles);
  // The refusal is moved out of `r`, which is not read again on this path.
  if (auto* refusal = std::get_if<app::Respuesta>(&r)) return puro::falla(std::move(*refusal));
  // The token is left behind: the identity carries the id, the name and the role.
  if (auto* s = std::get_if<SesionUsuario>(&r))
    return std::optional<nucleo::IdentidadSesion>(nucleo::IdentidadSesion{s->id_usuario, s->nombre, s->rol});
  // Reached for SinUsuario. This is a success holding an empty optional, so a caller must test for
  // the refusal first and then for the identity.
  return std::optional<nucleo::IdentidadSesion>();
}

std::optional<SesionUsuario> sesion_opcional(const main::EstadoServidor&, const app::PedidoEntrante&) {
  return std::nullopt;
}

std::optional<app::Respuesta> frenar_ritmo_pedidos(const main::EstadoServidor&, const app::PedidoEntrante&,
                                                   std::string_view, std::optional<std::string_view>, std::uint32_t,
                                                   std::uint32_t) {
  return std::nullopt;
}

std::optional<std::string_view> regla_de_ruta_acceso(std::string_view, std::string_view) { return std::nullopt; }

app::Respuesta atender_acceso(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                              const OrigenPedido&) {
  return app::responder_no_encontrado(estado, pedido.ruta);
}

}  // namespace servidor::acceso_http
