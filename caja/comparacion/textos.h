// The texts of the comparison answers written as the earlier edition wrote
// them: a value as Python's str(), the cut-off suffix of a label, why a
// real figure is missing, and a compared statement line as its JSON dict.
// Pure: no database, no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "caja/comparacion/variacion.h"
#include "nucleo/valor_respuesta.h"
#include "puro/tiempo.h"

namespace caja::comparacion {

// Python's str(): absent "", Null "None", "True"/"False", a text itself, a
// number as caja::informes::monto_a_numero reads it in Python's text; a
// list, a dict or an integer beyond 128 bits "".
std::string texto_de_valor(const nucleo::ValorRespuesta* valor);

// " (desde el dd/mm/aaaa)", or "" without a date.
std::string sufijo_desde_corte(const std::optional<puro::tiempo::Fecha>& fecha);

// etiqueta + ": " + why the period's real cost is missing or partial, from
// the "con_dos_conteos" and "sin_dos_conteos" of the statement's
// "cmv_real_cobertura".
std::string texto_de_cobertura_real(std::string_view etiqueta, const nucleo::ValorRespuesta::Dict& estado);

// {"clave", "etiqueta", then the keys of variacion_a_dict}.
nucleo::ValorRespuesta linea_de_ganancia_a_valor(const LineaComparada& linea);

}  // namespace caja::comparacion
