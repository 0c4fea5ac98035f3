// The cash desk's own JSON text of answer values, for the documents it
// stores and reads back (the closing document of a shift, print jobs): what
// Python's json.dumps(v, ensure_ascii=False) gives with its default
// separators. Unlike the API's text: ", " and ": ", keys in entry order,
// non-ASCII characters as themselves, NaN and the infinities written as
// words, no final line feed. It never fails.
#pragma once

#include <string>
#include <string_view>

#include "nucleo/valor_respuesta.h"

namespace caja {

using nucleo::ValorRespuesta;

// Appends the JSON text of `v`. A repeated dict key is written once, at its
// first position, with its last value.
void escribir_valor_json(std::string& destino, const ValorRespuesta& v);

// The JSON text of `v`.
std::string valor_a_json(const ValorRespuesta& v);

// The JSON string literal of `texto`, quotes included.
std::string cadena_json(std::string_view texto);

}  // namespace caja
