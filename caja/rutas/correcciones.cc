/*
 * Serves the corrections made to ordered lines: cancellations, discounts, sold-out notices and
 * refunds. Each route sets the roles it admits through con_roles, reads its input, and leaves the
 * decision to one operation of the mesas or db layer. Most of that reading goes through con_id,
 * con_cuerpo_e_id and con_booleano, which stop at the first refusal and fix which of several
 * errors the client hears. The discount routes add a gate of their own, permiso_descuento_en_caja,
 * that comes before the body is read. Values such as a reason or a quantity are handed on
 * unconverted, for the operation to judge.
 */
#include "caja/rutas/correcciones.h"

#include "caja/configuracion/ajustes.h"
#include "caja/db/cancelaciones.h"
#include "caja/db/cocina.h"
#include "caja/db/reintegros.h"
#include "caja/db/solicitudes.h"
#include "caja/formas.h"
#include "caja/mesas/cancelaciones.h"
#include "caja/mesas/descuentos.h"
#include "caja/mesas/reintegros.h"
#include "caja/mesas/solicitudes.h"
#include "caja/mesas/titulos.h"
#include "caja/py.h"
#include "caja/rutas/marco.h"
#include "caja/rutas/respuestas.h"
#include "nucleo/entrada.h"
#include "nucleo/entrada/campos.h"

namespace caja::rutas {
namespace {

using nucleo::ErrorNegocio;
using nucleo::RespuestaApi, nucleo::ValorRespuesta, puro::ValorPy;

// Shorthand for a result that carries an ErrorNegocio, so its error can go straight to
// respuesta_error.
template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

// A body, then a path integer, then the handler's work; each step's refusal
// is the answer. `trabajo(ValorPy& cuerpo, int64_t id)` answers.
template <class F>
RespuestaApi con_cuerpo_e_id(Contexto& c, std::string_view nombre, F&& trabajo) {
  // The body is read first, so a request with a broken body and a bad id is told about the body.
  auto cuerpo = cuerpo_json(c);
  if (!cuerpo) return nucleo::respuesta_error(cuerpo.error());
  auto id = nucleo::arg_entero(c.peticion, nombre);
  if (!id) return nucleo::respuesta_error(id.error());
  return trabajo(*cuerpo, *id);
}

// For routes that take nothing but a path id: the body is never looked at, so a malformed one does
// not matter.
template <class F>
RespuestaApi con_id(Contexto& c, std::string_view nombre, F&& trabajo) {
  auto id = nucleo::arg_entero(c.peticion, nombre);
  if (!id) return nucleo::respuesta_error(id.error());
  return trabajo(*id);
}

// Turns the text error of a_booleano into a Valor error; campo is the name the message uses for
// the field.
Res<bool> booleano(const ValorPy& v, std::string_view campo) {
  auto b = nucleo::entrada::a_booleano(v, campo);
  if (!b) return puro::falla(ErrorNegocio::Valor(std::move(b).error()));
  return *b;
}

// The routes whose body holds one required boolean: its presence is checked
// before the path is read, its kind after.
template <class F>
RespuestaApi con_booleano(Contexto& c, std::string_view clave, std::string_view falta, std::string_view ruta_id,
                          std::string_view campo, F&& trabajo) {
  auto cuerpo = cuerpo_json(c);
  if (!cuerpo) return nucleo::respuesta_error(cuerpo.error());
  // An explicit None passes this test, because the key exists, and is left for booleano to judge
  // further down. The pointer looks into cuerpo, which lives until trabajo has answered.
  const ValorPy* v = obtener_clave(*cuerpo, clave);
  if (!v) return rechazo(std::string(falta));
  auto id = nucleo::arg_entero(c.peticion, ruta_id);
  if (!id) return nucleo::respuesta_error(id.error());
  // With a bad id and a value of the wrong kind together, the id is the one reported, since it was
  // read above.
  auto b = booleano(*v, campo);
  if (!b) return nucleo::respuesta_error(b.error());
  return trabajo(*id, *b);
}

// The result points into cuerpo, so it is valid only as long as the body is. It is null when the
// key is absent, and the operations that accept a pointer get that null as "not sent".
const ValorPy* presente(const ValorPy& cuerpo, std::string_view clave) { return obtener_clave(cuerpo, clave); }

}  // namespace

// --- cancellations ---

RespuestaApi cancelaciones(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kCajero, [](Contexto& c) {
    return con_id(c, "id_sesion",
                  [&](int64_t id) { return responder_lista(db::cancelaciones_de_sesion(base_de_la_peticion(c), id)); });
  });
}

RespuestaApi proponer_cancelacion(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kPersonal, [](Contexto& c) {
    return con_cuerpo_e_id(c, "id_detalle", [&](const ValorPy& cuerpo, int64_t id) {
      // A missing reason becomes empty text, so leaving it out is not refused at this point.
      const ValorPy motivo = obtener_con_defecto(cuerpo, "motivo", ValorPy::Str(""));
      return responder(mesas::proponer_cancelacion_de_linea(base_de_la_peticion(c), id, quien_de(c), motivo));
    });
  });
}

RespuestaApi cancelar(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kCajero, [](Contexto& c) {
    return con_cuerpo_e_id(c, "id_detalle", [&](const ValorPy& cuerpo, int64_t id) {
      const ValorPy motivo = obtener_con_defecto(cuerpo, "motivo", ValorPy::Str(""));
      return responder(mesas::cancelar_linea(base_de_la_peticion(c), id, motivo, quien_de(c)));
    });
  });
}

RespuestaApi api_resolver_solicitud_cancelacion(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kCajero, [](Contexto& c) {
    // The id here is that of the request being resolved, not of the line. The decision must be
    // sent explicitly: without 'aprobar' nothing is approved or rejected by default.
    return con_booleano(c, "aprobar", "falta 'aprobar' (true/false)", "id_solicitud", "'aprobar'",
                        [&](int64_t id, bool aprobar) {
                          return responder(mesas::resolver_solicitud_cancelacion(base_de_la_peticion(c), id, aprobar,
                                                                              quien_de(c)));
                        });
  });
}

RespuestaApi api_corregir_sugerencia_cancelacion(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kPersonalProduccion, [](Contexto& c) {
    // Takes the same key and path id as reconciliar below, but admits other roles and calls a
    // different operation. This one corrects the suggestion, the other settles the cancellation.
    return con_booleano(c, "gasto_insumo", "Falta gasto_insumo (true/false)", "id_detalle", "'gasto_insumo'",
                        [&](int64_t id, bool gasto) {
                          return responder(db::corregir_sugerencia_cancelacion(base_de_la_peticion(c), id, gasto));
                        });
  });
}

RespuestaApi reconciliar(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kCajero, [](Contexto& c) {
    return con_booleano(c, "gasto_insumo", "falta gasto_insumo (true/false)", "id_detalle", "'gasto_insumo'",
                        [&](int64_t id, bool gasto) {
                          return responder(db::reconciliar_cancelacion(base_de_la_peticion(c), id, gasto));
                        });
  });
}

RespuestaApi api_marcar_cancelacion_vista(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kProduccion, [](Contexto& c) {
    return con_id(c, "id_detalle", [&](int64_t id) {
      return responder(db::marcar_cancelacion_vista(base_de_la_peticion(c), quien_de(c), id));
    });
  });
}

RespuestaApi api_cancelaciones_globales(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kCajero, [](Contexto& c) {
    // Unlike the per-session list, this one passes through formas, which shapes the rows with the
    // two mesas functions given to it. The rows are moved in, so filas must not be used
    // afterwards.
    auto filas = db::cancelaciones_sin_reconciliar(base_de_la_peticion(c));
    if (!filas) return nucleo::respuesta_error(filas.error());
    return RespuestaApi::json(200, ValorRespuesta::lista(formas::cancelaciones_pendientes(
                                       std::move(*filas), mesas::titulo_de_sesion, mesas::fila_cancelacion)));
  });
}

RespuestaApi api_solicitudes_cancelacion(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kCajero,
                   [](Contexto& c) { return responder_lista(db::solicitudes_cancelacion_pendientes(base_de_la_peticion(c))); });
}

// --- discounts ---

std::optional<RespuestaApi> permiso_descuento_en_caja(const std::optional<nucleo::IdentidadSesion>& identidad,
                                                      nucleo::Servicios& servicios) {
  // An empty result means "go ahead"; a filled one is the answer to send. Only the role "cajero"
  // is bound by the setting, so other roles, and a request with no identity, pass without the
  // configuration being loaded.
  if (!identidad || identidad->rol != "cajero") return std::nullopt;
  auto ajustes = configuracion::cargar_configuracion(servicios.ruta_base());
  // If the setting cannot be read the cashier is stopped with that error, not let through.
  if (!ajustes) return nucleo::respuesta_error(ajustes.error());
  if (!nucleo::celda_verdadera(ajustes->celda("descuento_en_caja")))
    return responder_error_json(403, "Los cajeros no tienen habilitado aplicar descuentos");
  return std::nullopt;
}

RespuestaApi api_aplicar_descuento(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kCajero, [](Contexto& c) {
    // The gate comes before the body, so a cashier without the permission gets the 403 even when
    // the body is malformed.
    if (auto alto = permiso_descuento_en_caja(c.identidad, c.servicios)) return std::move(*alto);
    auto cuerpo = cuerpo_json(c);
    if (!cuerpo) return nucleo::respuesta_error(cuerpo.error());
    // Only presence is checked; the price goes to aplicar_descuento as it was sent.
    const ValorPy* precio = presente(*cuerpo, "precio_final");
    if (!precio) return rechazo("Falta precio_final");
    auto id = nucleo::arg_entero(c.peticion, "id_detalle");
    if (!id) return nucleo::respuesta_error(id.error());
    const ValorPy* confirmar = presente(*cuerpo, "confirmar_bajo_costo");
    // Follows Python truthiness instead of asking for a strict boolean: true, 1 or a non-empty
    // text confirm, while false, 0, "", None or an absent key do not. Even the text "false"
    // confirms.
    const bool confirmado = confirmar && py::valor_py_verdadero(*confirmar);
    const ValorPy motivo = obtener_con_defecto(*cuerpo, "motivo", ValorPy::Str(""));
    auto hecho = mesas::aplicar_descuento(base_de_la_peticion(c), *id, *precio, usuario_de(c), motivo,
                                          confirmado);
    if (!hecho) return nucleo::respuesta_error(hecho.error());
    // A discount that still needs confirming is not an error result: it comes back as a success
    // marked requiere_confirmacion and is answered 409 with its own body. The client can send the
    // request again with confirmar_bajo_costo set.
    return RespuestaApi::json(hecho->requiere_confirmacion ? 409 : 200, std::move(hecho->respuesta));
  });
}

RespuestaApi api_eliminar_descuento(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kCajero, [](Contexto& c) {
    // Removing a discount passes the same gate as applying one, so the setting governs both
    // directions.
    if (auto alto = permiso_descuento_en_caja(c.identidad, c.servicios)) return std::move(*alto);
    return con_cuerpo_e_id(c, "id_detalle", [&](const ValorPy& cuerpo, int64_t id) {
      const ValorPy motivo = obtener_con_defecto(cuerpo, "motivo", ValorPy::Str(""));
      return responder(mesas::eliminar_descuento(base_de_la_peticion(c), id, usuario_de(c), motivo));
    });
  });
}

// --- sold out ---

RespuestaApi api_marcar_agotado(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kProduccion, [](Contexto& c) {
    return con_cuerpo_e_id(c, "id_detalle", [&](const ValorPy& cuerpo, int64_t id) {
      // The quantity is optional here: an absent key arrives as a null pointer, not as 0.
      return responder(db::marcar_agotado(base_de_la_peticion(c), id, quien_de(c), presente(cuerpo, "cantidad")));
    });
  });
}

RespuestaApi api_deshacer_aviso_agotado(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kProduccion, [](Contexto& c) {
    return con_id(c, "id_detalle", [&](int64_t id) {
      return responder(db::deshacer_aviso_no_entregado(base_de_la_peticion(c), id, quien_de(c)));
    });
  });
}

RespuestaApi api_avisos_agotado(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  // The time window is fixed here and is not taken from the request.
  return con_roles(s, p, kCajero,
                   [](Contexto& c) { return responder(db::avisos_agotado_vigentes(base_de_la_peticion(c), "-15 seconds")); });
}

// --- refunds ---

RespuestaApi api_reintegrar_item(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kCajero, [](Contexto& c) {
    auto cuerpo = cuerpo_json(c);
    if (!cuerpo) return nucleo::respuesta_error(cuerpo.error());
    const ValorPy* clave = presente(*cuerpo, "idempotency_key");
    // The key is required and None does not count as one, because the operation receives it to
    // identify the attempt. It is checked before the quantity, and both before the path id.
    if (!clave || clave->es(ValorPy::Tipo::None)) return rechazo("Falta la clave de la operación (idempotency_key)");
    const ValorPy* cantidad = presente(*cuerpo, "cantidad");
    if (!cantidad || cantidad->es(ValorPy::Tipo::None)) return rechazo("Falta la cantidad a reintegrar");
    const mesas::Quien quien = quien_de(c);
    auto id = nucleo::arg_entero(c.peticion, "id_detalle");
    if (!id) return nucleo::respuesta_error(id.error());
    // The reason goes as a pointer, null when it was not sent, so the operation can tell "no
    // reason" from an empty one.
    return responder(mesas::reintegro::reintegrar_item(base_de_la_peticion(c), *id, *cantidad,
                                                    presente(*cuerpo, "motivo"), *clave, quien));
  });
}

RespuestaApi api_estado_reintegro(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kCajero, [](Contexto& c) {
    return con_id(c, "id_detalle",
                  [&](int64_t id) { return responder(mesas::reintegro::estado_reintegro(base_de_la_peticion(c), id)); });
  });
}

RespuestaApi api_no_reintegrar_item(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kCajero, [](Contexto& c) {
    return con_cuerpo_e_id(c, "id_detalle", [&](const ValorPy& cuerpo, int64_t id) {
      // A lasting None to refer to when the key is missing. Both branches of the conditional below
      // are then const objects, so it yields a reference without copying.
      static const ValorPy sin_clave = ValorPy::None();
      const ValorPy* clave = presente(cuerpo, "idempotency_key");
      // Unlike api_reintegrar_item, nothing in the body is required at this point: a missing key
      // becomes None, and a missing quantity or reason becomes a null pointer, all left to the
      // operation.
      return responder(mesas::reintegro::no_reintegrar_item(base_de_la_peticion(c), id, presente(cuerpo, "cantidad"),
                                                         presente(cuerpo, "motivo"), clave ? *clave : sin_clave,
                                                         quien_de(c)));
    });
  });
}

RespuestaApi api_resolver_reintegro(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kCajero, [](Contexto& c) {
    // The path id names the refund itself, not the line as in the other refund routes. Both true
    // and false are real outcomes, which is why a missing 'devuelto' is refused and not read as
    // false.
    return con_booleano(c, "devuelto", "Falta 'devuelto' (true/false)", "id_reintegro", "'devuelto'",
                        [&](int64_t id, bool devuelto) {
                          return responder(
                              mesas::reintegro::resolver_reintegro(base_de_la_peticion(c), id, devuelto, quien_de(c)));
                        });
  });
}

RespuestaApi api_reintegros_pendientes(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kCajero,
                   [](Contexto& c) { return responder(db::reintegros_pendientes(base_de_la_peticion(c))); });
}

}  // namespace caja::rutas
