// Report and comparison periods: local days of Paraguay turned into the UTC
// text bounds that report queries compare stored time stamps against, the
// default period of the last N days, and the period a comparison is made
// against, with the notes the screens show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "puro/error_cantidad.h"
#include "puro/resultado.h"
#include "puro/tiempo.h"
#include "puro/valor_py.h"

namespace puro::tiempo {

// A row belongs to the period when desde <= its UTC time stamp < hasta,
// compared as text.
struct RangoUtc {
  std::string desde;  // UTC of local 00:00:00 of the first day
  std::string hasta;  // UTC of local 00:00:00 of the day after the last
  friend bool operator==(const RangoUtc&, const RangoUtc&) = default;
};

struct PeriodoComparacion {
  Fecha desde;
  Fecha hasta;
  std::optional<std::string> nota;
  bool ajustado = false;  // not the plain shift of the requested period
};

// The bounds of the local days first to last (at most 366 days apart).
Resultado<RangoUtc, ErrorCantidad> rango_utc_de_fechas(Fecha primero, Fecha ultimo);

// The given days when both are given; otherwise the last n days up to today
// (a lone day is ignored).
Resultado<RangoUtc, ErrorCantidad> resolver_periodo(std::optional<Fecha> primero, std::optional<Fecha> ultimo,
                                                    std::int64_t n, const Reloj& reloj);

// (first day, fecha) of the n days that end on `fecha`, today when absent.
Resultado<std::pair<Fecha, Fecha>, ErrorCantidad> inicio_ultimos_dias(std::int64_t n, std::optional<Fecha> fecha,
                                                                      const Reloj& reloj);

// The earlier of the date and today, and whether the date was after today.
Resultado<std::pair<Fecha, bool>, ErrorCantidad> limitar_a_hoy(Fecha fecha, const Reloj& reloj);

// The period to compare first..last with. modo "espejo" (tipo "mes",
// "rango" or "semana"), "anio_anterior" or "elegido" (with the chosen pair).
Resultado<PeriodoComparacion, ErrorCantidad> periodo_de_comparacion(
    Fecha primero, Fecha ultimo, std::string_view tipo, std::string_view modo,
    std::optional<std::pair<Fecha, Fecha>> elegidas);

// The same day one year earlier; 29 February becomes 28 February and sets
// the note.
Resultado<Fecha, ErrorCantidad> mismo_dia_anio_anterior(Fecha fecha, std::optional<std::string>& nota);

// A date typed by a user for a record that may be dated in the past (a
// text "aaaa-mm-dd", surrounding white space allowed, one-digit fields
// too), as the UTC time stamp to store: the current instant when the date is
// today, local noon of a past day. A future date is refused.
Resultado<std::string, ErrorCantidad> leer_fecha_no_futura(const ValorPy& valor, const Reloj& reloj);

}  // namespace puro::tiempo
