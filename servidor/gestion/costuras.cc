/*
 * Serves the administration and invoicing endpoints from a constant table that pairs an endpoint
 * name with its role list and its handler. A call looks the name up, authorises against the roles
 * of the entry found and then runs the handler, so no handler starts before its role check has
 * passed. A name outside the table gives an empty optional and the session is never asked. The
 * handlers share one signature and mostly pass on just the arguments their endpoint function
 * takes, while the metrics download and the setup checklist are put together here. The code keeps
 * no mutable state of its own.
 */
#include "servidor/gestion/costuras.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "caja/rutas/marco.h"
#include "nucleo/respuesta_error.h"
#include "servidor/gestion/estado_fiscal.h"
#include "servidor/gestion/prueba_celular.h"
#include "servidor/gestion/puesta_en_marcha.h"
#include "servidor/gestion/qr_mesas.h"
#include "servidor/gestion/sugerencias.h"
#include "servidor/main/estado.h"
#include "servidor/metricas/descarga.h"

namespace servidor::gestion {
namespace {

namespace fs = std::filesystem;
using nucleo::IdentidadSesion;
using nucleo::PeticionHttp;
using nucleo::RespuestaApi;
using nucleo::Servicios;
using Pase = std::optional<IdentidadSesion>;

// GET /api/admin/metricas-respuesta/descargar: the ZIP of the response
// metrics as a streamed file whose temporary folder goes with the transfer;
// 404 with nothing measured, 500 when it cannot be built. Without a meter
// of the state, one of the moment reads the host folder's files.
RespuestaApi descargar_metricas_respuesta(const main::EstadoServidor& estado) {
  std::shared_ptr<metricas::MedidorRespuesta> medidor = estado.registro_metricas;
  if (!medidor) {
    // Having neither a meter nor a host folder to read from counts as nothing measured, so it gets
    // the same 404 as an empty measurement, not a 500.
    if (!estado.casa_host) return nucleo::respuesta_json_error(404, "Todavía no hay mediciones.");
    medidor = std::make_shared<metricas::MedidorRespuesta>(*estado.casa_host);
  }
  auto hoy = puro::tiempo::hoy_paraguay(puro::tiempo::reloj_sistema());
  if (!hoy) return nucleo::respuesta_json_error(500, "No se pudieron descargar las mediciones.");
  auto zip = metricas::armar_zip_metricas(*medidor, *hoy);
  // The result has two levels: an empty outer one means the ZIP could not be built (500), an empty
  // inner one means the build went well but had nothing to pack (404). The outer test has to come
  // first, because the inner one dereferences it.
  if (!zip) return nucleo::respuesta_json_error(500, "No se pudieron descargar las mediciones.");
  if (!*zip) return nucleo::respuesta_json_error(404, "Todavía no hay mediciones.");
  // The response carries this guard, so the temporary folder lives as long as the answer does.
  // Were it left in the local result, the folder would be deleted on return, before the file is
  // sent. Moving out `carpeta` leaves the sibling member `zip` intact, so the path can still be
  // read below.
  auto guardia = std::make_shared<acceso::paquete::CarpetaTemporal>(std::move((*zip)->carpeta));
  return RespuestaApi::archivo(200, "application/zip", (*zip)->zip,
                               {{"Content-Disposition", "attachment; filename=metricas-respuesta.zip"},
                                {"Cache-Control", "no-cache"}},
                               std::move(guardia));
}

RespuestaApi puesta_en_marcha(const main::EstadoServidor&, Servicios& servicios, const PeticionHttp&, const Pase&) {
  auto hechos = hechos_puesta_en_marcha(servicios.ruta_base());
  if (!hechos) return nucleo::respuesta_error(hechos.error());
  return RespuestaApi::json(200, respuesta_puesta_en_marcha(*hechos));
}

using Atender = RespuestaApi (*)(const main::EstadoServidor& estado, Servicios& servicios, const PeticionHttp& peticion,
                                 const Pase& pase);

// An entry owns nothing: the name is a view of a string literal and the roles are a pointer to a
// list kept elsewhere, so both must outlive the table.
struct ServidoPorNombre {
  std::string_view endpoint;
  const nucleo::RolesPermitidos* roles;
  Atender atender;
};

// The lambdas capture nothing, which is what lets them convert to the plain function pointer
// `Atender`. The search stops at the first match, so a repeated name would never reach its second
// entry.
const ServidoPorNombre kServidos[] = {
    {"api_registrar_sugerencia", &caja::rutas::kTodos,
     [](const main::EstadoServidor&, Servicios& s, const PeticionHttp& p, const Pase& pase) {
       // Alone among the entries, this one hands on the session's identity; the others need it for
       // nothing beyond the role check.
       return api_registrar_sugerencia(s, p, pase);
     }},
    {"api_listar_sugerencias", &caja::rutas::kAdmin,
     [](const main::EstadoServidor&, Servicios& s, const PeticionHttp& p, const Pase&) {
       return api_listar_sugerencias(s, p);
     }},
    {"api_marcar_sugerencia", &caja::rutas::kAdmin,
     [](const main::EstadoServidor&, Servicios& s, const PeticionHttp& p, const Pase&) {
       return api_marcar_sugerencia(s, p);
     }},
    {"api_puesta_en_marcha", &caja::rutas::kAdmin, puesta_en_marcha},
    {"api_probar_celular_nueva", &caja::rutas::kAdmin,
     [](const main::EstadoServidor& e, Servicios&, const PeticionHttp&, const Pase&) {
       return api_probar_celular_nueva(e);
     }},
    {"api_probar_celular_estado", &caja::rutas::kAdmin,
     [](const main::EstadoServidor& e, Servicios&, const PeticionHttp& p, const Pase&) {
       return atender_prueba_celular(e, p, false);
     }},
    {"api_probar_celular_explicacion", &caja::rutas::kAdmin,
     [](const main::EstadoServidor& e, Servicios&, const PeticionHttp& p, const Pase&) {
       return atender_prueba_celular(e, p, true);
     }},
    {"api_probar_celular_reparar", &caja::rutas::kAdmin,
     [](const main::EstadoServidor& e, Servicios&, const PeticionHttp& p, const Pase&) {
       return api_probar_celular_reparar(e, p);
     }},
    {"api_admin_metricas_respuesta_descargar", &caja::rutas::kAdmin,
     [](const main::EstadoServidor& e, Servicios&, const PeticionHttp&, const Pase&) {
       return descargar_metricas_respuesta(e);
     }},
    {"api_admin_qr_svg", &caja::rutas::kAdmin,
     [](const main::EstadoServidor&, Servicios& s, const PeticionHttp& p, const Pase&) {
       return api_admin_qr_svg(s, p);
     }},
    {"api_facturacion_instalacion", &caja::rutas::kCajero,
     [](const main::EstadoServidor& e, Servicios&, const PeticionHttp&, const Pase&) {
       return atender_estado_fiscal(e, ConsultaFiscal::Instalacion);
     }},
    {"api_facturacion_sin_conciliar", &caja::rutas::kCajero,
     [](const main::EstadoServidor& e, Servicios&, const PeticionHttp&, const Pase&) {
       return atender_estado_fiscal(e, ConsultaFiscal::SinConciliar);
     }},
};

}  // namespace

std::optional<RespuestaApi> atender_endpoint_gestion(const main::EstadoServidor& estado, Servicios& servicios,
                                                     const PeticionHttp& peticion, std::string_view endpoint) {
  const auto* fin = std::end(kServidos);
  const auto* servido =
      std::find_if(std::begin(kServidos), fin, [&](const ServidoPorNombre& s) { return s.endpoint == endpoint; });
  // The comparison is exact, so another case or a trailing blank is a miss. Leaving before
  // `autorizar` keeps this dispatcher from refusing a request that another handler has to judge.
  if (servido == fin) return std::nullopt;
  // The error of a refused authorisation is already a complete answer, so it is moved out as it
  // stands.
  auto pase = servicios.autorizar(*servido->roles);
  if (!pase) return std::move(pase).error();
  return servido->atender(estado, servicios, peticion, *pase);
}

}  // namespace servidor::gestion
