// The noise test of the summary comparison: how much a figure usually moves
// from one period to the next, measured over the windows of A's length
// that precede B, and whether the change from B to A exceeds it. A figure
// with too little history is shown anyway, marked.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "caja/comparacion/fraccion.h"
#include "caja/configuracion/ajustes.h"
#include "caja/py.h"
#include "nucleo/valor_respuesta.h"
#include "puro/entero.h"

namespace caja::comparacion {

// The fewest windows with a value that measure noise.
inline constexpr int64_t kMinimoVentanas = 4;

struct AjustesDeRuido {
  puro::i128 ventanas = 8;  // how many earlier windows
  double factor = 2.0;      // how many standard deviations a change must exceed
};

// ruido_ventanas: an Int as it is, a Real truncated as int() does (NaN is
// Valor "cannot convert float NaN to integer", an infinity FueraDeRango),
// anything else 8. ruido_factor: an Int or a Real as a float, anything else
// 2.0.
Res<AjustesDeRuido> ajustes_de_ruido(const configuracion::ConfiguracionLocal& c);

// {"ventanas", "factor", "minimo_ventanas", "texto"}.
nucleo::ValorRespuesta regla_del_ruido(const AjustesDeRuido& a);

struct BandaDeRuido {
  std::optional<double> desvio;  // none: no history to measure
  int64_t ventanas_con_datos = 0;
};

// Over the values of one key, oldest window first: the sample standard
// deviation of the changes between adjacent windows that both have a
// value (two Ints subtract exactly, a Float makes both floats). No band
// with fewer than kMinimoVentanas values or fewer than 2 changes.
Res<BandaDeRuido> banda_de_ruido(const std::vector<std::optional<py::NumeroExacto>>& valores);

// Python's statistics.stdev, exact to the last step: exact sums of the
// exact values, the variance as a reduced fraction, its square root
// rounded to odd with 109 guard bits, one correctly rounded division. A
// NaN or infinite value is Valor "inf or nan encountered in data".
// REQUIRES: at least two values.
Res<double> desvio_estandar(const std::vector<py::NumeroExacto>& cambios);

// An Int as n/1, a finite Float as its exact binary value; NaN and the
// infinities are Valor "inf or nan encountered in data".
Res<Fraccion> numero_a_fraccion(const py::NumeroExacto& x);

// |x|: an Int in two's complement (the least Int stays itself), a Float
// with its sign cleared.
py::NumeroExacto valor_absoluto(const py::NumeroExacto& x);

// Whether a change is shown: always without a band; with one, only when
// |dif| > factor * desvio strictly (exact across integers and floats; a
// NaN on either side is not shown).
bool supera_el_ruido(const py::NumeroExacto& dif, const BandaDeRuido& banda, double factor);

}  // namespace caja::comparacion
