// Answer values built from the cash desk's rows and cells, and the general
// JSON document that the print-job code hands on.
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

#include "caja/py.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"

namespace caja::py {

using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

// Null, Int, Real as Calculado, Text as Str; a Blob gives Null.
ValorRespuesta celda_a_valor_respuesta(ValorSql celda);

// A Dict with one entry per row entry, in order.
ValorRespuesta fila_a_valor_respuesta(FilaPy fila);

// An Int as Int, a Float as Calculado.
ValorRespuesta numero_a_valor_respuesta(const NumeroExacto& n);

// "NaN", "Infinity" or "-Infinity". REQUIRES: x is not finite.
std::string_view texto_float_no_finito(double x);

// The value as a JSON document of the general library: integers outside
// 64 bits as their decimal text, exact numbers as their correctly rounded
// float, non-finite numbers (and ratios without a finite quotient) as null,
// objects keyed in byte order with the last value of a repeated key.
nlohmann::json valor_respuesta_a_json(const ValorRespuesta& v);

}  // namespace caja::py
