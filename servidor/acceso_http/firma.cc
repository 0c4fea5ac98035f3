/*
 * Decides which requests need a device signature and checks it in two steps around the reading of
 * the body. comprobar_aparato_del_pedido reads the three signature headers and yields the signing
 * device; the caller keeps that result and passes it to one of the two later checks, which share
 * con_firma. An empty result there means the client address becomes the origin, so the early
 * result must be handed on unchanged. Each step opens its own database connection, and none stays
 * open while the body arrives.
 */
#include "servidor/acceso_http/firma.h"

#include "acceso/auth/permisos.h"
#include "acceso/cripto.h"
#include "acceso/instalacion.h"
#include "servidor/app/respuestas.h"
#include "servidor/main/estado.h"

namespace servidor::acceso_http {

namespace firma = ::acceso::firma;
namespace instalacion = ::acceso::instalacion;

namespace {

// Keeps a busy database apart from one that cannot be used, so that the client gets a different
// code for each.
FalloFirma fallo_de_base(const nucleo::ErrorSqlite& e) {
  return firma::es_base_ocupada(e) ? FalloFirma::BaseOcupada : FalloFirma::BaseNoDisponible;
}

// The path with its query exactly as sent: what the device signed.
std::string ruta_y_consulta(const app::PedidoEntrante& p) {
  // The raw path is used because a decoded one could differ from the signed bytes. A query that is
  // present but empty still adds its "?".
  return p.consulta ? p.ruta_cruda + "?" + *p.consulta : p.ruta_cruda;
}

// Holds what both signature checks have in common. `verificar` gets the open connection, the
// device and the signed path, and returns either the device id or a FalloFirma.
template <class Verificar>
std::variant<OrigenPedido, app::Respuesta> con_firma(const main::EstadoServidor& estado,
                                                     const app::PedidoEntrante& pedido,
                                                     const std::optional<AparatoFirmante>& firmante,
                                                     Verificar verificar) {
  if (!firmante) return OrigenPedido{OrigenIp{pedido.ip_cliente}};
  // The window lives in acceso.db alone: no business schema to load.
  auto c = instalacion::abrir_con_acceso(instalacion::ruta_acceso_db(estado.carpeta_acceso));
  if (!c) return respuesta_fallo_firma(fallo_de_base(c.error()));
  auto id = verificar(*c, *firmante, ruta_y_consulta(pedido));
  if (!id) return respuesta_fallo_firma(id.error());
  return OrigenPedido{OrigenAparato{*id}};
}

}  // namespace

bool exige_firma(const app::PedidoEntrante& pedido) {
  // This goes first, so a request from this PC is exempt even when it carries a token.
  if (es_ip_de_esta_pc(pedido.ip_cliente)) return false;
  // Presence counts, not content: an empty header is enough. It is tested before the public
  // routes, so a public GET that carries a token must be signed too.
  if (pedido.cabeceras.tiene("x-auth-token")) return true;
  if (!::acceso::auth::ruta_requiere_sesion(pedido.metodo, pedido.ruta)) return false;
  // For "/nada" from another device, GET passes unsigned and POST does not. The bare "/api/"
  // already counts as under the API.
  if (pedido.metodo == "GET" || pedido.metodo == "HEAD") return pedido.ruta.size() >= 5 && pedido.ruta.starts_with("/api/");
  return true;
}

app::Respuesta respuesta_fallo_firma(FalloFirma fallo) {
  // Status, message and code are all derived from the same `fallo`, so they cannot disagree.
  return app::respuesta_json(static_cast<std::uint16_t>(firma::estado_http_de_fallo(fallo)),
                             app::json_objeto({{"error", app::json_texto(std::string(firma::mensaje_de_fallo(fallo)))},
                                               {"firma", app::json_texto(std::string(firma::codigo_de_fallo(fallo)))}}));
}

ResultadoTemprano comprobar_aparato_del_pedido(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido) {
  if (!exige_firma(pedido)) return std::monostate{};
  // The pairer's check reads the business users beside the device.
  auto sesion = instalacion::abrir_base_con_acceso(estado.ruta_base, instalacion::ruta_acceso_db(estado.carpeta_acceso));
  if (!sesion) return respuesta_fallo_firma(fallo_de_base(sesion.error()));
  // The signature is only carried along here: it covers the body, which has not been read. An
  // unknown device is refused without the cost of reading it.
  auto leido = firma::leer_aparato_firmante(sesion->conexion, cabecera_visible(pedido.cabeceras, "x-aparato"),
                                            cabecera_visible(pedido.cabeceras, "x-contador"),
                                            cabecera_visible(pedido.cabeceras, "x-firma"));
  if (!leido) return respuesta_fallo_firma(leido.error());
  return std::move(*leido);
}

std::variant<OrigenPedido, app::Respuesta> comprobar_firma_pedido(const main::EstadoServidor& estado,
                                                                  const app::PedidoEntrante& pedido,
                                                                  const std::optional<AparatoFirmante>& firmante) {
  // Capturing by reference is fine because con_firma calls the lambda before it returns.
  return con_firma(estado, pedido, firmante, [&](nucleo::Conexion& c, const AparatoFirmante& f, const std::string& ruta) {
    return firma::verificar_pedido_con_cuerpo(c, f, pedido.metodo, ruta, ::acceso::cripto::bytes_de(pedido.cuerpo));
  });
}

std::variant<OrigenPedido, app::Respuesta> comprobar_firma_con_resumen(const main::EstadoServidor& estado,
                                                                       const app::PedidoEntrante& pedido,
                                                                       const std::optional<AparatoFirmante>& firmante,
                                                                       std::string_view resumen_hex) {
  // pedido.cuerpo is not looked at here. The signature is checked against the digest given, so the
  // caller must compute it from the bytes actually received.
  return con_firma(estado, pedido, firmante, [&](nucleo::Conexion& c, const AparatoFirmante& f, const std::string& ruta) {
    return firma::verificar_pedido_firmado(c, f, pedido.metodo, ruta, resumen_hex);
  });
}

}  // namespace servidor::acceso_http
