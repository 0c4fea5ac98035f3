/*
 * Serves what a customer's phone asks for, and lets staff place orders and set receptors through
 * the same two routes. The diner routes resolve "X-Comensal-Token" to a row with
 * comensal_del_token, and comensal_de_la_sesion also ties that row to the session in the path. For
 * the rate-limited routes, frenada is given a step that finds the caller and a body that receives
 * him; orders and receptors accept a Llamante, while calling the waiter accepts a diner only.
 * Bodies check their input before they call the operation that writes, and hand its error back as
 * the answer.
 */
#include "caja/rutas/pedidos.h"

#include <charconv>
#include <optional>
#include <string>

#include "caja/cola/trabajadores.h"
#include "caja/db/pedidos.h"
#include "caja/mesas/comensales.h"
#include "caja/mesas/cuenta.h"
#include "caja/mesas/llamados.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/rutas/marco.h"
#include "nucleo/entrada.h"
#include "nucleo/py.h"
#include "nucleo/respuesta_error.h"
#include "nucleo/rutas.h"
#include "puro/pyrepr.h"
#include "transversal/log.h"

namespace caja::rutas {
namespace {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::RespuestaApi;
using nucleo::ValorRespuesta;
using puro::ValorPy;

constexpr std::string_view kSinToken = "Entrá con el QR de tu mesa para pedir.";
constexpr std::string_view kNoEsTuya = "Esa cuenta no es la tuya.";

// Two different sentences share the code "sin_token" (no header, and a token without a row), so
// the cases are told apart by `motivo` and not by the text.
RespuestaApi rechazo_cliente(std::string_view mensaje, std::string_view motivo) {
  return RespuestaApi::json(403, ValorRespuesta::dict({{"error", valor_texto(mensaje)}, {"motivo", valor_texto(motivo)}}));
}

RespuestaApi otra_sesion() { return rechazo_cliente(kNoEsTuya, "otra_sesion"); }

// An empty header counts as an absent one. The result is an owned copy, so it does not depend on
// the request's buffer.
std::optional<std::string> cabecera_no_vacia(const nucleo::PeticionHttp& p, std::string_view nombre) {
  auto v = p.cabecera(nombre);
  if (!v || v->empty()) return std::nullopt;
  return std::string(*v);
}

// The row's limits in the group's table, so each route states them once.
Limites limites_de(std::string_view regla) { return ruta_caja("POST", regla)->limites; }

// Who sends an order or a receptor: a diner of the path's session, or a
// staff member of a role that may act for the table.
struct Personal {
  nucleo::IdentidadSesion identidad;
};
using Llamante = std::variant<FilaPy, Personal>;

// The diner of the path's session, or the refusal (a failed lookup is
// answered as its error).
puro::Resultado<FilaPy, RespuestaApi> comensal_propio(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  Comensal c = comensal_de_la_sesion(s, p, id_sesion_sin_ceros(p));
  if (auto* f = std::get_if<FilaPy>(&c)) return std::move(*f);
  if (auto* r = std::get_if<RespuestaApi>(&c)) return puro::falla(std::move(*r));
  // The last alternative is taken without a test because the two checks above have ruled out the
  // others.
  return puro::falla(nucleo::respuesta_error(std::get<ErrorNegocio>(c)));
}

// The diner's token wins: a request with both headers is judged as a diner, and a bad token is
// refused, not retried as staff. With neither header the answer is the customer's 403, since only
// a staff caller brings "X-Auth-Token".
puro::Resultado<Llamante, RespuestaApi> quien_llama(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  if (cabecera_no_vacia(p, "X-Comensal-Token")) {
    auto c = comensal_propio(s, p);
    if (!c) return puro::falla(std::move(c).error());
    return Llamante(std::move(*c));
  }
  if (!cabecera_no_vacia(p, "X-Auth-Token")) return puro::falla(rechazo_cliente(kSinToken, "sin_token"));
  auto leida = s.sesion_opcional();
  // Two levels: the outer result is a failed read, answered as it comes, and an empty inner value
  // is a session that no longer holds, answered 401 just below.
  if (!leida) return puro::falla(std::move(leida).error());
  auto& sesion = *leida;
  if (!sesion)
    return puro::falla(RespuestaApi::json(
        401, ValorRespuesta::dict({{"error", valor_texto("Tu sesión venció. Entrá otra vez con tu contraseña.")},
                                   {"motivo", valor_texto("sesion_vencida")}})));
  // The session is moved out inside the loop, which is sound only because the same statement
  // returns.
  for (std::string_view r : kPersonal)
    if (sesion->rol == r) return Llamante(Personal{std::move(*sesion)});
  return puro::falla(responder_error_json(403, "requiere rol: mozo, cajero, admin"));
}

puro::Resultado<Llamante, RespuestaApi> llamante_de(Contexto& c) { return quien_llama(c.servicios, c.peticion); }

RespuestaApi error_valor(std::string mensaje) { return responder_error_json(400, std::move(mensaje)); }

// A customer puts lines only on his own share: an item without a diner gets
// the token's, an item naming any other is refused.
bool poner_comensal_propio(puro::DictPy& item, int64_t id_comensal) {
  // For a token of diner 7, an item without the key gains 7, a null becomes 7, a 7 passes
  // unchanged and an 8 returns false, which the caller turns into the "otra_sesion" refusal. The
  // first matching entry decides.
  for (auto& e : item) {
    if (e.clave != "id_comensal") continue;
    if (e.valor.es(ValorPy::Tipo::None)) {
      e.valor = ValorPy::Int(id_comensal);
      return true;
    }
    return nucleo::py::igual_a_entero(e.valor, id_comensal);
  }
  item.push_back({"id_comensal", ValorPy::Int(id_comensal)});
  return true;
}

// Reads the flag by truth value: false, 0, null or no flag at all mean a new order, and a value of
// another type counts as a re-send.
bool es_reenvio(const ValorRespuesta& comanda) {
  const auto* d = comanda.si_dict();
  if (!d) return false;
  for (const auto& e : *d)
    if (e.clave == "reenviado") {
      if (const bool* b = e.valor.si_bool()) return *b;
      if (const auto* n = e.valor.si_entero()) return *n != 0;
      return e.valor.tipo() != ValorRespuesta::Tipo::Null;
    }
  return false;
}

// Serves the log line only: a missing key reads "None", and a value that cannot be turned into
// text leaves the field empty without failing the request.
std::string texto_de_clave(const ValorPy* clave) {
  if (!clave) return "None";
  auto t = puro::pyrepr::str_valor(*clave);
  return t ? *t : std::string();
}

ValorRespuesta sacar_impresion(ValorRespuesta& comanda) {
  auto* d = comanda.si_dict();
  if (!d) return ValorRespuesta::lista({});
  for (auto it = d->begin(); it != d->end(); ++it)
    if (it->clave == "impresion") {
      // The value must be moved out before the erase, which destroys its entry. The caller then
      // places it beside "comanda" in the answer, not inside it.
      ValorRespuesta v = std::move(it->valor);
      d->erase(it);
      return v;
    }
  return ValorRespuesta::lista({});
}

// Turns the body into a PedidoNuevo and stores it. A null `comensal` means the caller is staff,
// and the rule about one's own share is then skipped. The first bad item refuses the whole order,
// because nothing is written until crear_pedido.
RespuestaApi tomar_pedido(Contexto& c, const Llamante& quien) {
  const FilaPy* comensal = std::get_if<FilaPy>(&quien);
  ValorPy cuerpo = LEER_CUERPO(c.peticion);
  const ValorPy* dados = obtener_clave(cuerpo, "items");
  std::vector<ValorPy> items;
  // A missing, null or empty "items" skips this block and is refused further down as an order
  // without items; a non-empty value that is not a list is refused here.
  if (dados && nucleo::py::es_verdadero(*dados)) {
    auto* lista = dados->como_lista();
    if (!lista) return error_valor("'items' debe ser una lista");
    // The size is tested before any line is copied: 500 lines pass and 501 are refused.
    if (lista->size() > kLineasPorPedido)
      return error_valor("El pedido tiene demasiadas líneas: como máximo " + std::to_string(kLineasPorPedido) + ".");
    items.reserve(lista->size());
    for (const ValorPy& item : *lista) {
      const auto* d = item.como_dict();
      if (!d) return error_valor("cada ítem del pedido debe ser un objeto");
      // A price sent by the caller is dropped from each line, for staff as well as diners, so
      // crear_pedido never sees it.
      puro::DictPy limpio = quitar_precio_cobrado(*d);
      if (comensal && !poner_comensal_propio(limpio, py::fila_entero(*comensal, "id_comensal"))) return otra_sesion();
      items.push_back(ValorPy::Dict(std::move(limpio)));
    }
  }
  auto id_sesion = nucleo::arg_entero(c.peticion, "id_sesion");
  if (!id_sesion) return nucleo::respuesta_error(id_sesion.error());
  const auto& ruta = base_de_la_peticion(c);
  db::PedidoNuevo pedido;
  pedido.id_sesion = *id_sesion;
  // An absent note becomes "", but an explicit null goes on as None.
  pedido.nota = obtener_con_defecto(cuerpo, "nota", ValorPy::Str(""));
  pedido.idempotency_key = obtener_con_defecto(cuerpo, "idempotency_key", ValorPy::None());
  // Only staff are recorded as the author here; for a diner `quien` keeps its default, and the
  // lines carry his id instead.
  if (const auto* p = std::get_if<Personal>(&quien)) pedido.quien = {p->identidad.id_usuario, p->identidad.rol};
  if (items.empty()) return error_valor("El pedido no tiene items");
  pedido.items = std::move(items);

  auto comanda = db::crear_pedido(ruta, pedido);
  if (!comanda) return nucleo::respuesta_error(comanda.error());
  // A re-send is answered 200 with the order already stored. It returns before the workers are
  // launched, and "impresion" says that nothing was printed.
  if (es_reenvio(*comanda)) {
    const ValorRespuesta* id_pedido = nullptr;
    // The pointer looks inside `comanda`, so the log line has to be built before the answer below
    // moves it away.
    if (const auto* d = comanda->si_dict())
      for (const auto& e : *d)
        if (e.clave == "id_pedido") id_pedido = &e.valor;
    transversal::log_info("__main__", "pedido reenviado (idempotencia): sesion=" + std::to_string(*id_sesion) +
                                          " idempotency_key=" + texto_de_clave(obtener_clave(cuerpo, "idempotency_key")) +
                                          " id_pedido=" + (id_pedido ? texto_de_respuesta(*id_pedido) : "None"));
    return RespuestaApi::json(
        200, ValorRespuesta::dict(
                 {{"comanda", std::move(*comanda)},
                  {"impresion", ValorRespuesta::dict({{"impreso", ValorRespuesta::booleano(false)},
                                                      {"motivo", valor_texto("pedido ya procesado (idempotencia), no se reimprime")}})}}));
  }
  // Must come before `comanda` is moved into the answer. The workers start only now, once
  // crear_pedido has succeeded.
  ValorRespuesta impresion = sacar_impresion(*comanda);
  cola::lanzar_trabajadores(ruta, c.servicios.arnes_barrera());
  return RespuestaApi::json(201, ValorRespuesta::dict({{"comanda", std::move(*comanda)}, {"impresion", std::move(impresion)}}));
}

// Staff may name any diner, while a customer may name only himself: with a token for diner 7, a
// body naming 8 gets the "otra_sesion" refusal. The identity is compared before the operation is
// called, so a refused request changes nothing.
RespuestaApi guardar_receptor(Contexto& c, const Llamante& quien) {
  const FilaPy* comensal = std::get_if<FilaPy>(&quien);
  ValorPy cuerpo = LEER_CUERPO(c.peticion);
  const ValorPy* dado = obtener_clave(cuerpo, "id_comensal");
  if (!dado || dado->es(ValorPy::Tipo::None)) return error_valor("falta id_comensal");
  // The label is passed along for the error text, which is then answered as a 400.
  auto id_comensal = nucleo::a_entero(*dado, "El comensal");
  if (!id_comensal) return error_valor(id_comensal.error());
  // The token proves only that the caller is a diner of the table.
  if (comensal && *id_comensal != py::fila_entero(*comensal, "id_comensal")) return otra_sesion();
  auto id_sesion = nucleo::arg_entero(c.peticion, "id_sesion");
  if (!id_sesion) return nucleo::respuesta_error(id_sesion.error());
  return nucleo::rutas::responder(mesas::guardar_receptor(base_de_la_peticion(c), *id_sesion, *id_comensal,
                                           obtener_con_defecto(cuerpo, "documento", ValorPy::Str("")),
                                           obtener_con_defecto(cuerpo, "razon_social", ValorPy::Str(""))));
}

}  // namespace

puro::DictPy quitar_precio_cobrado(puro::DictPy entradas) {
  // Works on the by-value parameter, so the item inside the request body keeps its entry.
  std::erase_if(entradas, [](const puro::EntradaPy& e) { return e.clave == "precio_cobrado"; });
  return entradas;
}

// Checks in a fixed order: header present, lookup succeeded, row found, state "vivo". A failed
// lookup stays an ErrorNegocio, so callers can answer it as an error and not as a refusal.
Comensal comensal_del_token(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  auto token = cabecera_no_vacia(p, "X-Comensal-Token");
  if (!token) return rechazo_cliente(kSinToken, "sin_token");
  auto fila = mesas::sesion_del_token(s.ruta_base(), token);
  if (!fila) return std::move(fila).error();
  if (!*fila) return rechazo_cliente("Esta cuenta no existe. Volvé a entrar con el QR.", "sin_token");
  const std::string* estado = (*fila)->celda("estado_token").si_texto();
  // A state that is missing or not text counts as closed; only the exact word "vivo" lets the
  // diner in.
  if (!estado || *estado != "vivo") return rechazo_cliente("Tu cuenta ya fue cerrada. Gracias", "cuenta_cerrada");
  return std::move(**fila);
}

Comensal comensal_de_la_sesion(nucleo::Servicios& s, const nucleo::PeticionHttp& p, std::string_view id_sesion) {
  Comensal c = comensal_del_token(s, p);
  auto* fila = std::get_if<FilaPy>(&c);
  if (!fila) return c;
  const int64_t* propia = fila->celda("id_sesion").si_entero();
  // Compared as text, so a path number too large for an integer simply fails to match. The caller
  // must have stripped the zeros: session 7 matches "7" but not "007".
  if (!propia || std::to_string(*propia) != id_sesion) return otra_sesion();
  return c;
}

RespuestaApi vista_mesa(nucleo::Servicios&, const nucleo::PeticionHttp& p) {
  return RespuestaApi::plantilla("menu.html", {{"mesa", valor_texto(nucleo::arg_texto(p, "mesa").value_or(""))}});
}

// Gives the page an integer where the path allows it and the text otherwise. "007" becomes 7,
// "000" becomes 0, "+5" becomes 5, and "12a" or a number beyond 64 bits stays text.
RespuestaApi vista_cuenta_cliente(nucleo::Servicios&, const nucleo::PeticionHttp& p) {
  std::string_view t = nucleo::arg_texto(p, "numero").value_or("0");
  const std::size_t primero = t.find_first_not_of('0');
  t = primero == std::string_view::npos ? std::string_view("0") : t.substr(primero);
  // from_chars does not accept a leading plus, so it is cut off first.
  std::string_view cifras = t.starts_with('+') ? t.substr(1) : t;
  std::uint64_t n = 0;
  const auto [fin, ec] = std::from_chars(cifras.data(), cifras.data() + cifras.size(), n);
  // The end check rejects a number followed by anything else: for "12a" the parse succeeds but
  // stops at the "a".
  const bool entero = !cifras.empty() && ec == std::errc() && fin == cifras.data() + cifras.size();
  ValorRespuesta numero = entero ? ValorRespuesta::entero(puro::Entero(n)) : valor_texto(t);
  return RespuestaApi::plantilla("cuenta_cliente.html", {{"numero", std::move(numero)}});
}

// Answers a phone that asks whether its account is still open. An unknown token and a closed
// account give the same 410, while a failed lookup keeps its own error. The header goes to the
// lookup as sent, even when empty.
RespuestaApi sesion_actual(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  std::optional<std::string> token;
  if (auto v = p.cabecera("X-Comensal-Token")) token = std::string(*v);
  auto fila = mesas::sesion_del_token(s.ruta_base(), token);
  if (!fila) return nucleo::respuesta_error(fila.error());
  if (*fila) {
    const std::string* estado = (**fila).celda("estado_token").si_texto();
    // `estado` points into the row, so it is read before the row is moved into the answer.
    if (estado && *estado == "vivo") return RespuestaApi::json(200, py::fila_a_valor_respuesta(std::move(**fila)));
  }
  return RespuestaApi::json(410, ValorRespuesta::dict({{"estado", valor_texto("cerrada")}}));
}

// Session and diner both come from the token's row, never from the request, so a customer can only
// be shown his own bill. The account number is put on top with poner_clave, which would replace a
// key of that name.
RespuestaApi mi_cuenta(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  Comensal c = comensal_del_token(s, p);
  if (auto* r = std::get_if<RespuestaApi>(&c)) return std::move(*r);
  if (auto* e = std::get_if<ErrorNegocio>(&c)) return nucleo::respuesta_error(*e);
  const FilaPy& fila = std::get<FilaPy>(c);
  auto cuenta = mesas::cuenta::armar_cuenta(s.ruta_base(), py::fila_entero(fila, "id_sesion"),
                                            py::fila_entero(fila, "id_comensal"));
  if (!cuenta) return nucleo::respuesta_error(cuenta.error());
  return RespuestaApi::json(200, poner_clave(std::move(*cuenta), "numero_cuenta",
                                             entero_opcional_a_valor(py::fila_entero_opcional(fila, "numero_cuenta"))));
}

RespuestaApi nuevo_pedido(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  // The rule text must match a POST row of the table exactly, because limites_de dereferences the
  // lookup's result directly.
  return frenada(s, p, "nuevo_pedido", limites_de("/api/sesion/<int:id_sesion>/pedido"), llamante_de, tomar_pedido);
}

RespuestaApi api_sesion_receptor(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return frenada(s, p, "api_sesion_receptor", limites_de("/api/sesion/<int:id_sesion>/receptor"), llamante_de,
                 guardar_receptor);
}

RespuestaApi api_sesion_llamar(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  // There is no staff path: the diner's token is the only way in.
  return frenada(
      s, p, "api_sesion_llamar", limites_de("/api/sesion/<int:id_sesion>/llamar"),
      [](Contexto& c) { return comensal_propio(c.servicios, c.peticion); },
      [](Contexto& c, const FilaPy& quien) -> RespuestaApi {
        ValorPy cuerpo = LEER_CUERPO(c.peticion);
        auto id_sesion = nucleo::arg_entero(c.peticion, "id_sesion");
        if (!id_sesion) return nucleo::respuesta_error(id_sesion.error());
        // The diner is the one the token proved; the body supplies only the reason, "consulta"
        // when it gives none.
        const int64_t id_comensal = py::fila_entero(quien, "id_comensal");
        return nucleo::rutas::responder(mesas::llamar_mozo(base_de_la_peticion(c), *id_sesion,
                                                           obtener_con_defecto(cuerpo, "motivo", ValorPy::Str("consulta")),
                                                           id_comensal));
      });
}

}  // namespace caja::rutas
