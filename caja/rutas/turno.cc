/*
 * Answers the cash-shift routes by running a handler under con_roles with kCajero. The handler
 * reads the body or the open shift, calls the contabilidad operation on the request's base and
 * turns the result into a response. Input refused here leaves through rechazo, while an
 * operation's own error leaves through respuesta_error. The two reading routes start from
 * leer_turno_abierto and use that row's id for their later queries, so they keep nothing between
 * requests.
 */
#include "caja/rutas/turno.h"

#include "caja/contabilidad/movimientos.h"
#include "caja/contabilidad/turnos.h"
#include "caja/py/respuesta.h"
#include "caja/rutas/marco.h"
#include "caja/rutas/respuestas.h"
#include "nucleo/entrada.h"
#include "nucleo/entrada/campos.h"
#include "nucleo/respuesta_error.h"

namespace caja::rutas {
namespace {

using nucleo::RespuestaApi;
using nucleo::ValorRespuesta;
using puro::ValorPy;

// A row whose id cell is not an integer gives 0 instead of failing.
int64_t id_de_fila(const nucleo::FilaPy& f) {
  const int64_t* id = f.celda("id").si_entero();
  return id ? *id : 0;
}

}  // namespace

RespuestaApi api_turno_abrir(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kCajero, [](Contexto& c) {
    auto cuerpo = cuerpo_json(c);
    if (!cuerpo) return nucleo::respuesta_error(cuerpo.error());
    // A key holding null still counts as present, so null passes this check and is left to the
    // conversions below.
    const ValorPy* cuenta = obtener_clave(*cuerpo, "id_cuenta");
    const ValorPy* monto = obtener_clave(*cuerpo, "monto_apertura");
    if (!cuenta || !monto) return rechazo("Faltan id_cuenta y/o monto_apertura");
    // The amount is converted before the account, so when both are bad the answer names the
    // amount.
    auto apertura = nucleo::entrada::a_numero_finito(*monto, "El monto de apertura");
    if (!apertura) return rechazo(apertura.error());
    // Zero is accepted as an opening amount: 0 passes, -0.01 is refused.
    if (*apertura < 0.0) return rechazo("El monto de apertura no puede ser negativo");
    auto id_cuenta = nucleo::a_entero(*cuenta, "La cuenta");
    if (!id_cuenta) return rechazo(id_cuenta.error());
    // The user and the role come from the request's context, never from the body.
    auto id = contabilidad::abrir_turno(base_de_la_peticion(c), *id_cuenta, *apertura, usuario_de(c), rol_de(c));
    if (!id) return nucleo::respuesta_error(id.error());
    return respuesta_creado("id_turno", *id);
  });
}

RespuestaApi api_turno_estado(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kCajero, [](Contexto& c) {
    const auto& ruta = base_de_la_peticion(c);
    auto turno = contabilidad::leer_turno_abierto(ruta);
    if (!turno) return nucleo::respuesta_error(turno.error());
    // The outer result tells whether the read worked, the inner one whether a shift is open.
    // Having none is an ordinary 200 answer.
    if (!*turno)
      return RespuestaApi::json(200, ValorRespuesta::dict({{"abierto", ValorRespuesta::booleano(false)},
                                                           {"turno", ValorRespuesta::nulo()}}));
    // The id must be taken before the next statement moves the row into the answer.
    const int64_t id = id_de_fila(**turno);
    ValorRespuesta::Dict d{{"abierto", ValorRespuesta::booleano(true)},
                           {"turno", py::fila_a_valor_respuesta(std::move(**turno))}};
    auto abiertos = contabilidad::contar_turnos_abiertos(ruta);
    if (!abiertos) return nucleo::respuesta_error(abiertos.error());
    // The key appears from two open shifts up: a count of 1 adds nothing, a count of 2 adds
    // cajas_abiertas 2.
    if (*abiertos > 1) d.push_back({"cajas_abiertas", ValorRespuesta::entero(*abiertos)});
    auto quien = contabilidad::quien_abrio_el_turno(ruta, id, usuario_de(c));
    if (!quien) return nucleo::respuesta_error(quien.error());
    if (*quien) d.push_back({"abrio_otra_persona", std::move(**quien)});
    return RespuestaApi::json(200, ValorRespuesta::dict(std::move(d)));
  });
}

RespuestaApi api_turno_movimiento(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kCajero, [](Contexto& c) {
    auto cuerpo = cuerpo_json(c);
    if (!cuerpo) return nucleo::respuesta_error(cuerpo.error());
    contabilidad::PedidoMovimiento pedido;
    // A missing or null id_turno leaves the field of the request at its default; any other value
    // must convert to an integer.
    if (const ValorPy* t = obtener_clave(*cuerpo, "id_turno"); t && !t->es(ValorPy::Tipo::None)) {
      auto id = nucleo::a_entero(*t, "El turno");
      if (!id) return rechazo(id.error());
      pedido.id_turno = *id;
    }
    // Missing fields become None, and the values go on unconverted, so judging them is left to
    // registrar_movimiento_turno.
    const ValorPy tipo = obtener_con_defecto(*cuerpo, "tipo", ValorPy::None());
    pedido.monto = obtener_con_defecto(*cuerpo, "monto", ValorPy::None());
    pedido.motivo = obtener_con_defecto(*cuerpo, "motivo", ValorPy::None());
    pedido.idempotency_key = obtener_con_defecto(*cuerpo, "idempotency_key", ValorPy::None());
    pedido.id_usuario = usuario_de(c);
    pedido.rol = rol_de(c);
    auto r = contabilidad::registrar_movimiento_turno(base_de_la_peticion(c), tipo, pedido);
    if (!r) return nucleo::respuesta_error(r.error());
    // A resent movement answers 200, a newly recorded one 201.
    const int estado = r->reenviado ? 200 : 201;
    return RespuestaApi::json(estado, contabilidad::movimiento_a_respuesta(std::move(r->fila), r->reenviado));
  });
}

RespuestaApi api_turno_movimientos(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kCajero, [](Contexto& c) {
    const auto& ruta = base_de_la_peticion(c);
    auto turno = contabilidad::leer_turno_abierto(ruta);
    if (!turno) return nucleo::respuesta_error(turno.error());
    // Without an open shift the answer keeps the same two keys, with a null shift and an empty
    // list.
    if (!*turno)
      return RespuestaApi::json(200, ValorRespuesta::dict({{"turno", ValorRespuesta::nulo()},
                                                           {"movimientos", ValorRespuesta::lista({})}}));
    const int64_t id = id_de_fila(**turno);
    auto lista = contabilidad::listar_movimientos_turno(ruta, id);
    if (!lista) return nucleo::respuesta_error(lista.error());
    return RespuestaApi::json(200, ValorRespuesta::dict({{"turno", py::celda_a_valor_respuesta((**turno).celda("id"))},
                                                         {"movimientos", std::move(*lista)}}));
  });
}

}  // namespace caja::rutas
