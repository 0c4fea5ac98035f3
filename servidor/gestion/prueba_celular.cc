/*
 * Runs the administration's side of the phone test: it hands out a code, reports on it, explains a
 * missing arrival and repairs the firewall rule. The tests themselves are registered in
 * `redes::probar_celular`, and the nonce returned on creation is the key for the later state and
 * explanation calls. The main port from the server state goes into the address, the firewall check
 * and the repair, so all three concern the same listener.
 */
#include "servidor/gestion/prueba_celular.h"

#include "nucleo/respuesta_error.h"
#include "redes/config_red.h"
#include "redes/esta_pc.h"
#include "redes/firewall/regla_propia.h"
#include "redes/probar_celular.h"
#include "servidor/gestion/revisor_firewall.h"
#include "servidor/main/estado.h"
#include "servidor/main/ip_local.h"
#include "servidor/qr_segno.h"

namespace servidor::gestion {

namespace {

using nucleo::ValorRespuesta;
namespace probar = redes::probar_celular;

// Only reported to the client as `espera_s`; nothing here waits for it.
constexpr int kEsperaSegundos = 30;

// "192.168.0.10:8080/probar" of "http://192.168.0.10:8080".
std::string direccion_visible(std::string_view base) {
  const std::size_t esquema = base.find("://");
  if (esquema != std::string_view::npos) base.remove_prefix(esquema + 3);
  return std::string(base) + "/probar";
}

}  // namespace

nucleo::RespuestaApi api_probar_celular_nueva(const main::EstadoServidor& estado) {
  // An unknown local address becomes an empty text, which ends in the 409 below. This is settled
  // before registering, since a new registration ends the earlier test.
  const std::string base = redes::armar_url_http(main::averiguar_ip_local().value_or(""), estado.puerto);
  if (base.empty()) {
    return nucleo::respuesta_json_error(
        409, "No pude averiguar la dirección de esta PC en la red. ¿Está conectada al Wi-Fi o al cable del local?");
  }
  auto nonce = probar::nuevo_nonce();
  if (!nonce) return nucleo::respuesta_error(nucleo::ErrorNegocio::Interno(std::string(acceso::azar::SinAzar::kTexto)));
  probar::registrar_prueba(*nonce);
  // The QR address carries the nonce, while `url_visible` ends at "/probar" so that it is short
  // enough to type.
  const std::string url = base + "/probar/" + *nonce;
  std::optional<std::string> svg = qr_segno::qr_svg(url);
  if (!svg) return nucleo::respuesta_error(nucleo::ErrorNegocio::Interno("el QR no entra"));
  return nucleo::RespuestaApi::json(200, ValorRespuesta::dict({
                                             {"espera_s", ValorRespuesta::entero(kEsperaSegundos)},
                                             {"nonce", ValorRespuesta::texto(*nonce)},
                                             {"svg", ValorRespuesta::texto(std::move(*svg))},
                                             {"url", ValorRespuesta::texto(url)},
                                             {"url_visible", ValorRespuesta::texto(direccion_visible(base))},
                                             {"vida_s", ValorRespuesta::entero(probar::kVida.count())},
                                         }));
}

nucleo::RespuestaApi atender_prueba_celular(const main::EstadoServidor& estado, const nucleo::PeticionHttp& peticion,
                                            bool explicacion) {
  // A request without a nonce looks up the empty text and gets the same 404 as an expired test.
  const std::optional<probar::EstadoPrueba> prueba = probar::consultar_prueba(nucleo::arg_texto(peticion, "nonce").value_or(""));
  if (!prueba) return nucleo::respuesta_json_error(404, "Esta prueba venció. Generá un código nuevo.");
  // The plain state returns before the firewall checker is created, so it does not pay for the
  // slow diagnosis.
  if (!explicacion) return nucleo::RespuestaApi::json(200, probar::estado_a_json(*prueba));
  auto revisor = crear_revisor_firewall(estado.puerto);
  return nucleo::RespuestaApi::json(200, probar::explicar_prueba(*revisor, prueba->llegada.has_value()));
}

nucleo::RespuestaApi api_probar_celular_reparar(const main::EstadoServidor& estado, const nucleo::PeticionHttp& peticion) {
  // The caller's address is checked before anything is launched, because the repair acts on this
  // PC.
  if (!redes::es_direccion_de_esta_pc(peticion.ip_cliente)) {
    return nucleo::respuesta_json_error(
        403,
        "Esto se hace desde la computadora donde corre el POS, no desde un celular ni desde otra terminal. Andá a esa "
        "computadora y abrí el POS ahí.");
  }
  // A cancelled or failed repair is still a 200; the outcome is told only by the `resultado` text.
  return nucleo::RespuestaApi::json(
      200, ValorRespuesta::dict({{"resultado", ValorRespuesta::texto(redes::firewall::reparar_regla(estado.puerto))}}));
}

}  // namespace servidor::gestion
