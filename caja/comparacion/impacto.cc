/*
 * Estimates the effect of purchase prices in two stages that can be run apart.
 * `datos_para_impacto` does the reading of prices, recipes and ingredients and leaves it all in a
 * `DatosDeImpacto`; `estimar_con_datos` turns that into rows and totals without touching the
 * database. `estimar_impacto_de_precios` joins the two and supplies the cut-off, and
 * `impacto_de_precios` puts the observed split beside the result. Prices, uses and sums stay exact
 * fractions until they are shown, so rounding never feeds into a later calculation.
 */
#include "caja/comparacion/impacto.h"

#include <unordered_map>
#include <utility>

#include "caja/comparacion/descomposicion.h"
#include "caja/comparacion/margen.h"
#include "caja/contabilidad/costos.h"
#include "caja/ordenes.h"
#include "caja/py/filas.h"
#include "caja/py/sentencias.h"
#include "caja/rutas/valores.h"
#include "nucleo/api.h"
#include "nucleo/registros.h"

namespace caja::comparacion {
namespace {

using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;

constexpr std::string_view kIngredientes = "SELECT id, nombre, unidad_medida FROM ingredientes";
constexpr std::string_view kEstimacion = "estimación";
constexpr std::string_view kFuenteCompras = "detalle_compras × compras.fecha_compra";

ValorRespuesta supuestos() {
  return ValorRespuesta::lista(
      {ValorRespuesta::texto("receta de hoy"), ValorRespuesta::texto("precio medio de compra de cada período")});
}

// Null means that the ingredient has no average price in that period, which is not the same as a
// price of zero. The pointer leads into the map and holds only while that entry stays there.
const Fraccion* precio_de(const std::map<int64_t, Fraccion>& precios, int64_t id) {
  const auto en = precios.find(id);
  return en == precios.end() ? nullptr : &en->second;
}

// round(float(precio), 2), or none.
Res<std::optional<NumeroExacto>> precio_mostrado(const Fraccion* precio) {
  // A missing price is a successful empty result, not an error, so `variacion` can still describe
  // the side that exists.
  if (!precio) return std::optional<NumeroExacto>();
  return std::optional(NumeroExacto::Float(py::redondear_decimales(PROBAR(fraccion_a_float(*precio)), 2)));
}

// Adds one dish's needs to the uses, each ingredient where it was first met.
void sumar_usos(const std::vector<nucleo::inventario::NecesidadIngrediente>& necesidades,
                std::vector<std::pair<int64_t, Fraccion>>& usos, std::unordered_map<int64_t, size_t>& posicion) {
  for (const auto& n : necesidades) {
    // `usos.size()` is the index the next new entry will take, so a first meeting records its own
    // place and a later one finds it. Needs for ids 1, 2, 1 give positions 0 and 1, and the third
    // is added to `usos[0]`. `usos` and `posicion` must therefore grow together and be passed as a
    // pair on each call.
    const auto [en, nuevo] = posicion.try_emplace(n.id_ingrediente, usos.size());
    if (nuevo)
      usos.emplace_back(n.id_ingrediente, fraccion_desde_par(n.cantidad));
    else
      usos[en->second].second = usos[en->second].second + fraccion_desde_par(n.cantidad);
  }
}

}  // namespace

// Whether waste counts is decided once, for the whole of A, by comparing two UTC texts; that works
// as a comparison of times only while both have the same layout. Without a cut-off no waste is
// counted.
Res<DatosDeImpacto> datos_para_impacto(const std::filesystem::path& ruta_bd, const puro::tiempo::RangoUtc& a,
                                       const puro::tiempo::RangoUtc& b, const std::optional<std::string>& corte_utc,
                                       const PlatosDelPeriodo& ventas_a) {
  return nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& c) -> Res<DatosDeImpacto> {
    DatosDeImpacto d;
    d.precios_a = PROBAR(precios_medios_de_compra(c, a.desde, a.hasta));
    d.precios_b = PROBAR(precios_medios_de_compra(c, b.desde, b.hasta));

    // Waste counts as the real cost of goods counts it for the same period.
    const bool con_merma = corte_utc && a.hasta <= *corte_utc;
    // Declared outside the loop so that an ingredient shared by several dishes ends up in one
    // entry.
    std::unordered_map<int64_t, size_t> posicion;
    std::vector<nucleo::inventario::NecesidadIngrediente> necesidades;
    for (const auto& [id, plato] : ventas_a) {
      // The buffer is reused between dishes; clearing it keeps an earlier dish's needs, or the
      // partial ones of a refused recipe, out of this dish's sum.
      necesidades.clear();
      const puro::fraccion::FraccionPy vendido{plato.base.numerador(), plato.base.denominador()};
      auto explotada = nucleo::api::explotar_receta(c.conexion, id, std::nullopt, vendido, necesidades, con_merma);
      if (!explotada) {
        // The error class tells the cases apart: `Valor` is a recipe that cannot be taken down and
        // costs only this dish, anything else stops the whole read.
        if (explotada.error().clase != ErrorNegocio::Clase::Valor) return puro::falla(std::move(explotada).error());
        // What the explosion gathered before its refusal is not this dish's use.
        d.platos_sin_receta.push_back(ValorRespuesta::dict({
            {"id_producto", rutas::valor_entero(id)},
            {"plato", plato.nombre},
            {"motivo", ValorRespuesta::texto(std::move(explotada).error().mensaje)},
        }));
        continue;
      }
      sumar_usos(necesidades, d.usos, posicion);
    }

    // Reads the whole table, not just the ingredients in use. Both maps are filled from the same
    // row, so an id is either in both or in neither, which `estimar_con_datos` relies on to tell
    // known ingredients.
    for (const nucleo::FilaPy& f : PROBAR(py::consultar_todas_las_filas(c.conexion, kIngredientes, {}))) {
      const int64_t id = py::fila_entero(f, "id");
      d.nombres.insert_or_assign(id, f.celda("nombre"));
      d.unidades.insert_or_assign(id, py::celda_a_str(f.celda("unidad_medida")));
    }
    return d;
  });
}

// The cut-off is used in two forms: its UTC text decides on waste, its date only appears in the
// answer. Having none is valid and gives an estimate without waste and without a date.
Res<ImpactoEstimado> estimar_impacto_de_precios(const std::filesystem::path& ruta_bd, const ParametrosComparacion& p,
                                                const DatosPorPlato& datos, const Fraccion& efecto_costo) {
  const auto a = PROBAR(rango_utc_del_periodo(p.a));
  const auto b = PROBAR(rango_utc_del_periodo(p.b));
  const auto corte = PROBAR(contabilidad::costos::corte_de_datos(ruta_bd));
  DatosDeImpacto d = PROBAR(
      datos_para_impacto(ruta_bd, a, b, corte ? std::optional<std::string>(corte->utc) : std::nullopt, datos.ventas_a));
  return estimar_con_datos(std::move(d), efecto_costo,
                           corte ? std::optional<puro::tiempo::Fecha>(corte->fecha) : std::nullopt);
}

// Takes `d` by value because it moves `platos_sin_receta` out of it. Example: a use of 3500000 mg
// becomes 3.5 kg, and prices of 12000 in A against 10000 in B give an impact of 3.5 × 2000 = 7000.
// With a cost effect of -7000, nothing is left unexplained.
Res<ImpactoEstimado> estimar_con_datos(DatosDeImpacto d, const Fraccion& efecto_costo,
                                       const std::optional<puro::tiempo::Fecha>& corte) {
  // Uses in each ingredient's unit of measure; one missing from the table
  // keeps its base units.
  std::map<int64_t, Fraccion> uso;
  std::vector<int64_t> ids;
  ids.reserve(d.usos.size());
  // Each id appears once in `usos`, so `emplace` never drops a quantity. An unknown unit ends the
  // estimate here, before any price is looked at.
  for (const auto& [id, cantidad] : d.usos) {
    ids.push_back(id);
    const auto unidad = d.unidades.find(id);
    uso.emplace(id, unidad == d.unidades.end() ? cantidad
                                               : PROBAR(dividir(cantidad, PROBAR(factor_de_unidad(unidad->second)))));
  }
  // Only the ids are sorted; uses, prices and units are looked up by id afterwards.
  ordenes::orden_de_ids_por_nombre_conocido(ids, d.nombres);

  ImpactoEstimado r;
  r.ingredientes.reserve(ids.size());
  ValorRespuesta::Lista filas;
  filas.reserve(ids.size());
  // Adds the exact impacts, so the total can differ from the sum of the rows shown: three impacts
  // of 0.4 appear as 0, 0, 0 while the total of 1.2 appears as 1.
  Fraccion suma;
  for (int64_t id : ids) {
    const Fraccion* pa = precio_de(d.precios_a, id);
    const Fraccion* pb = precio_de(d.precios_b, id);
    const auto nombre = d.nombres.find(id);
    const auto unidad = d.unidades.find(id);
    const bool conocido = unidad != d.unidades.end();

    EstimacionIngrediente e;
    e.id_ingrediente = id;
    e.nombre = nombre != d.nombres.end() ? py::celda_a_str(nombre->second) : std::to_string(id);
    e.precio_compra = PROBAR(variacion(PROBAR(precio_mostrado(pa)), PROBAR(precio_mostrado(pb)),
                                       "Gs./" + (conocido ? unidad->second : std::string("u")),
                                       std::string(kEstimacion), std::string(kFuenteCompras)));
    ValorRespuesta motivo = ValorRespuesta::nulo();
    // Without both prices the row is still listed, but adds nothing to the sum.
    if (pa && pb) {
      // The exact prices, not the rounded ones shown.
      const Fraccion impacto = (*pa - *pb) * uso.at(id);
      suma = suma + impacto;
      e.impacto = entero_mas_cercano(impacto);
    } else {
      // When both prices are missing, `pa` is null and the reason names the current period only.
      motivo = ValorRespuesta::texto("sin compras de " + e.nombre + " en el período " +
                                     (pa ? "de comparación" : "actual") + ": no hay precio contra qué medir");
    }
    filas.push_back(ValorRespuesta::dict({
        {"id_ingrediente", rutas::valor_entero(id)},
        {"ingrediente", ValorRespuesta::texto(e.nombre)},
        {"unidad", conocido ? ValorRespuesta::texto(unidad->second) : ValorRespuesta::nulo()},
        {"metodo", ValorRespuesta::texto(std::string(kEstimacion))},
        {"supuesto", supuestos()},
        {"uso_teorico_a", ValorRespuesta::calculado(PROBAR(fraccion_a_float(uso.at(id))))},
        {"precio_compra", variacion_a_dict(e.precio_compra)},
        {"impacto_estimado", e.impacto ? ValorRespuesta::entero(*e.impacto) : ValorRespuesta::nulo()},
        {"motivo", std::move(motivo)},
    }));
    // Has to come after the row is built, which still reads the name, the price variation and the
    // impact from `e`.
    r.ingredientes.push_back(std::move(e));
  }

  // Impacts are cost increases (+) and the cost effect is an effect on
  // profit (a rise is -): what the prices leave unexplained is their sum.
  r.respuesta = ValorRespuesta::dict({
      {"metodo", ValorRespuesta::texto(std::string(kEstimacion))},
      {"supuesto", supuestos()},
      {"aviso", ValorRespuesta::texto("estimación: no se suma a los efectos observados ni los reconcilia")},
      {"filas", ValorRespuesta::lista(std::move(filas))},
      {"suma_estimada", ValorRespuesta::entero(entero_mas_cercano(suma))},
      {"efecto_costo_observado", ValorRespuesta::entero(entero_mas_cercano(efecto_costo))},
      {"no_explicado_por_precios_de_compra", ValorRespuesta::entero(entero_mas_cercano(efecto_costo + suma))},
      {"platos_sin_receta", ValorRespuesta::lista(std::move(d.platos_sin_receta))},
      {"fecha_corte", contabilidad::costos::fecha_a_texto(corte)},
  });
  return r;
}

Res<ValorRespuesta> impacto_de_precios(const std::filesystem::path& ruta_bd, const ParametrosComparacion& p) {
  // Loaded once and shared by the split, the dish rows and the estimate, so all three speak of the
  // same sales.
  const DatosPorPlato datos = PROBAR(cargar_platos_de_ambos_periodos(ruta_bd, p));
  CambioDeUtilidad total = PROBAR(descomponer_cambio_utilidad(datos.ventas_a, datos.ventas_b));
  std::vector<FilaMargenPlato> platos = PROBAR(comparar_platos_por_margen(datos));
  // The observed split must be done by now: its exact `efecto_costo` is an input here. Only later
  // is `total.respuesta` moved into the answer.
  ImpactoEstimado estimado = PROBAR(estimar_impacto_de_precios(ruta_bd, p, datos, total.efecto_costo));
  ValorRespuesta::Lista por_plato;
  por_plato.reserve(platos.size());
  for (FilaMargenPlato& f : platos) por_plato.push_back(std::move(f.respuesta));
  return ValorRespuesta::dict({
      {"periodos", describir_periodos(p)},
      {"observado", ValorRespuesta::dict({{"total_local", std::move(total.respuesta)},
                                          {"por_plato", ValorRespuesta::lista(std::move(por_plato))}})},
      {"estimaciones", ValorRespuesta::dict({{"por_ingrediente", std::move(estimado.respuesta)}})},
  });
}

}  // namespace caja::comparacion
