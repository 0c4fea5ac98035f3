/*
 * Builds four per-station reports, all returned as a ResultadoMetrica with an exclusion count of
 * 0. Three of them share one path: resolve the period, sum the paid sales per station inside one
 * database session, let a lambda turn each station's totals into a sort key and a row, then sort
 * from the greatest key down. The fourth, the workload report, runs its own four grouped
 * statements and merges their rows by station id. Any failed step ends the report with that error,
 * so a partial list is not returned.
 */
#include "caja/informes/estaciones.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "caja/informes/tiempos.h"
#include "caja/informes/valores.h"
#include "caja/precalculo/celdas.h"
#include "caja/precalculo/ventas.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "caja/rutas/valores.h"
#include "nucleo/registros.h"

namespace caja::informes {
namespace {

using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using precalculo::celda_en;
using precalculo::entero_o_cero;
using precalculo::sumar_a;

constexpr std::string_view kSinEstacion = "Todas / sin estación";

// The first text comes out as the answer's nombre and the third as its motivo_exclusion.
constexpr TextosDeMetrica kVentas{
    "vendido por estación (la del plato vendido, D113)",
    "una estación más fina que la del plato (categoría de ingrediente): no existe todavía (matriz C0, duda #2)",
    "ninguna"};
constexpr TextosDeMetrica kCosto{
    "costo teórico por estación (el costo del plato vendido, congelado al vender)",
    "el costo real ajustado por conteos: eso lo da costo_real(), que corta por ingrediente, no por estación",
    "ninguna: cada línea de venta nace con su costo congelado y su producto (que trae la estación, si tiene una "
    "asignada)"};
constexpr TextosDeMetrica kGanancia{
    "utilidad bruta teórica por estación (vendido − costo congelado, sin gastos)",
    "gastos operativos por estación: D130.2 no los reparte -- ningún criterio de reparto está decidido, quedan sólo "
    "en el total (estado_resultados)",
    "ninguna"};
constexpr TextosDeMetrica kRendimiento{
    "rendimiento por estación (líneas, apuros del mozo, agotados de cocina, tardanza promedio)",
    "el estado ACTUAL de la cola: esto es historia cerrada del período, no lo que está pasando ahora",
    "líneas terminadas sin `terminado_en` (antes de la migración 72): no entran a la tardanza (D116)"};

// The four workload statements, each (station id, value) per station id of
// the products, in the order their results are merged.
constexpr size_t kLecturas = 4;
// Each statement takes the same two parameters, the start (inclusive) and the end (exclusive), and
// gives the id in column 0 and the value in column 1. The position matters: index i fills
// valores[i] in rendimiento_por_estacion, and index 0 must stay the line count because it drives
// the sort. The inner join on productos drops records whose product row is gone. In the last
// statement the julianday difference is in days, so times 1440 gives minutes: ordered 15:00 and
// finished 15:10 is 10.0.
const std::string kSqlTrabajo[kLecturas] = {
    "SELECT p.id_estacion, COUNT(*) AS lineas FROM detalle_pedido dp JOIN pedidos pe ON pe.id = dp.id_pedido JOIN "
    "productos p ON p.id = dp.id_producto WHERE pe.fecha_pedido >= ? AND pe.fecha_pedido < ? GROUP BY "
    "p.id_estacion",
    "SELECT p.id_estacion, COUNT(*) AS apuros FROM apuros a JOIN detalle_pedido dp ON dp.id = a.id_detalle JOIN "
    "productos p ON p.id = dp.id_producto WHERE a.fecha_creacion >= ? AND a.fecha_creacion < ? GROUP BY "
    "p.id_estacion",
    "SELECT p.id_estacion, COUNT(*) AS agotados FROM avisos_agotado ag JOIN productos p ON p.id = ag.id_producto "
    "WHERE ag.fecha >= ? AND ag.fecha < ? GROUP BY p.id_estacion",
    "SELECT p.id_estacion, ROUND(AVG((julianday(dp.terminado_en) - julianday(pe.fecha_pedido)) * 1440), 1) AS "
    "tardanza_promedio_min FROM detalle_pedido dp JOIN pedidos pe ON pe.id = dp.id_pedido JOIN productos p ON p.id "
    "= dp.id_producto WHERE dp.estado_linea = 'terminado' AND dp.terminado_en IS NOT NULL AND pe.fecha_pedido >= ? "
    "AND pe.fecha_pedido < ?  AND " + std::string(kCondicionSePrepara) + " GROUP BY p.id_estacion",
};

// Station id -> its nombre_interno cell, read whole.
Res<std::unordered_map<int64_t, ValorSql>> nombres_de_estaciones(nucleo::ConexionBd& c) {
  // A station missing from this map has no estaciones row; callers handle that case themselves.
  std::unordered_map<int64_t, ValorSql> nombres;
  for (FilaPy& f : PROBAR(py::consultar_todas_las_filas(c.conexion, "SELECT id, nombre_interno FROM estaciones", {})))
    nombres.insert_or_assign(py::fila_entero(f, "id"), f.celda("nombre_interno"));
  return nombres;
}

// The first two entries of a row of the three total-based metrics.
ValorRespuesta::Dict cabeza(const TotalesEstacion& t) {
  // Only a missing id gets the fixed text here. An id without an estaciones row keeps its Null
  // cell and shows as null, whereas rendimiento_por_estacion shows the fixed text for both.
  if (!t.id_estacion)
    return {{"id_estacion", ValorRespuesta::nulo()}, {"estacion", rutas::valor_texto(kSinEstacion)}};
  return {{"id_estacion", rutas::valor_entero(*t.id_estacion)}, {"estacion", py::celda_a_valor_respuesta(t.estacion)}};
}

// The key travels beside the finished row so that sorting needs no lookup inside the dict.
struct FilaOrdenada {
  double clave;
  ValorRespuesta::Dict fila;
};

// The rows `formar` makes of each station's totals, the greatest key first;
// equal keys keep the order of the totals.
template <class Formar>
Res<ResultadoMetrica> sobre_totales(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo,
                                    const TextosDeMetrica& textos, Formar formar) {
  // The period is resolved before the database session starts, so a period that is too long fails
  // without a read.
  const auto rango = PROBAR(periodo_de_metrica(periodo, kDiasDeMetrica));
  const auto totales = PROBAR(nucleo::en_sesion(
      ruta_bd, [&](nucleo::ConexionBd& c) { return totales_por_estacion(c, rango.desde, rango.hasta); }));
  std::vector<FilaOrdenada> filas;
  filas.reserve(totales.size());
  // One row that can't be formed fails the whole metric.
  for (const TotalesEstacion& t : totales) filas.push_back(PROBAR(formar(t)));
  // The keys are finite floats: a strict weak order.
  std::stable_sort(filas.begin(), filas.end(),
                   [](const FilaOrdenada& a, const FilaOrdenada& b) { return a.clave > b.clave; });
  ValorRespuesta::Lista r;
  r.reserve(filas.size());
  for (FilaOrdenada& f : filas) r.push_back(ValorRespuesta::dict(std::move(f.fila)));
  return resultado_metrica(textos, std::move(r), 0);
}

// Stores the number as a computed float, so whole amounts still print with a decimal, as in
// 40000.0.
void agregar(ValorRespuesta::Dict& fila, std::string clave, double x) {
  fila.push_back({std::move(clave), ValorRespuesta::calculado(x)});
}

}  // namespace

// Reads the product-to-station map and the station names first, then adds each dish's sales to the
// entry of its station. A station without sales in the period gets no entry and so no row.
Res<std::vector<TotalesEstacion>> totales_por_estacion(nucleo::ConexionBd& conexion, std::string_view desde,
                                                       std::string_view hasta) {
  // Two cases must stay apart: a product present with an empty optional belongs to the group
  // without a station, while a product absent from the map is skipped below.
  std::unordered_map<int64_t, std::optional<int64_t>> estacion_del_producto;
  for (const FilaPy& f :
       PROBAR(py::consultar_todas_las_filas(conexion.conexion, "SELECT p.id, p.id_estacion FROM productos p", {})))
    estacion_del_producto.insert_or_assign(py::fila_entero(f, "id"), py::fila_entero_opcional(f, "id_estacion"));
  auto nombres = PROBAR(nombres_de_estaciones(conexion));

  // No station sorts first.
  std::map<std::optional<int64_t>, TotalesEstacion> por_estacion;
  for (const precalculo::VentaPlato& v : PROBAR(precalculo::ventas_por_plato(conexion, desde, hasta))) {
    const auto producto = estacion_del_producto.find(v.id_producto);
    if (producto == estacion_del_producto.end()) continue;
    // The first sale of a station creates its entry with zero totals.
    TotalesEstacion& t = por_estacion[producto->second];
    // The integer sums can fail, and a failure ends the whole read. The cost is added as an exact
    // fraction and is rounded only when a row is formed.
    PROBAR(sumar_a(t.vendido, v.ing));
    t.costo = sumar_fracciones(t.costo, v.costo);
    // Each unit of sale has its own sum because the two scales differ: 3000 is 3 units, but
    // 1500000 is 1.5 kg. A line with another vendido_por still counts in the money and the cost,
    // but in neither quantity.
    if (v.vendido_por == "unidad") PROBAR(sumar_a(t.unidades_base, v.base));
    else if (v.vendido_por == "kg") PROBAR(sumar_a(t.kg_base, v.base));
  }

  std::vector<TotalesEstacion> r;
  r.reserve(por_estacion.size());
  // Map keys are unique, so each name is moved out of nombres at most once. The id is written into
  // the totals here because until now it existed only as the map key.
  for (auto& [id, t] : por_estacion) {
    t.id_estacion = id;
    if (id)
      if (const auto n = nombres.find(*id); n != nombres.end()) t.estacion = std::move(n->second);
    r.push_back(std::move(t));
  }
  return r;
}

Res<ResultadoMetrica> ventas_por_estacion(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo) {
  return sobre_totales(ruta_bd, periodo, kVentas, [](const TotalesEstacion& t) -> Res<FilaOrdenada> {
    // The sort key is the same rounded amount that is shown, so the visible order always agrees
    // with the vendido column.
    FilaOrdenada f{monto_redondeado(t.vendido), cabeza(t)};
    agregar(f.fila, "vendido", f.clave);
    // The base quantities become sale units here: 2000 gives 2.0 units and 1500000 gives 1.5 kg.
    agregar(f.fila, "unidades", PROBAR(py::cantidad_base_en_unidad(t.unidades_base, "unidad")));
    agregar(f.fila, "kg", PROBAR(py::cantidad_base_en_unidad(t.kg_base, "kg")));
    return f;
  });
}

Res<ResultadoMetrica> costo_por_estacion(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo) {
  return sobre_totales(ruta_bd, periodo, kCosto, [](const TotalesEstacion& t) -> Res<FilaOrdenada> {
    // Rounding a fraction can fail, unlike the whole amount in ventas_por_estacion, hence the
    // check.
    FilaOrdenada f{PROBAR(monto_redondeado(t.costo)), cabeza(t)};
    agregar(f.fila, "costo_teorico", f.clave);
    return f;
  });
}

Res<ResultadoMetrica> ganancia_por_estacion(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo) {
  return sobre_totales(ruta_bd, periodo, kGanancia, [](const TotalesEstacion& t) -> Res<FilaOrdenada> {
    // The subtraction runs on exact fractions: 150000 less 60123.45 gives 89876.55. Subtracting
    // the two rounded columns instead would bring in their rounding errors. A loss gives a
    // negative key and sorts after the profitable stations.
    const double utilidad = PROBAR(monto_redondeado(restar_fracciones(fraccion_py_desde_entero(t.vendido), t.costo)));
    FilaOrdenada f{utilidad, cabeza(t)};
    agregar(f.fila, "vendido", monto_redondeado(t.vendido));
    agregar(f.fila, "costo_teorico", PROBAR(monto_redondeado(t.costo)));
    agregar(f.fila, "utilidad_bruta_teorica", utilidad);
    return f;
  });
}

Res<ResultadoMetrica> rendimiento_por_estacion(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo) {
  // This report can't go through sobre_totales, since its rows come from four separate counts and
  // not from sales totals.
  const auto rango = PROBAR(periodo_de_metrica(periodo, kDiasDeMetrica));
  struct Lecturas {
    std::unordered_map<int64_t, ValorSql> nombres;
    std::vector<FilaPy> resultados[kLecturas];
  };
  // All reads share one session and are returned by value, so the merge below works on rows
  // already in memory. The first statement that fails becomes the error of the whole report.
  auto leido = PROBAR(nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& c) -> Res<Lecturas> {
    const ValorSql parametros[] = {ValorSql::texto(rango.desde), ValorSql::texto(rango.hasta)};
    Lecturas l;
    for (size_t i = 0; i < kLecturas; ++i)
      l.resultados[i] = PROBAR(py::consultar_todas_las_filas(c.conexion, kSqlTrabajo[i], parametros));
    l.nombres = PROBAR(nombres_de_estaciones(c));
    return l;
  }));

  // The initial values are the answer for a station that a statement doesn't mention: zero for the
  // counts and null for the lateness, since there is no average of nothing.
  struct Fila {
    ValorRespuesta id_estacion, estacion;
    // lineas, apuros, agotados, tardanza_promedio_min
    ValorRespuesta valores[4] = {rutas::valor_entero(0), rutas::valor_entero(0), rutas::valor_entero(0),
                                 ValorRespuesta::nulo()};
    // Kept as a plain integer next to valores[0] because the sort compares it.
    int64_t lineas = 0;
  };
  // Matched by the grouping-key text of the station id cell.
  GruposPorClave<Fila> grupos;
  // Statements run through in order, so groups are created first for stations with lines, then for
  // those that have only rush requests, and so on. That order decides ties after the stable sort.
  for (size_t i = 0; i < kLecturas; ++i)
    for (FilaPy& f : leido.resultados[i]) {
      const ValorSql& id = celda_en(f, 0);
      // The group is created by whichever statement meets the station first, so a station with no
      // lines but one rush request still gets a row.
      Fila& fila = grupos.buscar_o_crear(celda_a_texto(id), [&] {
        // A station whose estaciones row is gone, or whose name is empty,
        // stays in the group without a name.
        const ValorSql* nombre = nullptr;
        // A NULL id is no integer and finds no name. It shares the fixed text with an id whose
        // station row is gone, but the two remain separate rows, told apart by id_estacion.
        if (const int64_t* n = id.si_entero())
          if (const auto e = leido.nombres.find(*n); e != leido.nombres.end()) nombre = &e->second;
        return Fila{py::celda_a_valor_respuesta(id),
                    nombre && nucleo::celda_verdadera(*nombre) ? py::celda_a_valor_respuesta(*nombre)
                                                               : rutas::valor_texto(kSinEstacion)};
      });
      if (i == 0) fila.lineas = entero_o_cero(f, 1);
      fila.valores[i] = py::celda_a_valor_respuesta(celda_en(f, 1));
    }

  std::vector<Fila>& filas = grupos.grupos();
  // Sorts the groups' own vector in place, which is why it comes after the last lookup by key.
  std::stable_sort(filas.begin(), filas.end(), [](const Fila& a, const Fila& b) { return a.lineas > b.lineas; });
  ValorRespuesta::Lista r;
  r.reserve(filas.size());
  // The keys given to valores[0] to valores[3] must follow the order of kSqlTrabajo; reordering
  // one without the other would mislabel the columns.
  for (Fila& f : filas)
    r.push_back(ValorRespuesta::dict({{"id_estacion", std::move(f.id_estacion)},
                                      {"estacion", std::move(f.estacion)},
                                      {"lineas", std::move(f.valores[0])},
                                      {"apuros", std::move(f.valores[1])},
                                      {"agotados", std::move(f.valores[2])},
                                      {"tardanza_promedio_min", std::move(f.valores[3])}}));
  return resultado_metrica(kRendimiento, std::move(r), 0);
}

}  // namespace caja::informes
