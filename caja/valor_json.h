// The cash desk's own JSON text of answer values, for the documents it
// stores and reads back (the closing document of a shift, print jobs): what
// Python's json.dumps(v, ensure_ascii=False) gives with its default
// separators. Unlike the API's text: ", " and ": ", keys in entry order,
// non-ASCII characters as themselves, NaN and the infinities written as
// words, no final line feed. It never fails.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "nucleo/valor_respuesta.h"
#include "puro/valor_py.h"

namespace caja {

using nucleo::ValorRespuesta;

// Appends the JSON text of `v`. A repeated dict key is written once, at its
// first position, with its last value.
void escribir_valor_json(std::string& destino, const ValorRespuesta& v);

// The JSON text of `v`.
std::string valor_a_json(const ValorRespuesta& v);

// The JSON string literal of `texto`, quotes included.
std::string cadena_json(std::string_view texto);

// A request value as an answer value (nucleo::py::valor_a_respuesta).
ValorRespuesta valor_leido_a_valor(const puro::ValorPy& v);

// A stored JSON text read back with the request-body reader (NaN and the
// infinities accepted); nothing when the reader rejects it.
std::optional<ValorRespuesta> leer_valor_json(std::string_view texto);

// A document of the general JSON library, through its compact text; Null
// when that text cannot be read back.
ValorRespuesta json_serde_a_valor(const nlohmann::json& documento);

}  // namespace caja
