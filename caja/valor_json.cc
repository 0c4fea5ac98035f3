/*
 * Writes answer values as JSON text through one recursive walk, and reads stored text back with
 * the request-body reader. The writer appends to the caller's string, so nested values share one
 * buffer. Documents of the general library are dumped to text first and then take the same reading
 * path.
 */
#include "caja/valor_json.h"

#include <nlohmann/json.hpp>

#include "caja/py/respuesta.h"
#include "nucleo/entrada.h"
#include "nucleo/json_respuesta.h"
#include "nucleo/py/respuesta.h"

namespace caja {

void escribir_valor_json(std::string& d, const ValorRespuesta& v) {
  using T = ValorRespuesta::Tipo;
  switch (v.tipo()) {
    case T::Str: nucleo::escribir_texto_json(d, *v.si_texto(), nucleo::Escapes::Utf8); return;
    case T::List: {
      d += '[';
      bool primero = true;
      for (const auto& e : *v.si_lista()) {
        if (!primero) d += ", ";
        primero = false;
        escribir_valor_json(d, e);
      }
      d += ']';
      return;
    }
    case T::Dict: {
      d += '{';
      bool primero = true;
      // Repeated keys are merged before the loop, so the comma logic sees final entries: a=1, b=2,
      // a=3 is written as {"a": 3, "b": 2}.
      for (const auto& e : nucleo::entradas_sin_repetir(*v.si_dict())) {
        if (!primero) d += ", ";
        primero = false;
        nucleo::escribir_texto_json(d, *e.clave, nucleo::Escapes::Utf8);
        d += ": ";
        escribir_valor_json(d, *e.valor);
      }
      d += '}';
      return;
    }
    default:
      // Null, Bool and the numbers are the API's own texts; a scalar is
      // appended whole or not at all.
      if (nucleo::escribir_json(d, v)) return;
      // Reached when escribir_json refuses the scalar. A float is then written as its word, such
      // as -Infinity; anything else, such as the rational 1/0, becomes NaN.
      if (const double* x = v.si_calculado()) {
        d += py::texto_float_no_finito(*x);
      } else {
        d += "NaN";
      }
  }
}

std::string valor_a_json(const ValorRespuesta& v) {
  std::string d;
  escribir_valor_json(d, v);
  return d;
}

std::string cadena_json(std::string_view texto) {
  std::string d;
  nucleo::escribir_texto_json(d, texto, nucleo::Escapes::Utf8);
  return d;
}

ValorRespuesta valor_leido_a_valor(const puro::ValorPy& v) { return nucleo::py::valor_a_respuesta(v); }

std::optional<ValorRespuesta> leer_valor_json(std::string_view texto) {
  auto v = nucleo::leer_json(texto);
  if (!v) return std::nullopt;
  return nucleo::py::valor_a_respuesta(*v);
}

ValorRespuesta json_serde_a_valor(const nlohmann::json& documento) {
  // The replacing handler keeps dump() from throwing on a text that is not
  // UTF-8.
  std::string texto = documento.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // Text the reader rejects turns into Null here, so the caller cannot tell it from a document
  // that was null.
  return leer_valor_json(texto).value_or(ValorRespuesta::nulo());
}

}  // namespace caja
