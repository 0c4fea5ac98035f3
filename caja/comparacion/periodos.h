// The two periods of every comparison: the current period A (the one being
// looked at) and the period B it is set against, with the rules by which B
// follows from A, the "periodos" block every comparison answer opens with,
// and the earlier windows the noise test measures against.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "caja/comparacion/fraccion.h"
#include "nucleo/valor_respuesta.h"
#include "puro/tiempo.h"
#include "puro/tiempo_periodos.h"

namespace caja::comparacion {

using puro::tiempo::Fecha;

// Local days desde..hasta, both included; dias counts them (1 for one day).
struct PeriodoComparado {
  int64_t dias = 1;
  Fecha desde;
  Fecha hasta;
  friend bool operator==(const PeriodoComparado&, const PeriodoComparado&) = default;
};

// After armar_periodos: a.desde <= a.hasta <= today, b.desde <= b.hasta,
// each period at most 367 days, largo_distinto exactly when their dias
// differ.
struct ParametrosComparacion {
  std::string tipo;  // as requested: "rango", "semana", "mes" or another word
  std::string modo;  // "espejo", "anio_anterior", "elegido"
  std::optional<std::string> nota;  // how B was adjusted
  PeriodoComparado a;
  PeriodoComparado b;
  bool en_curso = false;   // A was asked past today and cut at today
  bool recortado = false;  // B was adjusted (a shorter month, a 29 February)
  bool largo_distinto = false;
  friend bool operator==(const ParametrosComparacion&, const ParametrosComparacion&) = default;
};

// A of desde..min(hasta, today) and B derived by modo (and tipo, for
// "espejo"), or by the chosen pair for "elegido". A's errors come first: a
// request whose A is invalid reports A's error whatever its mode.
Res<ParametrosComparacion> armar_periodos(Fecha desde, Fecha hasta, std::string tipo, std::string modo,
                                          std::optional<Fecha> c_desde, std::optional<Fecha> c_hasta);

// The current period of a kind when the request names no dates: "semana"
// from this week's Monday to today, "mes" from the first of the month to
// today; any other kind is Valor "un período de tipo 'rango' necesita desde
// y hasta".
Res<std::pair<Fecha, Fecha>> inicio_del_periodo_actual(const std::string& tipo);

// "%d/%m/%Y" as a Str.
nucleo::ValorRespuesta fecha_a_texto(Fecha fecha);

// {"a": {desde, hasta, dias, en_curso}, "b": {desde, hasta, dias}, "tipo",
// "modo", "recortado", "nota", "largo_distinto", "aviso"}.
nucleo::ValorRespuesta describir_periodos(const ParametrosComparacion& p);

// The n windows of A's length that end the day before B begins, contiguous
// and oldest first. A window that would start before 1 January of year 1 is
// FueraDeRango.
Res<std::vector<PeriodoComparado>> ventanas_anteriores(const ParametrosComparacion& p, int64_t n);

// The UTC bounds of a period's days.
Res<puro::tiempo::RangoUtc> rango_utc_del_periodo(const PeriodoComparado& p);

}  // namespace caja::comparacion
