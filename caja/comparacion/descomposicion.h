// Why the theoretical gross profit of what was sold changed from period B
// to period A: the change split into volume, mix, price and cost for the
// whole local (and into volume, price and cost for one dish, by the
// per-dish comparison). Every effect is exact until the answer, and the
// rounded effects carry a "redondeo" entry that makes them add up to the
// rounded total.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "caja/comparacion/fraccion.h"
#include "caja/comparacion/platos.h"
#include "nucleo/valor_respuesta.h"
#include "puro/entero.h"

namespace caja::comparacion {

// Where the observed per-dish figures come from.
inline constexpr std::string_view kFuenteVentas = "detalle_ventas (precio y costo congelados al vender)";

// One dish in both periods: units, unit price and unit cost in A (1), then
// in B (0). A period the dish did not sell in has q = 0 and the other
// period's p and c, so the dish's whole change falls into volume (and mix).
struct FilaPlatoPeriodos {
  Fraccion q1, p1, c1, q0, p0, c0;
};

struct RepartoRedondeado {
  std::vector<std::pair<std::string, puro::Entero>> efectos;  // the parts in order, then "redondeo"
  puro::Entero total;
  double residuo = 0.0;  // total - sum of the exact parts
};

struct CambioDeUtilidad {
  nucleo::ValorRespuesta respuesta;
  Fraccion efecto_costo;  // exact, before rounding
};

// Every product id of either map, ascending, once.
std::vector<int64_t> ids_de_ambos_periodos(const PlatosDelPeriodo& a, const PlatosDelPeriodo& b);

// REQUIRES: the id is in at least one map (Interno otherwise). A present
// dish with 0 units is Interno "ZeroDivisionError: Fraction(n, 0)".
Res<FilaPlatoPeriodos> cantidades_precios_costos(const PlatosDelPeriodo& a, const PlatosDelPeriodo& b, int64_t id);

// Each part and the total to the nearest integer, halves away from zero;
// FueraDeRango when the residual leaves the float range.
Res<RepartoRedondeado> repartir_redondeo(const std::vector<std::pair<std::string, Fraccion>>& partes,
                                         const Fraccion& total);

// {"efectos": {name: integer, ...}, "total", "residuo" (a float)}.
nucleo::ValorRespuesta descomposicion_a_valor(const RepartoRedondeado& reparto);

// The whole local's split: "efectos" {volumen, mezcla, precio, costo,
// redondeo}, "total", "residuo", "metodo", "fuente", "nota", "que_es"; with
// the exact cost effect that the purchase-price estimate sets beside it.
Res<CambioDeUtilidad> descomponer_cambio_utilidad(const PlatosDelPeriodo& platos_a, const PlatosDelPeriodo& platos_b);

}  // namespace caja::comparacion
