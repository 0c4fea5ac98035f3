// The system's own dispatch over the route tables: the services handed to
// every handler, the endpoints served by name, and the conversion of a
// handler's result into the HTTP answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/servicios.h"
#include "servidor/acceso_http/lugar.h"
#include "servidor/acceso_http/sesion.h"
#include "servidor/app/pedido_entrante.h"
#include "servidor/despacho_nucleo/busqueda.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::despacho_nucleo {

// Servicios over the shared state and one request, for the length of one
// handler call. The request's session is looked up once, at the first call
// that needs it (autorizar, sesion_opcional, frenar), and kept for the
// others: a handler that gates the rate and then checks its caller makes one
// access lookup.
class ServiciosDelPedido final : public nucleo::Servicios {
 public:
  ServiciosDelPedido(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                     const acceso_http::OrigenPedido& origen, const Parametros& parametros);

  puro::Resultado<std::optional<nucleo::IdentidadSesion>, nucleo::RespuestaApi> autorizar(
      nucleo::RolesPermitidos roles) override;
  const std::filesystem::path& ruta_base() const override;
  std::optional<std::string> carpeta_datos() const override;
  std::optional<std::string> carpeta_host() const override;
  std::optional<std::string> arnes_barrera() const override;
  puro::Resultado<std::optional<nucleo::IdentidadSesion>, nucleo::RespuestaApi> sesion_opcional() override;
  // The limiter's token is the route's `id_sesion` without leading zeros
  // ("0" when nothing remains); a route without one is keyed on the address.
  std::optional<nucleo::RespuestaApi> frenar(std::string_view alcance, std::uint32_t por_minuto,
                                             std::uint32_t por_hora) override;
  std::optional<nucleo::RespuestaApi> frenar_rechazo() override;

 private:
  const acceso_http::SesionBuscada& sesion_buscada();
  // The role of the request's usable session, none without one.
  std::optional<std::string_view> rol_para_el_ritmo();

  const main::EstadoServidor& estado_;
  const app::PedidoEntrante& pedido_;
  const acceso_http::OrigenPedido& origen_;
  const Parametros& parametros_;
  std::optional<acceso_http::SesionBuscada> sesion_;
};

// The answer of a row whose lookup matched: the QR state and the test print
// by name, then the administration dispatcher, then the row's handler.
// None when nothing answers (the chain then answers not found).
std::optional<app::Respuesta> despachar_endpoint(const main::EstadoServidor& estado, app::PedidoEntrante& pedido,
                                                 const acceso_http::OrigenPedido& origen, const RutaRegistrada& ruta,
                                                 Parametros parametros);

// What the request's route row answers from the request's head alone, when
// it has such a check; none lets the body be read.
std::optional<app::Respuesta> responder_antes_del_cuerpo(const main::EstadoServidor& estado,
                                                         const app::PedidoEntrante& pedido);

// A handler's result as the HTTP answer; none for SinRespuesta.
std::optional<app::Respuesta> responder_valor(const main::EstadoServidor& estado, nucleo::RespuestaApi respuesta);

// status (500 outside 100 to 999), the content type when it is a valid
// header value, the body.
app::Respuesta construir_respuesta(int estado, std::string_view tipo_contenido, std::string cuerpo);

}  // namespace servidor::despacho_nucleo
