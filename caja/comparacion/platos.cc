/*
 * Gathers what the comparison needs per dish and per ingredient: sales folded by product, average
 * purchase prices, and the entries of the real-cost report indexed by id. Sums and divisions are
 * done in exact fractions, so neither the order of the rows nor the way they are grouped changes a
 * figure. The sales rows read for a period can be handed on to the real-cost report, which ties
 * both to one reading. The functions for several periods take many windows at once and answer in
 * the order they were given.
 */
#include "caja/comparacion/platos.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "caja/contabilidad/costos.h"
#include "caja/informes/valores.h"
#include "caja/precalculo/ventas.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "nucleo/registros.h"
#include "puro/cantidades.h"

namespace caja::comparacion {
namespace {

using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

constexpr std::string_view kProductos = "SELECT id, vendido_por, nombre_plato FROM productos";
// The window is half open, so a purchase at the instant where one period ends and the next begins
// belongs to the later one alone. The joins drop a line whose purchase or ingredient does not
// exist.
constexpr std::string_view kCompras =
    "SELECT dc.id_ingrediente AS id, dc.cantidad_base, dc.precio_valor, dc.precio_por_base, i.unidad_medida FROM "
    "detalle_compras dc JOIN compras c ON c.id = dc.id_compra JOIN ingredientes i ON i.id = dc.id_ingrediente WHERE "
    "c.fecha_compra >= ? AND c.fecha_compra < ?";
// Read by column position in precios_medios_de_varios_periodos, so a change in the order of the
// columns must be made there too.
constexpr std::string_view kComprasConFecha =
    "SELECT dc.id_ingrediente AS id, dc.cantidad_base, dc.precio_valor, dc.precio_por_base, i.unidad_medida, "
    "c.fecha_compra FROM detalle_compras dc JOIN compras c ON c.id = dc.id_compra JOIN ingredientes i ON i.id = "
    "dc.id_ingrediente WHERE c.fecha_compra >= ? AND c.fecha_compra < ?";

// The name stays a raw cell and is converted only if a dish has no description of its own in the
// period.
struct Producto {
  std::string vendido_por;
  ValorSql nombre_plato;
};

Fraccion entero_de_celda(const FilaPy& f, std::string_view columna) {
  return fraccion_desde_entero(py::fila_entero(f, columna));
}

using Productos = std::map<int64_t, Producto>;

Res<Productos> leer_productos(nucleo::ConexionBd& conexion) {
  Productos productos;
  for (FilaPy& f : PROBAR(py::consultar_todas_las_filas(conexion.conexion, kProductos, {})))
    productos.insert_or_assign(py::fila_entero(f, "id"),
                               Producto{py::celda_a_str(f.celda("vendido_por")), f.celda("nombre_plato")});
  return productos;
}

// The products' sales as leer_platos_del_periodo folds them, without names.
Res<PlatosDelPeriodo> platos_de_ventas(const Productos& productos, const std::vector<precalculo::VentaPlato>& ventas) {
  PlatosDelPeriodo r;
  for (const precalculo::VentaPlato& v : ventas) {
    const auto producto = productos.find(v.id_producto);
    // Skipped before the unit is looked up, so a row of a product that is not in the table cannot
    // fail the period through its unit.
    if (producto == productos.end()) continue;
    // A product may come in several rows, one per unit it was sold by; they all add to the same
    // entry.
    auto [en, nuevo] = r.try_emplace(v.id_producto);
    PlatoDelPeriodo& p = en->second;
    if (nuevo) p.vendido_por = producto->second.vendido_por;
    const Fraccion f = PROBAR(factor_de_unidad(v.vendido_por));
    // From base units to the row's own unit: 750,000 base of a dish sold by "kg", at 1,000,000 per
    // kilo, is 0.75.
    const Fraccion cantidad = PROBAR(dividir(fraccion_desde_entero(v.base), f));
    p.cantidad = p.cantidad + cantidad;
    p.ingresos = p.ingresos + fraccion_desde_entero(v.ing);
    p.costo = p.costo + fraccion_desde_par(v.costo);
    // The base total is kept in the product's present unit. A row in another unit is rescaled
    // through its quantity: with a row factor of 1,000 and a product factor of 1,000,000, 2,000
    // base is a quantity of 2 and counts as 2,000,000. With equal units both ways agree, and this
    // one spares the lookup.
    if (v.vendido_por == p.vendido_por)
      p.base = p.base + fraccion_desde_entero(v.base);
    else
      p.base = p.base + cantidad * PROBAR(factor_de_unidad(p.vendido_por));
  }
  return r;
}

Res<PlatosDelPeriodo> platos_de(nucleo::ConexionBd& conexion, const Productos& productos, std::string_view desde,
                                std::string_view hasta, std::vector<precalculo::VentaPlato>* leidas = nullptr,
                                bool con_nombres = true) {
  std::vector<precalculo::VentaPlato> propias;
  // Writes straight into the caller's vector when there is one, replacing what it held, so that
  // the same rows can go on to indice_de_costo_real.
  std::vector<precalculo::VentaPlato>& ventas = leidas ? *leidas : propias;
  ventas = PROBAR(precalculo::ventas_por_plato(conexion, desde, hasta));
  PlatosDelPeriodo r = PROBAR(platos_de_ventas(productos, ventas));

  if (!con_nombres) return r;
  for (const auto& [id, ultima] : PROBAR(precalculo::ultima_descripcion_por_producto(conexion, desde, hasta))) {
    const auto en = r.find(id);
    // The descriptions may include products that the fold skipped; they must not create a dish
    // without sales. This check also guarantees that productos.at(id) below finds its key, since r
    // holds only ids taken from productos.
    if (en == r.end()) continue;
    en->second.nombre = ultima.ult_desc.tipo() != ValorSql::Tipo::Null
                            ? py::celda_a_valor_respuesta(ultima.ult_desc)
                            : py::celda_a_valor_respuesta(productos.at(id).nombre_plato);
  }
  return r;
}

// Money paid and quantity bought in the ingredient's unit of measure; their quotient is the
// average price weighted by quantity.
struct Gasto {
  Fraccion pagado, comprado;
};

// One purchase line into its ingredient's spending.
Res<puro::Nada> sumar_compra(const FilaPy& f, std::map<int64_t, Gasto>& gastos) {
  const Fraccion factor = PROBAR(factor_de_unidad(py::celda_a_str(f.celda("unidad_medida"))));
  const Fraccion q = PROBAR(dividir(entero_de_celda(f, "cantidad_base"), factor));
  // The stored price is in hundredths per precio_por_base base units. For 3,000,000 base in kg at
  // 1,000,001 per 1,000,000, q is 3 and p is 10,000.01, so the line adds 30,000.03 to pagado.
  const Fraccion p = PROBAR(
      dividir(entero_de_celda(f, "precio_valor") * factor, entero_de_celda(f, "precio_por_base") * fraccion_desde_entero(100)));
  Gasto& g = gastos[py::fila_entero(f, "id")];
  g.pagado = g.pagado + q * p;
  g.comprado = g.comprado + q;
  return puro::Nada{};
}

// An ingredient whose quantities add up to zero gets no entry, which keeps the division defined
// and tells the caller there is no price.
Res<std::map<int64_t, Fraccion>> promedios(const std::map<int64_t, Gasto>& gastos) {
  std::map<int64_t, Fraccion> r;
  for (const auto& [id, g] : gastos)
    if (g.comprado != Fraccion()) r.emplace(id, PROBAR(dividir(g.pagado, g.comprado)));
  return r;
}

}  // namespace

// Base units in one of the given unit, 1,000,000 for "kg". An unknown unit is returned as the
// lookup's error, which fails the whole reading that asked for it.
Res<Fraccion> factor_de_unidad(std::string_view unidad) {
  const puro::cantidades::UnidadMedida* u = PROBAR(puro::cantidades::buscar_unidad(unidad));
  return fraccion_desde_entero(u->factor);
}

// Reads the products on every call; ventas_y_costos_por_plato goes to platos_de directly to share
// one reading between its two periods.
Res<PlatosDelPeriodo> leer_platos_del_periodo(nucleo::ConexionBd& conexion, std::string_view desde,
                                              std::string_view hasta, std::vector<precalculo::VentaPlato>* ventas,
                                              bool con_nombres) {
  const Productos productos = PROBAR(leer_productos(conexion));
  return platos_de(conexion, productos, desde, hasta, ventas, con_nombres);
}

Res<std::map<int64_t, Fraccion>> precios_medios_de_compra(nucleo::ConexionBd& conexion, std::string_view desde,
                                                          std::string_view hasta) {
  const ValorSql periodo[] = {ValorSql::texto(std::string(desde)), ValorSql::texto(std::string(hasta))};
  // Keyed by ingredient from the start: the order lines are met in does
  // not change an average, and the answer is by id.
  std::map<int64_t, Gasto> gastos;
  for (const FilaPy& f : PROBAR(py::consultar_todas_las_filas(conexion.conexion, kCompras, periodo)))
    PROBAR(sumar_compra(f, gastos));
  return promedios(gastos);
}

// One statement over the whole span of the periods, each line then given to every period that
// holds it. Any failure fails all the periods, with no partial answer.
Res<std::vector<std::map<int64_t, Fraccion>>> precios_medios_de_varios_periodos(
    nucleo::ConexionBd& conexion, const std::vector<puro::tiempo::RangoUtc>& periodos) {
  // What a period's lines of one ingredient add up to, in integers: each
  // line bought cantidad_base / factor and paid cantidad_base * precio_valor
  // / (precio_por_base * 100), so the sums need one fraction per factor and
  // per precio_por_base instead of several per line. Exact, so the average
  // is the very fraction precios_medios_de_compra reaches line by line.
  struct Suma {
    // Keyed by the divisor, so lines that share one are added as plain integers and divided once
    // at the end.
    std::map<int64_t, puro::Entero> base_por_factor, pagado_por_precio_por_base;
  };
  std::vector<std::map<int64_t, Suma>> sumas(periodos.size());
  if (!periodos.empty()) {
    // The span runs from the earliest start to the latest end and so may cover gaps between
    // periods; lines in a gap are read and then match no period. The views point into periodos and
    // copy nothing.
    std::string_view desde = periodos.front().desde, hasta = periodos.front().hasta;
    for (const auto& p : periodos) {
      desde = std::min<std::string_view>(desde, p.desde);
      hasta = std::max<std::string_view>(hasta, p.hasta);
    }
    // The purchase dates compare as the statement compares them: a date
    // the span takes is a text (a number sorts before every text, a blob
    // after), and texts compare byte by byte. The columns are those of
    // kCompras, then the date.
    const ValorSql span[] = {ValorSql::texto(std::string(desde)), ValorSql::texto(std::string(hasta))};
    nucleo::SentenciaCacheada st = PROBAR(conexion.conexion.preparar_cacheada(kComprasConFecha));
    PROBAR(nucleo::vincular_parametros(st.get(), span));
    // Cells other than the schema's integers and texts are left to the line
    // by line reading, which tells them as it tells them.
    const auto distinta = [] { return puro::falla(nucleo::ErrorNegocio::Interno("una compra de celdas distintas")); };
    for (;;) {
      const int rc = sqlite3_step(st.get());
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) return puro::falla(nucleo::ErrorNegocio(nucleo::leer_error_sqlite(conexion.conexion.db(), rc)));
      // The view is good only until the next step of the statement or another conversion of that
      // column. The text is asked for before its length, since the length is that of the converted
      // text.
      const auto texto = [&](int i) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), i));
        return std::string_view(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(st.get(), i)));
      };
      // The types are checked before any value is read, because SQLite would otherwise convert the
      // cell silently and the sum would go on with a changed value.
      for (int i = 0; i < 4; ++i)
        if (sqlite3_column_type(st.get(), i) != SQLITE_INTEGER) return distinta();
      if (sqlite3_column_type(st.get(), 4) != SQLITE_TEXT || sqlite3_column_type(st.get(), 5) != SQLITE_TEXT)
        return distinta();
      const std::string_view fecha = texto(5);
      std::optional<int64_t> factor;
      for (std::size_t k = 0; k < periodos.size(); ++k) {
        if (!(periodos[k].desde <= fecha && fecha < periodos[k].hasta)) continue;
        // Looked up at the first period that holds the line and kept for the others. A line in a
        // gap never gets here, so an unknown unit there fails nothing, just as when the periods
        // are read alone.
        if (!factor) factor = PROBAR(puro::cantidades::buscar_unidad(texto(4)))->factor;
        const int64_t base = sqlite3_column_int64(st.get(), 1);
        const int64_t precio_por_base = sqlite3_column_int64(st.get(), 3);
        // Zero divides the line's own price: left to the line by line
        // reading to fail as it fails.
        if (*factor == 0 || precio_por_base == 0)
          return puro::falla(nucleo::ErrorNegocio::Interno("una compra sin factor o sin precio por base"));
        Suma& suma = sumas[k][sqlite3_column_int64(st.get(), 0)];
        suma.base_por_factor[*factor] += puro::Entero(base);
        // The factor cancels out: (base / factor) * (precio_valor * factor / (precio_por_base *
        // 100)) leaves base * precio_valor over precio_por_base * 100. The product is formed in
        // Entero, not in int64_t, where large amounts could overflow.
        suma.pagado_por_precio_por_base[precio_por_base] +=
            puro::Entero(base) * puro::Entero(sqlite3_column_int64(st.get(), 2));
      }
    }
  }
  std::vector<std::map<int64_t, Fraccion>> r(periodos.size());
  for (std::size_t k = 0; k < periodos.size(); ++k)
    for (const auto& [id, suma] : sumas[k]) {
      Fraccion pagado, comprado;
      for (const auto& [factor, base] : suma.base_por_factor)
        comprado = comprado + PROBAR(crear_fraccion(base, puro::Entero(factor)));
      // The same rule as in promedios: nothing bought in total, no entry.
      if (comprado == Fraccion()) continue;
      // For 3,000,000 base at 1,000,001 per 1,000,000, total is 3,000,003,000,000 and the divisor
      // 100,000,000, which gives 30,000.03; over 3 kilos the average is 10,000.01.
      for (const auto& [precio_por_base, total] : suma.pagado_por_precio_por_base)
        pagado = pagado + PROBAR(crear_fraccion(total, puro::Entero(precio_por_base) * 100));
      r[k].emplace(id, PROBAR(dividir(pagado, comprado)));
    }
  return r;
}

// Folds sales that the caller has already read, one list per period, with a single reading of the
// products. The result at a position belongs to the list at that position, and the names are left
// unset.
Res<std::vector<PlatosDelPeriodo>> platos_de_varios_periodos(
    nucleo::ConexionBd& conexion, const std::vector<std::vector<precalculo::VentaPlato>>& ventas) {
  const Productos productos = PROBAR(leer_productos(conexion));
  std::vector<PlatosDelPeriodo> r;
  r.reserve(ventas.size());
  for (const auto& v : ventas) r.push_back(PROBAR(platos_de_ventas(productos, v)));
  return r;
}

// lista names the list of the report to index and campo the field that holds the id. A report
// without that list gives an empty index, not an error.
Res<IndiceDeCosto> indice_de_costo_real(nucleo::ConexionBd& conexion, const puro::tiempo::RangoUtc& periodo,
                                        std::string_view lista, std::string_view campo,
                                        const std::vector<precalculo::VentaPlato>* ventas) {
  auto reporte = PROBAR(contabilidad::costos::calcular_costo_real(conexion, periodo.desde, periodo.hasta,
                                                                  lista == "ingredientes", ventas));
  IndiceDeCosto r;
  ValorRespuesta::Dict* d = reporte.respuesta.si_dict();
  if (!d) return r;
  // The last entry of the key counts; its elements are moved out of the
  // report, which ends here.
  ValorRespuesta::Lista* elementos = nullptr;
  for (auto e = d->rbegin(); e != d->rend() && !elementos; ++e)
    if (e->clave == lista) elementos = e->valor.si_lista();
  if (!elementos) return r;
  for (ValorRespuesta& e : *elementos) {
    ValorRespuesta::Dict* entrada = e.si_dict();
    if (!entrada) continue;
    // The id is taken out before the entry is moved into the index below. Entries without a
    // numeric id are passed over, and a repeated id keeps the last entry.
    const auto id = informes::monto_a_numero(informes::valor_de_clave(*entrada, campo));
    if (!id) continue;
    const py::NumeroExacto entero = PROBAR(py::truncar_a_entero(*id));
    r.insert_or_assign(*entero.como_int(), std::move(*entrada));
  }
  return r;
}

Res<DatosPorPlato> ventas_y_costos_por_plato(const std::filesystem::path& ruta_bd, const puro::tiempo::RangoUtc& a,
                                             const puro::tiempo::RangoUtc& b) {
  return nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& c) -> Res<DatosPorPlato> {
    // The products once for both periods.
    const Productos productos = PROBAR(leer_productos(c));
    DatosPorPlato d;
    std::vector<precalculo::VentaPlato> leidas_a, leidas_b;
    d.ventas_a = PROBAR(platos_de(c, productos, a.desde, a.hasta, &leidas_a));
    d.ventas_b = PROBAR(platos_de(c, productos, b.desde, b.hasta, &leidas_b));
    // Must follow both platos_de calls, which fill leidas_a and leidas_b: the report then works
    // from the very rows behind ventas_a and ventas_b.
    d.real_a = PROBAR(indice_de_costo_real(c, a, "platos", "id_producto", &leidas_a));
    d.real_b = PROBAR(indice_de_costo_real(c, b, "platos", "id_producto", &leidas_b));
    return d;
  });
}

Res<DatosPorPlato> cargar_platos_de_ambos_periodos(const std::filesystem::path& ruta_bd,
                                                   const ParametrosComparacion& p) {
  // Both ranges are worked out before the session is opened, so a period with invalid dates fails
  // without touching the database, and A's error comes first.
  const auto a = PROBAR(rango_utc_del_periodo(p.a));
  const auto b = PROBAR(rango_utc_del_periodo(p.b));
  return ventas_y_costos_por_plato(ruta_bd, a, b);
}

}  // namespace caja::comparacion
