/*
 * Connects the kitchen and waiter screens to the kitchen operations. The two polled lists need
 * only the caller's user, while the three routes that act on one line or dish go through sobre_id,
 * which reads the path id and calls the operation with base, id, user and role. Success and
 * failure alike are turned into an answer by responder.
 */
#include "caja/rutas/cocina.h"

#include <optional>
#include <string>

#include "caja/db/cocina.h"
#include "caja/mesas/cocina.h"
#include "caja/rutas/marco.h"
#include "caja/rutas/respuestas.h"
#include "nucleo/respuesta_error.h"
#include "nucleo/rutas.h"

namespace caja::rutas {
namespace {

using nucleo::RespuestaApi;
using puro::ValorPy;

// A route on one path id: the id read, then the operation with the caller.
template <class F>
RespuestaApi sobre_id(Contexto& c, std::string_view nombre, F&& operacion) {
  // A bad path id ends the request before the operation is called.
  auto id = nucleo::arg_entero(c.peticion, nombre);
  if (!id) return nucleo::respuesta_error(id.error());
  return nucleo::rutas::responder(operacion(base_de_la_peticion(c), *id, usuario_de(c), rol_de(c)));
}

}  // namespace

RespuestaApi api_cocina_comandas(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kPersonalProduccion, [](Contexto& c) {
    return nucleo::rutas::responder(mesas::cocina::comandas_de_cocina(base_de_la_peticion(c), usuario_de(c)));
  });
}

RespuestaApi api_cambiar_estado_linea(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kPersonalProduccion, [](Contexto& c) {
    ValorPy cuerpo = LEER_CUERPO(c.peticion);
    const ValorPy* estado = obtener_clave(cuerpo, "estado");
    if (!estado) return responder_error_json(400, "Falta el campo 'estado'");
    // The lambda holds a pointer into cuerpo. That holds because sobre_id calls it before
    // returning, while cuerpo is alive; it must not be stored or run later.
    return sobre_id(c, "id_detalle", [estado](const auto& ruta, int64_t id, auto u, const auto& r) {
      return mesas::cocina::cambiar_estado_linea(ruta, id, *estado, u, r);
    });
  });
}

RespuestaApi api_apurar_linea(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  // The function is passed as it is, so its parameters have to match the order sobre_id uses:
  // base, id, user, role.
  return con_roles(s, p, kMozo, [](Contexto& c) { return sobre_id(c, "id_detalle", db::apurar_linea); });
}

RespuestaApi api_mozo_platos_listos(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kMozo, [](Contexto& c) {
    return nucleo::rutas::responder(mesas::cocina::platos_listos_para_entregar(base_de_la_peticion(c), usuario_de(c)));
  });
}

RespuestaApi api_plato_entregado(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kMozo, [](Contexto& c) { return sobre_id(c, "id_plato", db::entregar_plato_listo); });
}

}  // namespace caja::rutas
