// The analysis routes of the administration page (metrics, reports,
// comparisons, inbox): what every handler of the group does first, the
// readers of their integer arguments, the CSV download answer, and the two
// metric endpoints. Handlers keep no state and write nothing; every
// operation they call opens its own connection on Servicios::ruta_base().
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "caja/rutas/administracion.h"
#include "caja/rutas/marco.h"
#include "nucleo/error_negocio.h"
#include "nucleo/peticion.h"
#include "nucleo/respuesta_api.h"
#include "nucleo/servicios.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"

namespace servidor::gestion {

// What every handler of the group is.
using ManejoAnalisis = nucleo::RespuestaApi(nucleo::Servicios&, const nucleo::PeticionHttp&);

// The first call of every handler of the group: the role check, then the
// rule that keeps a gerencia session from writing unless the owner allowed
// it. The pass carries the session's identity (none when access control
// let the request in without a user: no gerencia rule applies to it); a
// refusal is the finished answer to return as it is.
inline puro::Resultado<std::optional<nucleo::IdentidadSesion>, nucleo::RespuestaApi> autorizar_ruta_analisis(
    nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion, nucleo::RolesPermitidos roles) {
  return caja::rutas::pase_con_roles(servicios, peticion, roles);
}

// The prologue, then the body on the request's context: its value
// answered with 200, or its error's answer.
template <class F>
nucleo::RespuestaApi responder_analisis(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion,
                                        nucleo::RolesPermitidos roles, F&& cuerpo) {
  auto pase = autorizar_ruta_analisis(servicios, peticion, roles);
  if (!pase) return std::move(pase).error();
  const caja::rutas::Contexto c{servicios, peticion, std::move(*pase)};
  return caja::rutas::responder(cuerpo(c));
}

// Python's int() of a text within 64 bits, as the cash desk's reports read it.
using caja::rutas::entero_de_texto;

// The query argument as an integer: none when absent or empty, else
// entero_de_texto of its text. (caja::rutas::entero_de_consulta is the
// reader of the routes that parse any present argument, even empty.)
puro::Resultado<std::optional<int64_t>, nucleo::ErrorNegocio> entero_opcional(const caja::rutas::Contexto& c,
                                                                              std::string_view nombre);

// The cost-hiding gate of the metric routes. None: go on. It only stops a
// gerencia session: always on a real-cost key, and on a registry metric
// that shows costs or profits while gerencia_ve_costos is off (or the
// settings cannot be read: that error's answer). Keys outside the registry
// go on: the route answers them.
std::optional<nucleo::RespuestaApi> control_metrica_gerencia(nucleo::Servicios& servicios,
                                                             const std::optional<nucleo::IdentidadSesion>& identidad,
                                                             std::string_view clave);

// 200 with the CSV text, its type "text/csv; charset=utf-8" and
// `attachment; filename="<nombre>"` (the name as it is: the callers' names
// are fixed keys and dates).
nucleo::RespuestaApi respuesta_csv(std::string texto, const std::string& nombre_de_archivo);

// The keys sorted by their bytes, each once, as a JSON list of texts.
nucleo::ValorRespuesta claves_disponibles(std::vector<std::string_view> claves);

// GET /api/admin/metricas/<clave>: the registry metric's result as JSON
// (404 with the 24 keys for any other clave), for admin and gerencia.
nucleo::RespuestaApi api_admin_metrica(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion);
// GET /api/admin/metricas/<clave>/csv: the metric's rows, or one of the
// two real-cost lists, as a CSV download (404 with the 26 keys).
nucleo::RespuestaApi api_admin_metrica_csv(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion);

}  // namespace servidor::gestion
