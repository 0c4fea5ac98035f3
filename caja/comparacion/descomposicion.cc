/*
 * Splits the change in gross profit between two periods into volume, mix, price and cost using
 * exact fractions, and rounds only at the end. ids_de_ambos_periodos gives the dishes to visit,
 * cantidades_precios_costos lines up both periods of one dish, and descomponer_cambio_utilidad
 * adds up the sums over all dishes. The exact effects then go through repartir_redondeo and
 * descomposicion_a_valor to become the answer, to which the fixed texts are appended.
 */
#include "caja/comparacion/descomposicion.h"

#include "caja/py/respuesta.h"

namespace caja::comparacion {
namespace {

using nucleo::ValorRespuesta;

constexpr std::string_view kSinVentasEnB = "sin ventas en el período de comparación: todo el cambio va a volumen";
constexpr std::string_view kQueEs =
    "Δ utilidad bruta teórica de lo vendido (líneas de venta, antes de comisiones y gastos)";

struct PrecioYCosto {
  Fraccion p, c;
};

// Turns a dish's totals into price and cost per unit; zero units make the division fail, and that
// error reaches the caller.
Res<PrecioYCosto> unitarios(const PlatoDelPeriodo& plato) {
  return PrecioYCosto{PROBAR(dividir(plato.ingresos, plato.cantidad)), PROBAR(dividir(plato.costo, plato.cantidad))};
}

}  // namespace

std::vector<int64_t> ids_de_ambos_periodos(const PlatosDelPeriodo& a, const PlatosDelPeriodo& b) {
  // Both maps are already ascending: a merge keeps the union sorted.
  std::vector<int64_t> r;
  r.reserve(a.size() + b.size());
  auto i = a.begin(), j = b.begin();
  while (i != a.end() || j != b.end()) {
    // Takes from A while its id is smaller or B has run out. On equal ids A is skipped and B's is
    // pushed, so {1, 3} and {2, 3} give 1, 2, 3.
    if (j == b.end() || (i != a.end() && i->first < j->first)) {
      r.push_back((i++)->first);
    } else {
      if (i != a.end() && i->first == j->first) ++i;
      r.push_back((j++)->first);
    }
  }
  return r;
}

Res<FilaPlatoPeriodos> cantidades_precios_costos(const PlatosDelPeriodo& a, const PlatosDelPeriodo& b, int64_t id) {
  const auto en_a = a.find(id), en_b = b.find(id);
  if (en_a == a.end() && en_b == b.end())
    return puro::falla(nucleo::ErrorNegocio::Interno("el plato está en A o en B"));
  FilaPlatoPeriodos f;
  if (en_a != a.end()) {
    const PrecioYCosto u = PROBAR(unitarios(en_a->second));
    f.q1 = en_a->second.cantidad;
    f.p1 = u.p;
    f.c1 = u.c;
  }
  if (en_b != b.end()) {
    const PrecioYCosto u = PROBAR(unitarios(en_b->second));
    f.q0 = en_b->second.cantidad;
    f.p0 = u.p;
    f.c0 = u.c;
  }
  // Copying the other period's unit values makes both differences zero, so no price or cost effect
  // arises. The missing period's quantity keeps its default of zero.
  if (en_a == a.end()) {
    f.p1 = f.p0;
    f.c1 = f.c0;
  } else if (en_b == b.end()) {
    f.p0 = f.p1;
    f.c0 = f.c1;
  }
  return f;
}

Res<RepartoRedondeado> repartir_redondeo(const std::vector<std::pair<std::string, Fraccion>>& partes,
                                         const Fraccion& total) {
  RepartoRedondeado r;
  r.efectos.reserve(partes.size() + 1);
  // The total is rounded on its own, not summed from rounded parts; "redondeo" absorbs the gap.
  // Parts 5/2, 5/2, 5/2 and -5/2 round to 3, 3, 3 and -3, which add up to 6 against a total of 5,
  // so it is -1.
  r.total = entero_mas_cercano(total);
  puro::Entero suma = 0;
  Fraccion exacta;
  for (const auto& [nombre, valor] : partes) {
    puro::Entero n = entero_mas_cercano(valor);
    suma += n;
    exacta = exacta + valor;
    r.efectos.emplace_back(nombre, std::move(n));
  }
  r.efectos.emplace_back("redondeo", r.total - suma);
  // Uses the unrounded sums, so it is zero whenever the parts truly add up, whatever the rounding
  // did.
  r.residuo = PROBAR(fraccion_a_float(total - exacta));
  return r;
}

ValorRespuesta descomposicion_a_valor(const RepartoRedondeado& reparto) {
  ValorRespuesta::Dict efectos;
  efectos.reserve(reparto.efectos.size());
  for (const auto& [nombre, n] : reparto.efectos) efectos.push_back({nombre, ValorRespuesta::entero(n)});
  return ValorRespuesta::dict({
      {"efectos", ValorRespuesta::dict(std::move(efectos))},
      {"total", ValorRespuesta::entero(reparto.total)},
      {"residuo", py::numero_a_valor_respuesta(py::NumeroExacto::Float(reparto.residuo))},
  });
}

Res<CambioDeUtilidad> descomponer_cambio_utilidad(const PlatosDelPeriodo& platos_a, const PlatosDelPeriodo& platos_b) {
  // One pass: every sum of the split grows row by row.
  Fraccion q1, q0, margen_b, h, precio, costo, total;
  for (int64_t id : ids_de_ambos_periodos(platos_a, platos_b)) {
    const FilaPlatoPeriodos f = PROBAR(cantidades_precios_costos(platos_a, platos_b, id));
    const Fraccion m1 = f.p1 - f.c1, m0 = f.p0 - f.c0;
    q1 = q1 + f.q1;
    q0 = q0 + f.q0;
    margen_b = margen_b + m0 * f.q0;
    // The split rests on m1*q1 - m0*q0 = m0*(q1 - q0) + (p1 - p0)*q1 - (c1 - c0)*q1. Price and
    // cost are therefore weighted by A's units, and changing one weight alone would leave a
    // residual.
    h = h + m0 * (f.q1 - f.q0);
    precio = precio + (f.p1 - f.p0) * f.q1;
    // Subtracted because a dearer unit lowers profit: 500 more on 10 units gives -5000.
    costo = costo - (f.c1 - f.c0) * f.q1;
    total = total + (m1 * f.q1 - m0 * f.q0);
  }

  Fraccion volumen, mezcla;
  ValorRespuesta nota = ValorRespuesta::nulo();
  if (q0 == Fraccion()) {
    // Units of B are all there is to weigh B's margin by: without them the
    // whole change is volume.
    volumen = h;
    nota = ValorRespuesta::texto(std::string(kSinVentasEnB));
  } else {
    // Volume is the change in total units at B's average margin; mix is the rest of h, so the two
    // always add up to h.
    volumen = PROBAR(dividir(margen_b, q0)) * (q1 - q0);
    mezcla = h - volumen;
  }

  const RepartoRedondeado reparto = PROBAR(
      repartir_redondeo({{"volumen", volumen}, {"mezcla", mezcla}, {"precio", precio}, {"costo", costo}}, total));
  ValorRespuesta respuesta = descomposicion_a_valor(reparto);
  // d refers to the dict inside respuesta, so these entries must be added before respuesta is
  // moved out.
  ValorRespuesta::Dict& d = *respuesta.si_dict();
  d.push_back({"metodo", ValorRespuesta::texto("observado")});
  d.push_back({"fuente", ValorRespuesta::texto(std::string(kFuenteVentas))});
  d.push_back({"nota", std::move(nota)});
  d.push_back({"que_es", ValorRespuesta::texto(std::string(kQueEs))});
  return CambioDeUtilidad{std::move(respuesta), std::move(costo)};
}

}  // namespace caja::comparacion
