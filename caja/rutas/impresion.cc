/*
 * Turns screen requests about printing into calls on the print queue, the notices and the printer
 * settings, and turns their results into JSON. Each handler enters through con_roles, then reads
 * the body or the path's id_trabajo if it needs one, and stops with the error's answer before
 * touching the queue when that input is bad. No state is kept between requests; what the handlers
 * share is the database that the request points to.
 */
#include "caja/rutas/impresion.h"

#include "caja/cola/avisos.h"
#include "caja/cola/reimpresion.h"
#include "caja/configuracion/impresora_caja.h"
#include "caja/py/respuesta.h"
#include "caja/rutas/marco.h"
#include "nucleo/entrada.h"
#include "nucleo/respuesta_error.h"
#include "transversal/impresora_envio/cola_windows.h"

namespace caja::rutas {
namespace {

using nucleo::ErrorNegocio;
using nucleo::RespuestaApi;
using nucleo::ValorRespuesta;
using puro::ValorPy;

// Reading and saving the settings both end here, so the screen gets the same row shape after a PUT
// as after a GET.
RespuestaApi impresora_a_respuesta(puro::Resultado<configuracion::ImpresoraConfigurada, ErrorNegocio> r) {
  if (!r) return nucleo::respuesta_error(r.error());
  return RespuestaApi::json(200, py::fila_a_valor_respuesta(std::move(r).valor()));
}

// "caja" (exactly that text), else "estacion:<id>" of an integer destination.
puro::Resultado<std::string, ErrorNegocio> destino_de_prueba(const ValorPy& cuerpo) {
  // An absent "destino" becomes None and goes on to the integer check like any other value that is
  // not "caja", so one place decides what is refused and the message names the station.
  const ValorPy destino = obtener_con_defecto(cuerpo, "destino", ValorPy::None());
  if (destino.es(ValorPy::Tipo::Str) && *destino.como_str() == "caja") return std::string("caja");
  auto id = nucleo::a_entero(destino, "La estación");
  if (!id) return puro::falla(ErrorNegocio::Valor(std::move(id).error()));
  // A destination of 7 becomes "estacion:7". The prefix keeps station ids apart from the plain
  // "caja" text.
  return "estacion:" + std::to_string(*id);
}

}  // namespace

RespuestaApi entrada_api_imprimir_prueba(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kAdmin, [](Contexto& c) {
    auto cuerpo = cuerpo_json(c);
    if (!cuerpo) return nucleo::respuesta_error(cuerpo.error());
    auto destino = destino_de_prueba(*cuerpo);
    if (!destino) return nucleo::respuesta_error(destino.error());
    // The request's thread stays in this call until the queue gives an outcome, so nothing that
    // other requests wait for should be held around it.
    return responder(cola::imprimir_prueba(base_de_la_peticion(c), c.servicios.arnes_barrera(), *destino));
  });
}

RespuestaApi api_impresion_avisos(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kPersonalProduccion, [](Contexto& c) {
    // Printer addresses and technical reasons are for the administrator.
    const bool tecnico = !c.identidad || c.identidad->rol == "admin";
    // A request let through without a user counts as technical, as an admin session does. The
    // other roles on the list get the notices with the flag off.
    return responder(db::listar_avisos_impresion(base_de_la_peticion(c), tecnico));
  });
}

RespuestaApi api_impresion_ya_salio(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kPersonalProduccion, [](Contexto& c) {
    auto id = nucleo::arg_entero(c.peticion, "id_trabajo");
    if (!id) return nucleo::respuesta_error(id.error());
    return responder(db::marcar_aviso_resuelto(base_de_la_peticion(c), *id));
  });
}

RespuestaApi api_impresion_reimprimir(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kPersonalProduccion, [](Contexto& c) {
    auto id = nucleo::arg_entero(c.peticion, "id_trabajo");
    if (!id) return nucleo::respuesta_error(id.error());
    // Answers 201 instead of the default 200 when the reprint succeeds; errors keep the status of
    // their own answer.
    return responder(cola::reimprimir_trabajo(base_de_la_peticion(c), c.servicios.arnes_barrera(), *id), 201);
  });
}

RespuestaApi api_impresora_caja_get(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kAdmin, [](Contexto& c) {
    return impresora_a_respuesta(configuracion::leer_impresora_caja(base_de_la_peticion(c)));
  });
}

RespuestaApi api_impresora_caja_put(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kAdmin, [](Contexto& c) {
    auto cuerpo = cuerpo_json(c);
    if (!cuerpo) return nucleo::respuesta_error(cuerpo.error());
    // The parsed body is passed on whole. This handler checks only that it could be read, and what
    // the fields may hold is left to the settings operation, whose error comes back as the answer.
    return impresora_a_respuesta(configuracion::guardar_impresora_caja(base_de_la_peticion(c), *cuerpo));
  });
}

RespuestaApi api_impresoras_windows(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  // The Contexto has no name because the list comes from Windows and not from the request's
  // database; con_roles is still needed for the admin check.
  return con_roles(s, p, kAdmin, [](Contexto&) {
    return RespuestaApi::json(200, transversal::impresora_envio::listar_impresoras_windows());
  });
}

}  // namespace caja::rutas
