// The texts of the comparison answers written as the earlier edition wrote
// them: a value as Python's str(), the cut-off suffix of a label, why a
// real figure is missing, and a compared statement line as its JSON dict.
// Pure: no database, no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "caja/comparacion/variacion.h"
#include "nucleo/valor_respuesta.h"
#include "puro/tiempo.h"

namespace caja::comparacion {

// Python's str(): absent "", Null "None", "True"/"False", a text itself, a
// number as caja::informes::monto_a_numero reads it in Python's text; a
// list, a dict or an integer beyond 128 bits "".
std::string texto_de_valor(const nucleo::ValorRespuesta* valor);

// An optional "+" or "-" and decimal digits; any other text reads 0.
puro::Entero entero_de_texto(std::string_view t);

// Python's format(x, "g") of the number's float: six significant digits,
// rounded on the binary value, trailing zeros dropped (2.0 "2", 2.5 "2.5",
// 1.000005 "1.00001", 1234567 "1.23457e+06").
std::string formato_g(const NumeroExacto& x);

// The keys of A's map, then of B's, that begin with "desvio:" (repeats
// kept: the caller sorts them and drops them).
std::vector<std::string_view> claves_de_desvio(const MapaDeCifras& a, const MapaDeCifras& b);

// " (desde el dd/mm/aaaa)", or "" without a date.
std::string sufijo_desde_corte(const std::optional<puro::tiempo::Fecha>& fecha);

// etiqueta + ": " + why the period's real cost is missing or partial, from
// the "con_dos_conteos" and "sin_dos_conteos" of the statement's
// "cmv_real_cobertura".
std::string texto_de_cobertura_real(std::string_view etiqueta, const nucleo::ValorRespuesta::Dict& estado);

// {"clave", "etiqueta", then the keys of variacion_a_dict}.
nucleo::ValorRespuesta linea_de_ganancia_a_valor(const LineaComparada& linea);

}  // namespace caja::comparacion
