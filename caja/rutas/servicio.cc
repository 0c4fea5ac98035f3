/*
 * Answers the staff's requests for settings, seating, the waiter responsible for a table, and the
 * screens. Apart from the settings read, each handler passes its role list and a body to
 * con_roles, which supplies a Contexto with the request and the caller's identity. The bodies take
 * the values they need, refuse bad ones with a 400 and call one or more operations on the
 * request's database. LEER_CUERPO and ENTERO_DE_RUTA can return from the enclosing lambda, so the
 * order of these steps decides which error a request with several faults gets.
 */
#include "caja/rutas/servicio.h"

#include "caja/actor.h"
#include "caja/configuracion/ajustes.h"
#include "caja/configuracion/estado_local.h"
#include "caja/configuracion/guardar.h"
#include "caja/db/llamados.h"
#include "caja/db/sesiones.h"
#include "caja/db/ultima_accion.h"
#include "caja/mesas/busqueda.h"
#include "caja/mesas/cocina.h"
#include "caja/mesas/comensales.h"
#include "caja/mesas/cuenta.h"
#include "caja/mesas/sesiones.h"
#include "caja/mesas/tableros.h"
#include "caja/py/respuesta.h"
#include "caja/rutas/marco.h"
#include "caja/rutas/respuestas.h"
#include "nucleo/entrada.h"
#include "nucleo/respuesta_error.h"
#include "nucleo/rutas.h"

namespace caja::rutas {
namespace {

using nucleo::ErrorNegocio;
using nucleo::RespuestaApi;
using nucleo::ValorRespuesta;
using puro::ValorPy;

// Accepts an absent key (a null pointer) as well as an explicit null, so callers need no test of
// their own before it.
bool es_texto_o_nulo(const ValorPy* v) { return !v || v->es(ValorPy::Tipo::None) || v->es(ValorPy::Tipo::Str); }

// A path integer, or the frame's answer to one out of range.
#define ENTERO_DE_RUTA(c, nombre)                                   \
  __extension__({                                                   \
    auto n_ = nucleo::arg_entero((c).peticion, nombre);             \
    if (!n_) return nucleo::respuesta_error(n_.error());            \
    *n_;                                                            \
  })

}  // namespace

// --- settings ---

RespuestaApi api_config_get(nucleo::Servicios& servicios, const nucleo::PeticionHttp&) {
  auto ajustes = configuracion::cargar_configuracion(servicios.ruta_base());
  if (!ajustes) return nucleo::respuesta_error(ajustes.error());
  // Both reads must succeed before the answer is built, so a client never gets the settings
  // without the receptor flag.
  auto facturacion = configuracion::leer_estado_facturacion(servicios.ruta_base());
  if (!facturacion) return nucleo::respuesta_error(facturacion.error());
  ValorRespuesta v = py::fila_a_valor_respuesta(std::move(*ajustes));
  // The flag is not a column of the settings row; it is worked out from the billing state and
  // appended to the row's entries. The dereference relies on a row always converting to a dict.
  v.si_dict()->push_back({"pide_datos_de_receptor", ValorRespuesta::booleano(configuracion::pide_datos_de_receptor(*facturacion))});
  return RespuestaApi::json(200, std::move(v));
}

RespuestaApi api_config_set(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kAdmin, [](Contexto& c) {
    ValorPy cuerpo = LEER_CUERPO(c.peticion);
    // Whatever quitar_actor takes out of the body is lost on purpose: the actor recorded below
    // comes from the session, not from what the client wrote.
    puro::DictPy entradas = quitar_actor(std::move(*cuerpo.como_dict()));
    const auto q = quien_de(c);
    // The kitchen's step is handed over as a function for the settings operation to use, so this
    // route does not call it itself.
    return responder(configuracion::guardar_configuracion(base_de_la_peticion(c), Actor{q.id_usuario, q.rol},
                                                          std::move(entradas), mesas::cocina::cambio_de_modalidad));
  });
}

RespuestaApi api_enlace_comunidad_get(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kTodos, [](Contexto& c) {
    auto enlace = configuracion::leer_enlace_comunidad(base_de_la_peticion(c));
    if (!enlace) return nucleo::respuesta_error(enlace.error());
    return RespuestaApi::json(200, ValorRespuesta::dict({{"enlace", py::celda_a_valor_respuesta(std::move(*enlace))}}));
  });
}

RespuestaApi api_enlace_comunidad_set(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kAdmin, [](Contexto& c) {
    ValorPy cuerpo = LEER_CUERPO(c.peticion);
    // A body without "enlace" is treated like an explicit null. The answer shows the value the
    // operation returned, which need not be the text that was sent.
    auto enlace = configuracion::guardar_enlace_comunidad(base_de_la_peticion(c),
                                                          obtener_con_defecto(cuerpo, "enlace", ValorPy::None()));
    if (!enlace) return nucleo::respuesta_error(enlace.error());
    return RespuestaApi::json(200, ValorRespuesta::dict({{"enlace", valor_texto(*enlace)}}));
  });
}

// --- seating ---

RespuestaApi abrir_mesa(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  // Opens the session first and then adds one diner per seat, because each diner needs the
  // session's id. Number and label are checked before that, so a refused value opens nothing.
  return con_roles(s, p, kPersonal, [](Contexto& c) {
    const std::string mesa(nucleo::arg_texto(c.peticion, "mesa").value_or(""));
    ValorPy cuerpo = LEER_CUERPO(c.peticion);
    // One diner is assumed when the count is missing or null; any other value has to convert to an
    // integer.
    int64_t comensales = 1;
    if (const ValorPy* v = obtener_clave(cuerpo, "comensales"); v && !v->es(ValorPy::Tipo::None)) {
      auto n = nucleo::a_entero(*v, "La cantidad de comensales");
      if (!n) return rechazo(n.error());
      comensales = *n;
    }
    // Both ends are allowed: 1 and 100 pass, 0 and 101 are refused. The limit also bounds the loop
    // below, which makes one call per diner.
    if (comensales < 1 || comensales > 100)
      return rechazo("La cantidad de comensales tiene que estar entre 1 y 100 (recibido " + std::to_string(comensales) + ")");
    const ValorPy* etiqueta = obtener_clave(cuerpo, "etiqueta");
    if (!es_texto_o_nulo(etiqueta)) return rechazo("El nombre del comensal tiene que ser texto");
    // Folds an explicit null into a null pointer, so that "no label" reaches agregar_comensal in a
    // single form.
    if (etiqueta && etiqueta->es(ValorPy::Tipo::None)) etiqueta = nullptr;
    const ValorPy nota = obtener_con_defecto(cuerpo, "nota", ValorPy::Str(""));
    // The null pointer stands where api_abrir_cuenta_sin_mesa passes its channel: a table opened
    // here names none.
    auto id = mesas::abrir_sesion(base_de_la_peticion(c), mesa, nota, nullptr, quien_de(c));
    if (!id) return nucleo::respuesta_error(id.error());
    ValorRespuesta::Lista ids;
    for (int64_t i = 0; i < comensales; ++i) {
      // Only the first diner takes the label. With 3 diners and the label "Ana", the first is
      // added as "Ana" and the other two without a label, and the ids are listed in that order.
      auto d = mesas::agregar_comensal(base_de_la_peticion(c), *id, i == 0 ? etiqueta : nullptr);
      if (!d) return nucleo::respuesta_error(d.error());
      ids.push_back(valor_entero(*d));
    }
    return RespuestaApi::json(201, ValorRespuesta::dict({{"id_sesion", valor_entero(*id)},
                                                         {"comensales", ValorRespuesta::lista(std::move(ids))}}));
  });
}

// A table with nobody seated is a normal answer, not an error: 200 with "sesion" null and no
// "cuenta" key, so a client has to test "sesion" before it reads the bill.
RespuestaApi estado_mesa(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kPersonal, [](Contexto& c) {
    const std::string mesa(nucleo::arg_texto(c.peticion, "mesa").value_or(""));
    const auto& ruta = base_de_la_peticion(c);
    auto fila = db::sesion_abierta_por_mesa(ruta, mesa);
    if (!fila) return nucleo::respuesta_error(fila.error());
    if (!*fila)
      return RespuestaApi::json(200, ValorRespuesta::dict({{"mesa", valor_texto(mesa)}, {"sesion", ValorRespuesta::nulo()}}));
    // Points into the row, so it has to be used before the row is moved into the answer below.
    const int64_t* id = (*fila)->celda("id").si_entero();
    // Without a diner the bill is asked for the session as a whole; mi_cuenta calls the same
    // function with one diner's id.
    auto cuenta = mesas::cuenta::armar_cuenta(ruta, id ? *id : 0, std::nullopt);
    if (!cuenta) return nucleo::respuesta_error(cuenta.error());
    return RespuestaApi::json(200, ValorRespuesta::dict({{"mesa", valor_texto(mesa)},
                                                         {"sesion", py::fila_a_valor_respuesta(std::move(**fila))},
                                                         {"cuenta", std::move(*cuenta)}}));
  });
}

RespuestaApi add_comensal(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kPersonal, [](Contexto& c) {
    ValorPy cuerpo = LEER_CUERPO(c.peticion);
    const int64_t id_sesion = ENTERO_DE_RUTA(c, "id_sesion");
    // The label goes on as it was sent: the operation gets a null pointer only when the key is
    // absent, and an explicit null arrives as None.
    auto d = mesas::agregar_comensal(base_de_la_peticion(c), id_sesion, obtener_clave(cuerpo, "etiqueta"));
    if (!d) return nucleo::respuesta_error(d.error());
    return respuesta_creado("id_comensal", *d);
  });
}

// Opens an account that belongs to a channel instead of a table, with exactly one diner. The
// answer lists him in the same "comensales" array abrir_mesa uses.
RespuestaApi api_abrir_cuenta_sin_mesa(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kPersonal, [](Contexto& c) {
    ValorPy cuerpo = LEER_CUERPO(c.peticion);
    const ValorPy* canal = obtener_clave(cuerpo, "id_canal");
    // Only an absent key is refused with this text; a null goes on to the integer check below.
    if (!canal) return rechazo("Elegí el canal de la cuenta");
    const ValorPy* etiqueta = obtener_clave(cuerpo, "etiqueta");
    if (!es_texto_o_nulo(etiqueta)) return rechazo("El nombre del comensal tiene que ser texto");
    if (etiqueta && etiqueta->es(ValorPy::Tipo::None)) etiqueta = nullptr;
    // The converted number is not kept: this only stops a bad channel before a session is opened,
    // and abrir_sesion receives the original value.
    if (auto n = nucleo::a_entero(*canal, "El canal"); !n) return rechazo(n.error());
    const auto& ruta = base_de_la_peticion(c);
    auto id = mesas::abrir_sesion(ruta, std::nullopt, ValorPy::Str(""), canal, quien_de(c));
    if (!id) return nucleo::respuesta_error(id.error());
    auto d = mesas::agregar_comensal(ruta, *id, etiqueta);
    if (!d) return nucleo::respuesta_error(d.error());
    // Read back only after the diner has been added. "etiqueta" in the answer is therefore the
    // session's title as the database gives it, not the label from the body.
    auto titulo = db::titulo_de_sesion_por_id(ruta, *id);
    if (!titulo) return nucleo::respuesta_error(titulo.error());
    return RespuestaApi::json(201, ValorRespuesta::dict({{"id_sesion", valor_entero(*id)},
                                                         {"comensales", ValorRespuesta::lista({valor_entero(*d)})},
                                                         {"etiqueta", valor_texto(*titulo)}}));
  });
}

RespuestaApi api_cambiar_canal(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kPersonal, [](Contexto& c) {
    ValorPy cuerpo = LEER_CUERPO(c.peticion);
    const ValorPy* canal = obtener_clave(cuerpo, "id_canal");
    // Only the key's presence is tested here; the value itself, null included, is left to
    // cambiar_canal to judge.
    if (!canal) return rechazo("Elegí el canal");
    const int64_t id_sesion = ENTERO_DE_RUTA(c, "id_sesion");
    return responder(db::cambiar_canal(base_de_la_peticion(c), *canal, id_sesion));
  });
}

// --- the table's responsible ---

RespuestaApi api_tomar_mesa(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kMozo, [](Contexto& c) {
    const int64_t id_sesion = ENTERO_DE_RUTA(c, "id_sesion");
    const auto mozo = usuario_de(c);
    // usuario_de returns 0 like any other id, so a table that needs a real holder has to turn 0
    // away here, along with a caller without a session.
    if (!mozo || *mozo == 0) return rechazo("Falta el mozo que toma la mesa");
    return responder(db::tomar_mesa(base_de_la_peticion(c), id_sesion, *mozo, rol_de(c)));
  });
}

RespuestaApi api_soltar_mesa(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kMozo, [](Contexto& c) {
    const int64_t id_sesion = ENTERO_DE_RUTA(c, "id_sesion");
    const auto mozo = usuario_de(c);
    // The same rule as for taking the table: neither a missing user nor id 0 can release it.
    if (!mozo || *mozo == 0) return rechazo("Falta el mozo que suelta la mesa");
    return responder(db::soltar_mesa(base_de_la_peticion(c), id_sesion, *mozo, rol_de(c)));
  });
}

// The client states both the new waiter and the one it believes holds the table, and both reach
// the operation. A body with "id_usuario" 4 and "id_usuario_antes" null yields id_nuevo 4 and an
// empty id_antes, meaning the table was in the pool.
RespuestaApi api_reasignar_mesa(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kAdmin, [](Contexto& c) {
    ValorPy cuerpo = LEER_CUERPO(c.peticion);
    const ValorPy* nuevo = obtener_clave(cuerpo, "id_usuario");
    const ValorPy* antes = obtener_clave(cuerpo, "id_usuario_antes");
    // A missing "id_usuario_antes" is refused although null is allowed: leaving the key out must
    // not pass for a claim that the table was in the pool.
    if (!nuevo || !antes)
      return rechazo("Faltan id_usuario (el mozo nuevo) e id_usuario_antes (quien la tenía, o null si estaba en el pool)");
    auto id_nuevo = nucleo::a_entero(*nuevo, "El mozo nuevo");
    if (!id_nuevo) return rechazo(id_nuevo.error());
    std::optional<int64_t> id_antes;
    if (!antes->es(ValorPy::Tipo::None)) {
      auto n = nucleo::a_entero(*antes, "El responsable anterior");
      if (!n) return rechazo(n.error());
      id_antes = *n;
    }
    const int64_t id_sesion = ENTERO_DE_RUTA(c, "id_sesion");
    return responder(mesas::reasignar_mesa(base_de_la_peticion(c), id_sesion, *id_nuevo, id_antes, quien_de(c)));
  });
}

// --- the screens ---

RespuestaApi api_mozo_mesas(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kMozo, [](Contexto& c) {
    const auto mozo = usuario_de(c);
    // Whether there is a user travels apart from the id, so user 0 is not confused with a caller
    // who has none.
    return responder(mesas::tablero_mozo(base_de_la_peticion(c), mozo.has_value(), mozo.value_or(0)));
  });
}

RespuestaApi api_cajero_mesas(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kCajero, [](Contexto& c) { return responder_lista(mesas::tablero_cajero(base_de_la_peticion(c))); });
}

namespace {
// One body for the waiter's and the cash desk's search, which differ only in the roles they admit.
// A request without "q" searches for the empty text.
RespuestaApi buscar(Contexto& c) {
  return responder_lista(mesas::buscar_mesas_y_cuentas(base_de_la_peticion(c), parametro_de_consulta(c, "q").value_or("")));
}
RespuestaApi llamados(Contexto& c) { return responder_lista(db::llamados_pendientes(base_de_la_peticion(c))); }
}  // namespace

RespuestaApi api_mozo_buscar(nucleo::Servicios& s, const nucleo::PeticionHttp& p) { return con_roles(s, p, kMozo, buscar); }
RespuestaApi api_cajero_buscar(nucleo::Servicios& s, const nucleo::PeticionHttp& p) { return con_roles(s, p, kCajero, buscar); }
RespuestaApi api_mozo_llamados(nucleo::Servicios& s, const nucleo::PeticionHttp& p) { return con_roles(s, p, kMozo, llamados); }
// Returns the same pending calls as the waiter's route; only the role list differs, so a change to
// llamados changes both screens.
RespuestaApi api_listas_para_cobrar(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kCajero, llamados);
}

RespuestaApi api_llamado_atendido(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kMozo, [](Contexto& c) {
    const int64_t id = ENTERO_DE_RUTA(c, "id_llamado");
    const auto q = quien_de(c);
    // The caller's id and role go along with the call's id; either may be absent when the request
    // carries no session.
    return responder(db::atender_llamado(base_de_la_peticion(c), id, q.id_usuario, q.rol));
  });
}

RespuestaApi api_mozo_deshacer(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kMozoProduccion, [](Contexto& c) {
    const auto quien = usuario_de(c);
    // Undo works on the caller's own last action, so without a user there is nothing to look up.
    // Id 0 is accepted here, unlike in the routes that take or release a table.
    if (!quien) return rechazo("Para deshacer hay que saber quién sos: entrá con tu PIN");
    return responder(db::deshacer_ultima_accion(base_de_la_peticion(c), *quien, rol_de(c)));
  });
}

RespuestaApi api_mozo_ultima_accion(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kMozoProduccion, [](Contexto& c) {
    const auto quien = usuario_de(c);
    // Having no user is not an error when only reading: the screen gets "ultima" as null, where
    // the undo route answers 400.
    if (!quien) return RespuestaApi::json(200, ValorRespuesta::dict({{"ultima", ValorRespuesta::nulo()}}));
    auto u = db::leer_ultima_accion(base_de_la_peticion(c), *quien);
    if (!u) return nucleo::respuesta_error(u.error());
    return RespuestaApi::json(200, ValorRespuesta::dict({{"ultima", std::move(*u)}}));
  });
}

}  // namespace caja::rutas
