/*
 * Builds one comparison row per dish from the data of two periods and serves two answers from
 * those rows. Both answers start at comparar_platos_por_margen, which runs fila_de_margen for each
 * id; a row holds typed figures for sorting and export next to a finished dict, which the answers
 * move out. The functions that take a database path load the data and hand over to their
 * counterparts on loaded data. Errors travel up through PROBAR, so one dish that fails makes the
 * whole answer fail.
 */
#include "caja/comparacion/margen.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "caja/comparacion/descomposicion.h"
#include "caja/comparacion/textos.h"
#include "caja/rutas/valores.h"

namespace caja::comparacion {
namespace {

using nucleo::ValorRespuesta;
using Dict = ValorRespuesta::Dict;

constexpr std::string_view kSinGastos =
    "D130.2: los gastos operativos no se reparten por plato; quedan sólo en el total";

// Points into the map itself, so the result holds only while the map lives and keeps that entry.
// Null is how the row code recognises a dish that was not sold in a period.
template <class Mapa>
const typename Mapa::mapped_type* buscar(const Mapa& m, int64_t id) {
  const auto en = m.find(id);
  return en == m.end() ? nullptr : &en->second;
}

Res<std::string> unidad_de_venta(const std::string& vendido_por) {
  if (vendido_por == "kg") return std::string("kg");
  if (vendido_por == "unidad") return std::string("u");
  return puro::falla(nucleo::ErrorNegocio::Interno("KeyError: '" + vendido_por + "'"));
}

// A whole-guaraní figure of a period; 0 when the dish did not sell in it.
template <class Cifra>
Res<NumeroExacto> redondeado_o_cero(const PlatoDelPeriodo* p, Cifra cifra) {
  // A total of a period without sales really is 0, so it can still be subtracted; averages use
  // medio, which gives no value instead.
  if (!p) return NumeroExacto::Int(0);
  return redondear_a_i128(cifra(*p));
}

Fraccion ingresos(const PlatoDelPeriodo& p) { return p.ingresos; }
// Subtracts exactly and leaves rounding to the caller, once. With 10.6 and 3.4 the result is 7.2,
// shown as 7, while rounding first would give 11 - 3 = 8.
Fraccion utilidad(const PlatoDelPeriodo& p) { return p.ingresos - p.costo; }

// A per-unit average of a period; none when the dish did not sell in it.
Res<std::optional<NumeroExacto>> medio(const PlatoDelPeriodo* p, const Fraccion& unitario) {
  // The test is on the dish, not on the average: for a period without sales the average passed in
  // is borrowed from the other period and must not be shown as that period's own.
  if (!p) return std::optional<NumeroExacto>();
  return std::optional(PROBAR(redondear_a_i128(unitario)));
}

// There are two ways to have no margin: the dish is absent from the period, or margen_pct gives no
// value for its figures.
Res<std::optional<NumeroExacto>> margen_del_periodo(const PlatoDelPeriodo* p) {
  if (!p) return std::optional<NumeroExacto>();
  const auto m = PROBAR(margen_pct(p->ingresos, p->costo));
  if (!m) return std::optional<NumeroExacto>();
  return std::optional(NumeroExacto::Float(*m));
}

// In the fractions, suffix 1 is period A and suffix 0 is period B. For 10 units at price 10000 and
// cost 4000 against 8 units at 9000 and 4000, volume is 5000 * 2 = 10000, price 1000 * 10 = 10000,
// cost 0, and the total 60000 - 40000 = 20000.
Res<FilaMargenPlato> fila_de_margen(const DatosPorPlato& datos, int64_t id) {
  const FilaPlatoPeriodos f = PROBAR(cantidades_precios_costos(datos.ventas_a, datos.ventas_b, id));
  // Volume is weighted with B's unit profit, price and cost with A's units. Only with this pairing
  // do the three effects add up exactly to the total; changing one weight alone breaks the sum.
  const Fraccion volumen = (f.p0 - f.c0) * (f.q1 - f.q0);
  const Fraccion precio = (f.p1 - f.p0) * f.q1;
  // Negated because a higher unit cost lowers the profit.
  const Fraccion costo = -((f.c1 - f.c0) * f.q1);
  const Fraccion total = (f.p1 - f.c1) * f.q1 - (f.p0 - f.c0) * f.q0;
  // The order of this list matters: efecto_margen below picks price and cost by positions 1 and 2.
  const RepartoRedondeado reparto =
      PROBAR(repartir_redondeo({{"volumen", volumen}, {"precio", precio}, {"costo", costo}}, total));

  const PlatoDelPeriodo* a = buscar(datos.ventas_a, id);
  const PlatoDelPeriodo* b = buscar(datos.ventas_b, id);
  // Needs the id to be in at least one of the two maps. When the dish is in both, A's name and
  // unit stand for the whole row.
  const PlatoDelPeriodo& propio = a ? *a : *b;
  const char* estado = !b ? "nuevo en el período" : !a ? "no se vendió en el período" : "en los dos períodos";
  const std::string unidad = PROBAR(unidad_de_venta(propio.vendido_por));
  const std::string fuente(kFuenteVentas);
  const auto comparar = [&](std::optional<NumeroExacto> x, std::optional<NumeroExacto> y, std::string u) {
    return variacion(std::move(x), std::move(y), std::move(u), "observado", fuente);
  };

  FilaMargenPlato r;
  r.id_producto = id;
  r.plato = propio.nombre;
  r.vendido = PROBAR(comparar(PROBAR(redondeado_o_cero(a, ingresos)), PROBAR(redondeado_o_cero(b, ingresos)), "Gs."));
  // Units stay fractional, as a dish may be sold by weight, and a period without sales shows 0.0
  // rather than null.
  const Variacion unidades = PROBAR(comparar(NumeroExacto::Float(PROBAR(fraccion_a_float(f.q1))),
                                             NumeroExacto::Float(PROBAR(fraccion_a_float(f.q0))), unidad));
  const Variacion precio_medio = PROBAR(comparar(PROBAR(medio(a, f.p1)), PROBAR(medio(b, f.p0)), "Gs."));
  r.costo_teorico_medio = PROBAR(comparar(PROBAR(medio(a, f.c1)), PROBAR(medio(b, f.c0)), "Gs."));
  r.utilidad_bruta =
      PROBAR(comparar(PROBAR(redondeado_o_cero(a, utilidad)), PROBAR(redondeado_o_cero(b, utilidad)), "Gs."));
  r.margen_pct = PROBAR(linea_de_margen(PROBAR(margen_del_periodo(a)), PROBAR(margen_del_periodo(b)), fuente));
  r.utilidad_bruta_real = PROBAR(variacion_margen_real(buscar(datos.real_a, id), buscar(datos.real_b, id)));
  // Adds the effects as already rounded, so it agrees with those listed under explicacion; the
  // exact sum below is kept for filtering and sorting.
  r.efecto_margen = reparto.efectos[1].second + reparto.efectos[2].second;
  r.efecto_margen_exacto = precio + costo;

  // The order of the entries is the key order of the row.
  r.respuesta = ValorRespuesta::dict({
      {"id_producto", rutas::valor_entero(id)},
      {"plato", r.plato},
      {"plato_en_b", b ? b->nombre : ValorRespuesta::nulo()},
      {"estado", ValorRespuesta::texto(estado)},
      {"metodo", ValorRespuesta::texto("observado")},
      {"fuente", ValorRespuesta::texto(fuente)},
      {"vendido", variacion_a_dict(r.vendido)},
      {"unidades", variacion_a_dict(unidades)},
      {"precio_medio", variacion_a_dict(precio_medio)},
      {"costo_teorico_medio", variacion_a_dict(r.costo_teorico_medio)},
      {"utilidad_bruta", variacion_a_dict(r.utilidad_bruta)},
      {"margen_pct", variacion_a_dict(r.margen_pct)},
      {"utilidad_bruta_real", variacion_a_dict(r.utilidad_bruta_real)},
      {"explicacion", descomposicion_a_valor(reparto)},
      {"efecto_margen", ValorRespuesta::entero(r.efecto_margen)},
  });
  return r;
}

}  // namespace

Res<std::vector<FilaMargenPlato>> comparar_platos_por_margen(const DatosPorPlato& datos) {
  const std::vector<int64_t> ids = ids_de_ambos_periodos(datos.ventas_a, datos.ventas_b);
  std::vector<FilaMargenPlato> r;
  r.reserve(ids.size());
  for (int64_t id : ids) r.push_back(PROBAR(fila_de_margen(datos, id)));
  return r;
}

std::vector<ValorRespuesta> filas_de_exportacion_por_plato(const std::vector<FilaMargenPlato>& filas,
                                                           std::string_view pestana) {
  std::vector<ValorRespuesta> r;
  r.reserve(filas.size());
  for (const FilaMargenPlato& f : filas) {
    const Variacion& v = pestana == "ganancia" ? f.utilidad_bruta
                         : pestana == "costo"  ? f.costo_teorico_medio
                                               : f.vendido;
    r.push_back(variacion_a_fila(texto_de_valor(&f.plato), v));
  }
  return r;
}

Res<ValorRespuesta> comparar_platos(const std::filesystem::path& ruta_bd, const ParametrosComparacion& p) {
  return comparar_platos_cargados(PROBAR(cargar_platos_de_ambos_periodos(ruta_bd, p)), p);
}

// Adds the average real cost here and not in fila_de_margen, so the rows of margen_en_baja_cargado
// do not carry it.
Res<ValorRespuesta> comparar_platos_cargados(const DatosPorPlato& datos, const ParametrosComparacion& p) {
  std::vector<FilaMargenPlato> platos = PROBAR(comparar_platos_por_margen(datos));
  ValorRespuesta::Lista filas;
  filas.reserve(platos.size());
  for (FilaMargenPlato& f : platos) {
    const auto ca = PROBAR(costo_real_medio(buscar(datos.real_a, f.id_producto)));
    const auto cb = PROBAR(costo_real_medio(buscar(datos.real_b, f.id_producto)));
    Variacion v = PROBAR(variacion(ca, cb, "Gs.", "observado", std::string(kFuenteCostoReal)));
    // A missing real cost is explained by the real-cost rows, as the real
    // profit of the same rows already was.
    if ((!ca || !cb) && f.utilidad_bruta_real.motivo_sin_pct) v.motivo_sin_pct = f.utilidad_bruta_real.motivo_sin_pct;
    // Has to follow the change of reason, since the dict is made from v as it stands now. It
    // becomes the last key of the row.
    f.respuesta.si_dict()->push_back({"costo_real_medio", variacion_a_dict(v)});
    filas.push_back(std::move(f.respuesta));
  }
  return ValorRespuesta::dict({
      {"periodos", describir_periodos(p)},
      {"filas", ValorRespuesta::lista(std::move(filas))},
      {"sin_gastos_operativos", ValorRespuesta::texto(std::string(kSinGastos))},
  });
}

Res<ValorRespuesta> platos_con_margen_en_baja(const std::filesystem::path& ruta_bd, const ParametrosComparacion& p) {
  return margen_en_baja_cargado(PROBAR(cargar_platos_de_ambos_periodos(ruta_bd, p)), p);
}

Res<ValorRespuesta> margen_en_baja_cargado(const DatosPorPlato& datos, const ParametrosComparacion& p) {
  std::vector<FilaMargenPlato> platos = PROBAR(comparar_platos_por_margen(datos));
  // Tests the exact effect, so a dish at -0.4 stays although its rounded effect reads 0. Looking
  // at the numerator alone relies on a positive denominator.
  std::erase_if(platos, [](const FilaMargenPlato& f) { return f.efecto_margen_exacto.numerador() >= 0; });
  // The rows arrive in ascending id order, and the stable sort keeps that order among equal
  // effects.
  std::stable_sort(platos.begin(), platos.end(), [](const FilaMargenPlato& x, const FilaMargenPlato& y) {
    return x.efecto_margen_exacto < y.efecto_margen_exacto;
  });
  ValorRespuesta::Lista filas;
  filas.reserve(platos.size());
  for (FilaMargenPlato& f : platos) filas.push_back(std::move(f.respuesta));
  // Counted before the list is moved into the answer.
  const auto cantidad = static_cast<int64_t>(filas.size());
  return ValorRespuesta::dict({
      {"periodos", describir_periodos(p)},
      {"cantidad", ValorRespuesta::entero(cantidad)},
      {"filas", ValorRespuesta::lista(std::move(filas))},
  });
}

}  // namespace caja::comparacion
