// The frame every handler of the core route group runs: the role check, the
// rule that keeps the role gerencia to reading and counting, the readers of
// the request (path integers, the query, the body and its fields), the rule
// that hides costs from gerencia, and the answers. Handlers keep no state
// and open no connection; the operations they call open their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/error_negocio.h"
#include "nucleo/peticion.h"
#include "nucleo/registros.h"
#include "nucleo/respuesta_api.h"
#include "nucleo/respuesta_error.h"
#include "nucleo/respuesta_error.h"
#include "nucleo/servicios.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo::rutas {

// The five patterns a gerencia session may write to whatever the owner set.
inline constexpr std::string_view RUTAS_EXENTAS_GERENCIA[] = {
    "/api/conteo",
    "/api/conteo/<int:id_sesion>/cerrar",
    "/api/conteo/<int:id_sesion>/linea/<int:id_linea>",
    "/api/admin/inventario/<int:id_ingrediente>/ajuste",
    "/api/admin/compras/interpretar",
};

// {"error": mensaje} with the status.
RespuestaApi armar_error_json(int estado, std::string mensaje);

// An operation's result as the answer: the value with `estado`, or the
// error through respuesta_error.
RespuestaApi responder(puro::Resultado<ValorRespuesta, ErrorNegocio> r, int estado = 200);

// None when the request may go on; otherwise the answer to give. It limits
// only a gerencia identity writing (POST, PUT, PATCH, DELETE) to a pattern
// that is not exempt, reading gerencia_puede_modificar afresh each time.
std::optional<RespuestaApi> regla_gerencia(const std::optional<IdentidadSesion>& identidad, std::string_view metodo,
                                           std::string_view regla, const std::filesystem::path& ruta_base);

// What a handler's body receives once the frame let the request through.
struct Pedido {
  Servicios& servicios;
  const PeticionHttp& peticion;
  std::optional<IdentidadSesion> identidad;  // none for a public route or a request without user
};

// Steps 1 and 2 of every core handler (the role check, skipped for an empty
// list, then the gerencia rule), then `cuerpo`.
template <class F>
RespuestaApi en_marco(Servicios& servicios, const PeticionHttp& peticion, RolesPermitidos roles, F&& cuerpo) {
  std::optional<IdentidadSesion> identidad;
  if (roles.size() != 0) {
    auto pase = servicios.autorizar(roles);
    if (!pase) return std::move(pase).error();
    identidad = std::move(*pase);
  }
  if (auto alto = regla_gerencia(identidad, peticion.metodo, peticion.regla, servicios.ruta_base())) return std::move(*alto);
  Pedido pedido{servicios, peticion, std::move(identidad)};
  return cuerpo(pedido);
}

// The body as a dict; a body of another kind is the 400 answer.
puro::Resultado<puro::ValorPy, RespuestaApi> leer_cuerpo(const PeticionHttp& peticion);

// The first path parameter of that name as an Int of any size (leading
// zeros allowed); Int 0 when the pattern has none.
puro::ValorPy entero_de_ruta(const PeticionHttp& peticion, std::string_view nombre);
// entero_de_ruta as a 64-bit integer, FueraDeRango beyond.
puro::Resultado<int64_t, ErrorNegocio> id_de_ruta(const PeticionHttp& peticion, std::string_view nombre);

// "%" and two hexadecimal digits become that byte; any other "%" and every
// other byte are copied; the bytes are then read as UTF-8, each ill-formed
// part becoming U+FFFD. A request path is decoded so.
std::string decodificar_por_ciento(std::string_view bytes);
// Percent-encoding byte by byte: ASCII letters, digits and the bytes of
// `libres` stay, every other byte becomes "%" and two upper-case
// hexadecimal digits.
std::string codificar_por_ciento(std::string_view texto, std::string_view libres);
// A query or form piece: "+" is a blank, then decodificar_por_ciento.
std::string decodificar_porcentaje(std::string_view bytes);
using ParConsulta = std::pair<std::string, std::string>;
// The next non-empty "&" piece from `pos`, split at its first "=" and
// decoded; `pos` moves past it. None at the end.
std::optional<ParConsulta> siguiente_par_consulta(std::string_view consulta, std::size_t& pos);
// Every pair of the query, in order, repeats kept.
std::vector<ParConsulta> pares_de_consulta(std::string_view consulta);
// The value of the first pair of the query with that decoded key; none
// without one.
std::optional<std::string> buscar_en_consulta(std::string_view consulta, std::string_view clave);
// buscar_en_consulta over the request's query.
std::optional<std::string> leer_parametro_consulta(const PeticionHttp& peticion, std::string_view clave);

// A copy of the first entry with that key, None when absent (or the body
// is not a dict): a field sent as null reads like a missing one.
puro::ValorPy campo_del_cuerpo(const puro::ValorPy& cuerpo, std::string_view nombre);
// The first entry with that key as (name, copy), or none.
std::optional<std::pair<std::string, puro::ValorPy>> tomar_campo_presente(const puro::ValorPy& cuerpo,
                                                                         std::string_view nombre);
// For each allowed name in the list's order, its first entry when present.
CamposCuerpo campos_presentes(const puro::ValorPy& cuerpo, std::initializer_list<std::string_view> permitidos);
// Whether the body is a dict holding the key (even as null).
bool tiene_clave(const puro::ValorPy& cuerpo, std::string_view nombre);

// Python's `str(v) if v else ""`: a falsy value (None, False, 0, "", an
// empty list or object) gives the empty text, any other its str(); no
// strip, no error.
std::string texto_o_vacio(const puro::ValorPy& v);

puro::ValorPy copiar_valor(const puro::ValorPy& v);
// Structural equality: kinds must match (True is not 1), NaN unequal to
// itself, dicts entry by entry in order.
bool valores_iguales(const puro::ValorPy& a, const puro::ValorPy& b);
puro::ValorPy entero_a_valor(int64_t n);

// True when the identity is gerencia and gerencia_ve_costos is false.
puro::Resultado<bool, ErrorNegocio> gerencia_oculta_costos(Servicios& servicios,
                                                           const std::optional<IdentidadSesion>& identidad);
// With `ocultar`, drops the named keys from a dict, or from each dict of a
// list; anything else comes back as it was.
ValorRespuesta quitar_costos(bool ocultar, ValorRespuesta valor, std::initializer_list<std::string_view> campos);
// Whether the names hold "costo" or "margen".
bool tiene_campo_de_costo(const std::vector<std::string>& nombres);


// The role lists most catalogue routes use.
inline const RolesPermitidos kAdmin = {"admin"};
inline const RolesPermitidos kAdminGerencia = {"admin", "gerencia"};

// An operation's optional result: none is 404 {"error": no_existe}, a
// value 200.
template <class T>
RespuestaApi responder_opcional(puro::Resultado<std::optional<T>, ErrorNegocio> r, std::string_view no_existe) {
  if (!r) return respuesta_error(r.error());
  if (!*r) return armar_error_json(404, std::string(no_existe));
  return RespuestaApi::json(200, std::move(**r));
}

// A creation's new id as 201 {"id": id}.
inline RespuestaApi responder_id(puro::Resultado<int64_t, ErrorNegocio> r) {
  if (!r) return respuesta_error(r.error());
  return RespuestaApi::json(201, ValorRespuesta::dict({{"id", ValorRespuesta::entero(*r)}}));
}

// Inside a handler's body: the frame's body as a dict, or the handler's
// early answer.
#define LEER_CUERPO(p)                             \
  __extension__({                                  \
    auto leido_ = ::nucleo::rutas::leer_cuerpo(p); \
    if (!leido_) return std::move(leido_).error(); \
    std::move(leido_).valor();                     \
  })

}  // namespace nucleo::rutas
