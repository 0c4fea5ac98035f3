// Request bodies as handlers read them, and the check of a number field.
// Failures are message texts: callers raise them as ErrorNegocio::Valor.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo::entrada {

// The body as a dict. It is read as JSON only under a JSON Content-Type
// (lower-cased, cut at its first ";", stripped: "application/json", or
// "application/...+json"); an absent or other type, a body that is not JSON,
// or a JSON value that Python finds false (null, false, 0, 0.0, "", [], {})
// gives an empty dict. Any other value that is not a dict gives the message
// "El cuerpo del pedido tiene que ser un objeto JSON".
puro::Resultado<puro::ValorPy, std::string> cuerpo_objeto_json(std::optional<std::string_view> tipo_contenido,
                                                               std::string_view cuerpo);

// A number field as a finite float: an Int converted to the nearest float,
// a Float unchanged. Messages: "{etiqueta} es demasiado grande para
// representarse como número", "{etiqueta} tiene que ser un número (recibido
// {repr})" for any other kind, "{etiqueta} tiene que ser un número finito".
puro::Resultado<double, std::string> a_numero_finito(const puro::ValorPy& v, std::string_view etiqueta);

}  // namespace nucleo::entrada
