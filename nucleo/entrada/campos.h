// How route handlers read their JSON bodies and fields: one content-type
// rule, one treatment of an empty or missing body, and one Spanish sentence
// per kind of wrong field. A reader answers the value or the message meant
// for the user; the handler raises the message as its own error answer
// (usually ErrorNegocio::Valor). Nothing here keeps state.
//
// {campo} below is the field name the caller passes; {repr} is Python's
// repr of the value received ("<" + the error's text + ">" for an integer
// of more than 4300 digits).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "puro/entero.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo::entrada {

// The body as JSON, only under a JSON Content-Type: the type's ASCII letters
// lower-cased, cut at its first ";" and stripped must be "application/json"
// or "application/...+json". Nothing for an absent or other type and for
// bytes that do not read as JSON (nucleo::leer_json); never a message.
std::optional<puro::ValorPy> cuerpo_json(std::optional<std::string_view> tipo_contenido, std::string_view cuerpo);

// The body as a dict. Nothing from cuerpo_json, or a value Python finds
// false (null, false, 0, 0.0, "", [], {}), gives an empty dict; any other
// value that is not a dict gives "El cuerpo del pedido tiene que ser un
// objeto JSON".
puro::Resultado<puro::ValorPy, std::string> cuerpo_objeto_json(std::optional<std::string_view> tipo_contenido,
                                                               std::string_view cuerpo);

// A Bool's value; every other kind (0, 1 and None too) gives "{campo} tiene
// que ser true o false (recibido {repr})".
puro::Resultado<bool, std::string> a_booleano(const puro::ValorPy& valor, std::string_view campo);

// A number field as a finite float: an Int converted to the nearest float,
// a Float unchanged. Messages: "{campo} es demasiado grande para
// representarse como número", "{campo} tiene que ser un número finito",
// and "{campo} tiene que ser un número (recibido {repr})" for any other kind
// (True included).
puro::Resultado<double, std::string> a_numero_finito(const puro::ValorPy& valor, std::string_view campo);

// The integer when its magnitude is below 2^63 (so -2^63 is refused too),
// else "{campo} se sale de lo que el sistema puede representar:
// {explicacion}".
puro::Resultado<std::int64_t, std::string> a_i64_representable(const puro::Entero& n, std::string_view campo,
                                                               std::string_view explicacion);

// Where the 100 characters of an idempotency key are counted: the orders
// count the text as sent, the stock adjustments its stripped form.
enum class LargoDeClave { AntesDeLimpiar, DespuesDeLimpiar };

// The idempotency key: a Str of at most 100 characters (counted as `largo`
// says) that is not blank, answered stripped. `valor` null: the body has
// none. Anything else gives "Falta la clave de la operación
// (idempotency_key)".
puro::Resultado<std::string, std::string> clave_idempotencia(const puro::ValorPy* valor,
                                                             LargoDeClave largo = LargoDeClave::AntesDeLimpiar);

}  // namespace nucleo::entrada
