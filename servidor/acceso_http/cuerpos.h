// What the access handlers share at the HTTP boundary: the readers of JSON
// bodies, form bodies and query arguments, Python's repr for validation
// messages, and the answers of their failures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "acceso/auth/error_auth.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"
#include "servidor/app/pedido_entrante.h"

namespace servidor::acceso_http {

// The body as JSON when its Content-Type (lower-cased, cut at ";", trimmed)
// is "application/json" or "application/...+json" and it parses; nothing
// otherwise, which is no error: the callers decide.
std::optional<puro::ValorPy> leer_cuerpo_json(const app::PedidoEntrante& pedido);

// The value when Python's bool() of it is true.
std::optional<puro::ValorPy> valor_si_verdadero(std::optional<puro::ValorPy> valor);

// The body's JSON object: an empty one for a missing or false body; 400
// {"error": "El cuerpo del pedido tiene que ser un objeto JSON"} for any
// other value.
puro::Resultado<puro::DictPy, app::Respuesta> cuerpo_objeto(const app::PedidoEntrante& pedido);

// The body's fields: the members of a JSON object, else the pairs of a
// URL-encoded form as texts (pieces without "=" skipped, a later name
// replacing an earlier; a body that is not UTF-8 gives none).
puro::DictPy campos_del_cuerpo(const app::PedidoEntrante& pedido);

// The field when it is a text; the empty text when it is missing or of
// another type.
std::string texto_del_campo(const puro::DictPy& campos, std::string_view nombre);

// The decoded value of the first query argument of that name ("x" alone
// gives the empty text); nothing when it is absent.
std::optional<std::string> argumento_de_consulta(std::string_view consulta, std::string_view nombre);

// "+" as a space, then percent-decoding (invalid UTF-8 as U+FFFD).
std::string decodificar_formulario(std::string_view bytes);

// Python's repr of a value.
std::string repr_py(const puro::ValorPy& valor);

// status, "application/json", the value with its keys sorted and a line feed.
app::Respuesta respuesta_valor(std::uint16_t estado, const nucleo::ValorRespuesta& valor);

// {"ok": true}, the answer of an access action that has nothing else to say.
nucleo::ValorRespuesta valor_ok();

// 400 {"error": mensaje}.
app::Respuesta respuesta_error_400(std::string mensaje);

// Writes "error interno: {texto}" to the standard error stream (never to
// pos.log) and answers 500 with the fixed HTML page.
app::Respuesta respuesta_error_interno(std::string_view texto);

// A refusal as 400 {"error"}, a role choice as 400 {"error", "roles"}, a
// station choice as 400 {"error", "estaciones"}, an internal failure as the
// 500 page.
app::Respuesta respuesta_error_auth(const ::acceso::auth::ErrorAuth& error);

}  // namespace servidor::acceso_http
