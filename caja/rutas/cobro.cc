/*
 * Builds bills and charges them. Charging runs in a fixed order: solicitud_de turns the body into
 * a request record, the session id is read from the path, cobrar_segun_comensales picks between
 * group, single diner and whole session, and con_impresion queues the ticket and attaches its
 * outcome to the answer. Nothing is charged until the record is complete, so a bad field costs no
 * more than an error answer. The bill routes go through armar_cuenta, and printing a bill shares
 * con_impresion with charging.
 */
#include "caja/rutas/cobro.h"

#include "caja/cola/documentos.h"
#include "caja/contabilidad/cuentas.h"
#include "caja/db/comensales.h"
#include "caja/mesas/cobro.h"
#include "caja/mesas/cuenta.h"
#include "caja/py.h"
#include "caja/py/respuesta.h"
#include "caja/rutas/marco.h"
#include "caja/rutas/respuestas.h"
#include "nucleo/entrada.h"
#include "nucleo/entrada/campos.h"
#include "nucleo/respuesta_error.h"
#include "nucleo/rutas.h"
#include "puro/pytexto.h"

namespace caja::rutas {
namespace {

using nucleo::ErrorNegocio;
using nucleo::RespuestaApi;
using nucleo::ValorRespuesta;
using puro::ValorPy;

template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

// A field error of the body: 400 with its text.
ErrorNegocio campo(std::string mensaje) { return ErrorNegocio::Valor(std::move(mensaje)); }

// Treats an absent key and an explicit None alike. Where the code below tests the bare pointer
// instead, None counts as a value that was sent.
bool dado(const ValorPy* v) { return v && !v->es(ValorPy::Tipo::None); }

// Wraps the plain text error of a_entero in an ErrorNegocio, the error type that the Res functions
// here pass up.
Res<int64_t> entero(const ValorPy& v, std::string_view nombre) {
  auto n = nucleo::a_entero(v, nombre);
  if (!n) return puro::falla(campo(std::move(n).error()));
  return *n;
}

// The receiver when the body's value is an object whose document has a
// non-blank text.
std::optional<mesas::cobro::ReceptorCobro> receptor_de(const ValorPy* valor) {
  // A receiver that is missing or not an object is no error: the charge goes on without one.
  if (!valor || !valor->como_dict()) return std::nullopt;
  ValorPy documento = obtener_con_defecto(*valor, "documento", ValorPy::None());
  // A falsy document (None, 0, "") becomes empty text here, so None is never turned into words
  // that would pass for a document. A text of blanks is caught by the strip: "   " gives no
  // receiver, "123" does.
  const std::string texto = py::valor_py_verdadero(documento) ? py::str_o_marcador(documento) : std::string();
  if (puro::pytexto::strip(texto).empty()) return std::nullopt;
  const ValorPy* tipo = obtener_clave(*valor, "tipo_documento");
  // An absent, None or empty type falls back to "ruc"; other values are handed on as they came.
  ValorPy tipo_documento = tipo && py::valor_py_verdadero(*tipo) ? *tipo : ValorPy::Str("ruc");
  // The stripped text served only for the test above. The receiver keeps the document value as
  // sent, blanks included.
  return mesas::cobro::ReceptorCobro{std::move(documento), obtener_con_defecto(*valor, "razon_social", ValorPy::None()),
                                     std::move(tipo_documento)};
}

// Steps 2 to 8: the request record from the body and the caller.
Res<mesas::cobro::SolicitudCobro> solicitud_de(const ValorPy& cuerpo, const Contexto& c) {
  mesas::cobro::SolicitudCobro s;
  const ValorPy* pagos = obtener_clave(cuerpo, "pagos");
  const ValorPy* destino = obtener_clave(cuerpo, "id_cuenta_destino");
  // pagos counts only when it is not None, while id_cuenta_destino counts as soon as the key
  // exists. So {"pagos": null, "id_cuenta_destino": 3} is account mode, and a pagos list next to
  // "id_cuenta_destino": null is refused as both.
  if (dado(pagos) && destino) return puro::falla(campo("Mandá id_cuenta_destino o pagos, no los dos"));
  if (!dado(pagos) && !destino) return puro::falla(campo("falta id_cuenta_destino"));
  s.modo_cuenta = !dado(pagos);
  s.rol_cobra = rol_de(c);
  s.id_usuario_cobra = usuario_de(c);
  // In account mode destino cannot be null: the check above has already returned when both were
  // missing. Keep that order, since the pointer is dereferenced here without another test.
  if (s.modo_cuenta)
    s.id_cuenta_destino = PROBAR(entero(*destino, "La cuenta destino"));
  else
    s.pagos = *pagos;
  if (const ValorPy* t = obtener_clave(cuerpo, "id_turno_caja"); dado(t))
    s.id_turno_caja = PROBAR(entero(*t, "El turno de caja"));
  // Unlike the shift and the expected consumption, the tip is tested by presence alone, so an
  // explicit None goes to the integer reader instead of being skipped. A tip of 0 is kept as a
  // given 0, distinct from no tip.
  if (const ValorPy* t = obtener_clave(cuerpo, "propina")) {
    s.propina = PROBAR(entero(*t, "La propina"));
    if (*s.propina < 0) return puro::falla(campo("La propina no puede ser negativa"));
  }
  if (const ValorPy* t = obtener_clave(cuerpo, "consumo_esperado"); dado(t)) {
    // The number is parsed only to refuse what is not finite; the record stores the value as it
    // was sent, not the parsed result.
    if (auto x = nucleo::entrada::a_numero_finito(*t, "El consumo que viste"); !x)
      return puro::falla(campo(std::move(x).error()));
    s.consumo_esperado = *t;
  }
  s.receptor = receptor_de(obtener_clave(cuerpo, "receptor"));
  return s;
}

Res<mesas::cobro::ResultadoCobro> cobrar_segun_comensales(const ValorPy& cuerpo, const std::filesystem::path& ruta,
                                                          int64_t id_sesion, const mesas::cobro::SolicitudCobro& s) {
  const ValorPy* grupo = obtener_clave(cuerpo, "id_comensales");
  const ValorPy* uno = obtener_clave(cuerpo, "id_comensal");
  // The group is looked at first, and a None in either key counts as not sent. With neither given,
  // the whole session is charged.
  if (dado(grupo)) {
    if (dado(uno)) return puro::falla(campo("Mandá id_comensal o id_comensales, no los dos"));
    const puro::ListaPy* lista = grupo->como_lista();
    if (!lista) return puro::falla(campo("id_comensales tiene que ser una lista de comensales"));
    std::vector<int64_t> ids;
    // The first element that is not an integer stops the charge. The list is passed on in order,
    // without removing duplicates or refusing an empty one: [4, 4] arrives as two ids.
    for (const ValorPy& e : *lista) ids.push_back(PROBAR(entero(e, "El comensal")));
    return mesas::cobro::cobro_de_grupo(ruta, id_sesion, ids, s);
  }
  if (dado(uno)) return mesas::cobro::cobro_de_comensal(ruta, id_sesion, PROBAR(entero(*uno, "El comensal")), s);
  return mesas::cobro::cobro_de_sesion(ruta, id_sesion, s);
}

RespuestaApi con_impresion(nucleo::Servicios& s, const std::filesystem::path& ruta, std::string_view tipo,
                           ValorRespuesta respuesta, const ValorRespuesta& documento) {
  // The ticket is queued whatever the shape of the answer; its outcome is attached only when the
  // answer is a dict.
  ValorRespuesta impresion = cola::encolar_ticket_caja(ruta, s.arnes_barrera(), tipo, documento);
  if (auto* d = respuesta.si_dict()) d->push_back({"impresion", std::move(impresion)});
  return RespuestaApi::json(200, std::move(respuesta));
}

}  // namespace

RespuestaApi cuenta(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kPersonal, [](Contexto& c) {
    auto id = nucleo::arg_entero(c.peticion, "id_sesion");
    if (!id) return nucleo::respuesta_error(id.error());
    auto r = mesas::cuenta::armar_cuenta(base_de_la_peticion(c), *id, std::nullopt);
    if (!r) return nucleo::respuesta_error(r.error());
    return RespuestaApi::json(200, std::move(*r));
  });
}

RespuestaApi cuenta_por_numero(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kPersonal, [](Contexto& c) {
    auto numero = nucleo::arg_entero(c.peticion, "numero");
    if (!numero) return nucleo::respuesta_error(numero.error());
    const auto& ruta = base_de_la_peticion(c);
    auto fila = db::sesion_por_numero_de_cuenta(ruta, *numero);
    if (!fila) return nucleo::respuesta_error(fila.error());
    // The query itself worked but found no row, which is a 404, unlike the failed query handled
    // above.
    if (!*fila) return responder_error_json(404, "Número de cuenta no encontrado entre las cuentas abiertas");
    const auto [id_sesion, id_comensal] = **fila;
    // The bill is built from the session alone. The diner behind the account number is only named
    // in the answer, through id_comensal, next to the number that was asked for.
    auto r = mesas::cuenta::armar_cuenta(ruta, id_sesion, std::nullopt);
    if (!r) return nucleo::respuesta_error(r.error());
    ValorRespuesta v = poner_clave(std::move(*r), "numero_cuenta", ValorRespuesta::entero(*numero));
    return RespuestaApi::json(200, poner_clave(std::move(v), "id_comensal", ValorRespuesta::entero(id_comensal)));
  });
}

RespuestaApi api_cajero_cuentas(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kCajero, [](Contexto& c) {
    auto filas = contabilidad::consultar_cuentas(base_de_la_peticion(c), "WHERE activo = 1 ");
    if (!filas) return nucleo::respuesta_error(filas.error());
    ValorRespuesta::Lista lista;
    for (auto& f : *filas) {
      // The balance has to be added while the row is still whole, since the next line moves it
      // into the answer.
      contabilidad::sumar_saldo_pendiente(f);
      lista.push_back(py::fila_a_valor_respuesta(std::move(f)));
    }
    return RespuestaApi::json(200, ValorRespuesta::lista(std::move(lista)));
  });
}

RespuestaApi api_imprimir_cuenta(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kPersonal, [](Contexto& c) {
    auto id = nucleo::arg_entero(c.peticion, "id_sesion");
    if (!id) return nucleo::respuesta_error(id.error());
    const auto& ruta = base_de_la_peticion(c);
    auto documento = mesas::cuenta::documento_cuenta(ruta, *id);
    if (!documento) return nucleo::respuesta_error(documento.error());
    // The answer starts as an empty dict, so the client receives just the "impresion" entry and
    // not the bill.
    return con_impresion(c.servicios, ruta, "cuenta", ValorRespuesta::dict({}), *documento);
  });
}

RespuestaApi cobrar(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kCajero, [](Contexto& c) {
    auto cuerpo = cuerpo_json(c);
    if (!cuerpo) return nucleo::respuesta_error(cuerpo.error());
    // The body is judged before the path, so a request with both wrong is told about the body.
    auto solicitud = solicitud_de(*cuerpo, c);
    if (!solicitud) return nucleo::respuesta_error(solicitud.error());
    auto id_sesion = nucleo::arg_entero(c.peticion, "id_sesion");
    if (!id_sesion) return nucleo::respuesta_error(id_sesion.error());
    const auto& ruta = base_de_la_peticion(c);
    auto r = cobrar_segun_comensales(*cuerpo, ruta, *id_sesion, *solicitud);
    if (!r) return nucleo::respuesta_error(r.error());
    // By now the charge has gone through. The ticket is made from the sale, while the client gets
    // the form respuesta_cobro gives the result.
    return con_impresion(c.servicios, ruta, "cobro", mesas::cobro::respuesta_cobro(*r), r->venta);
  });
}

}  // namespace caja::rutas
