/*
 * Works out what ingredients and dishes cost over a period of UTC texts, start included and end
 * excluded, and builds the answers for that report and for the income statement. The ingredient
 * pass goes first: it sets the stock used between the first and last approved counts against the
 * use recorded by sales, and leaves a ratio of the two for each counted ingredient. The dish pass
 * multiplies recipe costs by those ratios, so it depends on the first. The income statement runs
 * the ingredient pass without dishes and reads its totals. Shared state is the installed cut-off
 * reader, under a mutex, and a per-thread pointer to the request's cut-off cache.
 */
#include "caja/contabilidad/costos.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "caja/contabilidad/gastos.h"
#include "caja/db/contabilidad.h"
#include "caja/errores.h"
#include "caja/precalculo/movimientos.h"
#include "caja/precalculo/ventas.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "caja/reloj.h"
#include "caja/rutas/valores.h"
#include "caja/valores.h"
#include "nucleo/api.h"
#include "puro/cantidades.h"

namespace caja::contabilidad::costos {

using nucleo::ConexionBd;
using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using puro::i128;
using puro::fraccion::FraccionPy;
using py::NumeroExacto;

namespace {

// Goes out as `no_mide` and is copied from there into the income statement as `cmv_real_no_mide`,
// so a change of wording reaches both answers.
constexpr std::string_view kNoMide =
    "el CMV real vale sólo para los ingredientes con dos conteos aprobados en el período (ver `cobertura`), y el "
    "desvío no dice su CAUSA (D21: informa, no acusa). Los valores en guaraníes usan el costo promedio de HOY (D2), "
    "no el de cada momento del período";
// The two reasons a row without real cost can carry: this one when the ingredient has a single
// count in the period, the next when it has none.
constexpr std::string_view kUnSoloConteo =
    "se contó una sola vez en el período: hacen falta dos conteos aprobados para saber cuánto se usó de verdad";
constexpr std::string_view kSinConteo =
    "no se contó en el período: sin dos conteos aprobados el costo real no se sabe, y no se estima";

// There is no WHERE, so an ingredient that was never counted or sold still gets its row and enters
// the coverage totals. costo_unitario is not standard SQL: the connection has to provide it.
constexpr std::string_view kIngredientes =
    "SELECT id, nombre, unidad_medida AS unidad, costo_unitario(costo_valor, costo_por_base, unidad_medida) AS "
    "costo_promedio FROM ingredientes";
// The order matters: the code takes the first row of each ingredient as its opening count and the
// last as its closing one, with the id settling equal instants. Lines without an approved amount
// or a date do not count towards the two that are needed.
constexpr std::string_view kConteos =
    "SELECT l.id_ingrediente AS ing, l.fecha_conteo AS fecha, l.cantidad_aprobada_base AS cantidad_base FROM "
    "conteos_linea l JOIN conteos_sesion s ON s.id = l.id_sesion WHERE s.estado = 'aprobada' AND "
    "l.cantidad_aprobada_base IS NOT NULL AND l.fecha_conteo IS NOT NULL AND l.fecha_conteo >= ? AND "
    "l.fecha_conteo < ? ORDER BY l.id_ingrediente, l.fecha_conteo, l.id";
// Losses and count differences: a count's own adjustment without a reason
// is a difference, one declared as 'merma' a declared loss; a loose 'merma'
// movement is a declared loss too.
constexpr std::string_view kMermasYDiferencias =
    "SELECT ing, fecha, CASE WHEN clase = 'declarada' THEN -base ELSE 0 END AS decl, CASE WHEN clase = "
    "'diferencia' THEN -base ELSE 0 END AS dif FROM (SELECT +m.id_ingrediente AS ing, m.fecha AS fecha, "
    "m.cantidad_base AS base, CASE WHEN m.tipo_referencia = 'conteos_sesion' AND l.id IS NOT NULL AND l.que_paso "
    "IS NULL THEN 'diferencia' WHEN m.tipo_referencia = 'conteos_sesion' AND l.id IS NOT NULL AND m.tipo = "
    "'merma' THEN 'declarada' WHEN m.tipo_referencia = 'conteos_sesion' AND l.id IS NOT NULL THEN 'ajuste' WHEN "
    "m.tipo_referencia IS NULL AND m.tipo = 'merma' THEN 'declarada' WHEN m.tipo_referencia IS NULL AND m.tipo = "
    "'ajuste' THEN 'ajuste' ELSE 'otro' END AS clase FROM movimientos_inventario m LEFT JOIN conteos_linea l ON "
    "l.id_movimiento = m.id WHERE m.tipo IN ('merma', 'ajuste') AND m.fecha >= ? AND m.fecha < ?) WHERE clase IN "
    "('declarada', 'diferencia')";
// What a reconciled cancelled line consumed and did not give back.
constexpr std::string_view kCanceladasPerdidas =
    "SELECT ing, fecha, consumido - devuelto AS perdido FROM ( SELECT m.id_ingrediente AS ing, "
    "-SUM(m.cantidad_base) AS consumido, COALESCE(MAX(dv.devuelto), 0) AS devuelto, MIN(m.fecha) AS fecha FROM "
    "movimientos_inventario m JOIN detalle_pedido dp ON dp.id = m.id_referencia LEFT JOIN (SELECT id_referencia AS "
    "linea, id_ingrediente AS ingd, SUM(cantidad_base) AS devuelto FROM movimientos_inventario WHERE tipo = "
    "'devolucion' AND tipo_referencia = 'detalle_pedido' AND fecha >= ? GROUP BY 1, 2) dv ON dv.linea = dp.id AND "
    "dv.ingd = m.id_ingrediente WHERE m.tipo = 'venta' AND m.tipo_referencia = 'detalle_pedido' AND m.fecha >= ? "
    "AND m.fecha < ? AND dp.estado_linea = 'cancelado' AND dp.reconciliado = 1 GROUP BY m.id_ingrediente, dp.id) "
    "WHERE consumido > devuelto";
constexpr std::string_view kProductos = "SELECT id, nombre_plato, vendido_por FROM productos";
constexpr std::string_view kIngredienteDeNecesidad =
    "SELECT nombre, unidad_medida, costo_unitario(costo_valor, costo_por_base, unidad_medida) AS costo_promedio "
    "FROM ingredientes WHERE id = ?";
// COALESCE turns the null sum of an empty range into 0, so a period without refunds subtracts
// nothing.
constexpr std::string_view kReintegros =
    "SELECT COALESCE(SUM(monto), 0) AS total FROM movimientos_caja WHERE tipo = 'reintegro' AND fecha >= ? AND "
    "fecha < ?";

// The process-wide cut-off reader and the mutex that guards it. Both installing and fetching the
// function take the lock.
struct Lector {
  std::mutex m;
  LectorDeCorte leer;
};
// A local static is built on first use, under the language's own thread-safe initialization, so a
// reader can be installed even before other globals exist.
Lector& lector() {
  static Lector l;
  return l;
}

// A null average cost stops the whole calculation as an internal error. Taking it as zero would
// quietly lower the totals.
ErrorNegocio costo_nulo() { return ErrorNegocio::Interno("TypeError: costo_promedio es None"); }

ValorRespuesta calculado(double x) { return ValorRespuesta::calculado(x); }
ValorRespuesta redondeado(double x, uint32_t decimales = 2) { return calculado(py::redondear_decimales(x, decimales)); }
// A float rounded, an integer as it is.
ValorRespuesta redondeado(const NumeroExacto& n, uint32_t decimales = 2) {
  // A null pointer means the number is held as an integer, which goes out without passing through
  // a double.
  if (const double* x = n.como_float()) return redondeado(*x, decimales);
  return py::numero_a_valor_respuesta(n);
}
ValorRespuesta opcional(std::optional<double> x) { return x ? calculado(*x) : ValorRespuesta::nulo(); }

// Sums are carried in 128 bits, so the range is checked before narrowing. A total beyond 64 bits
// becomes an out-of-range error, where the bare cast would give a different number.
Res<double> en_unidad(i128 base, std::string_view unidad) {
  if (base > INT64_MAX || base < INT64_MIN) return puro::falla(ErrorNegocio::FueraDeRango());
  return py::cantidad_base_en_unidad(static_cast<int64_t>(base), unidad);
}

// Callers check the divisor first: fila_de_ingrediente calls this only when the theoretical use is
// not zero.
Res<double> dividir(i128 a, i128 b) { return py::dividir_enteros_grandes(puro::desde_i128(a), puro::desde_i128(b)); }

// How many base units make one of the given unit: callers divide base amounts by it, so with a
// factor of 1000 a base amount of 2500 is 2.5. An unknown unit is an error, not a factor of 1.
Res<int64_t> factor_de_unidad(std::string_view unidad) {
  auto u = puro::cantidades::buscar_unidad(unidad);
  if (!u) return puro::falla(convertir_error_cantidad(std::move(u).error()));
  return (*u)->factor;
}

// --- ingredients -----------------------------------------------------------

struct Conteo {
  std::string fecha;
  int64_t cantidad;
};

// Amounts in base units with losses as positive numbers, because the queries flip the sign of the
// stock movement. A count that adjusted the stock upwards therefore gives a negative diferencia.
struct Perdida {
  std::string fecha;
  int64_t declarada;
  int64_t diferencia;
};

using Perdidas = std::map<int64_t, std::vector<Perdida>>;

// Joins both loss queries into one list per ingredient. The cancelled lines are appended after the
// others, so a list is not in date order and readers must test each entry's date.
Res<Perdidas> perdidas_del_periodo(const nucleo::Conexion& c, std::string_view desde, std::string_view hasta) {
  Perdidas r;
  const ValorSql periodo[] = {ValorSql::texto(std::string(desde)), ValorSql::texto(std::string(hasta))};
  for (const FilaPy& f : PROBAR(py::consultar_todas_las_filas(c, kMermasYDiferencias, periodo)))
    r[py::fila_entero(f, "ing")].push_back(
        {py::celda_a_str(f.celda("fecha")), py::fila_entero(f, "decl"), py::fila_entero(f, "dif")});
  // Three placeholders, in the order they stand in the text: the start for the returns subquery,
  // then start and end for the sales. Returns have no upper limit, so one made after the period
  // still reduces the loss.
  const ValorSql tres[] = {periodo[0], periodo[0], periodo[1]};
  // What a cancelled line kept is a declared loss: 300 consumed and 100 given back add 200 to
  // declarada and 0 to diferencia.
  for (const FilaPy& f : PROBAR(py::consultar_todas_las_filas(c, kCanceladasPerdidas, tres)))
    r[py::fila_entero(f, "ing")].push_back({py::celda_a_str(f.celda("fecha")), py::fila_entero(f, "perdido"), 0});
  return r;
}

// The movement totals of each distinct window, read once: the pair of
// instants of two counts, or the whole period for ingredients without them.
class Ventanas {
 public:
  // The limits are kept as views, so the texts behind them must outlive this object.
  Ventanas(ConexionBd& conexion, std::string_view desde, std::string_view hasta)
      : conexion_(conexion), desde_(desde), hasta_(hasta) {}

  // Ingredients counted at the same two instants share a single read. The pointer handed back
  // stays good while later windows are added, since inserting into a std::map does not move its
  // elements; a container that relocates them would break callers. A failed read stores nothing.
  Res<const precalculo::TotalesMovimientos*> entre(const std::string& primero, const std::string& ultimo) {
    auto clave = std::pair{primero, ultimo};
    auto it = entre_conteos_.find(clave);
    if (it == entre_conteos_.end()) {
      auto leidas = PROBAR(precalculo::movimientos_entre_instantes(conexion_, primero, ultimo));
      it = entre_conteos_.emplace(std::move(clave), std::move(leidas)).first;
    }
    return &it->second;
  }
  // Read on first request, so the query is skipped when each ingredient has two counts. The value
  // is never replaced afterwards, which keeps the returned pointer valid.
  Res<const precalculo::TotalesMovimientos*> del_periodo() {
    if (!periodo_) periodo_ = PROBAR(precalculo::movimientos_por_ingrediente(conexion_, desde_, hasta_));
    return &*periodo_;
  }

 private:
  ConexionBd& conexion_;
  std::string_view desde_, hasta_;
  std::map<std::pair<std::string, std::string>, precalculo::TotalesMovimientos> entre_conteos_;
  std::optional<precalculo::TotalesMovimientos> periodo_;
};

// A pair of ingredient and movement type that is absent from the totals had no movements, hence 0.
int64_t total_de(const precalculo::TotalesMovimientos& t, int64_t id, const char* tipo) {
  const auto it = t.find({id, tipo});
  return it == t.end() ? 0 : it->second;
}

// What the ingredient rows add up to.
struct Acumulado {
  // Both sums take in just the ingredients with two counts, which is what makes them comparable
  // with each other. In razones, an entry without a value means counted but without theoretical
  // use; no entry at all means not counted twice.
  double real = 0.0, teorico = 0.0;
  int64_t con_dos_conteos = 0;
  RazonesDeUso razones;
};

// Builds one ingredient's row and, if it has two counts, adds it to suma. conteos is null when
// there was no count, and perdidas is null when the caller did not ask for losses, in which case
// the two loss keys are left out of the row.
Res<ValorRespuesta> fila_de_ingrediente(const FilaPy& fila, const std::vector<Conteo>* conteos, Ventanas& ventanas,
                                        const Perdidas* perdidas, std::string_view desde, std::string_view hasta,
                                        Acumulado& suma) {
  const int64_t id = py::fila_entero(fila, "id");
  const std::string unidad = py::celda_a_str(fila.celda("unidad"));
  const bool dos = conteos && conteos->size() >= 2;
  // With two counts the movements are those between the two instants, not those of the period.
  // Real and theoretical use must cover the same stretch or their difference would mean nothing.
  const precalculo::TotalesMovimientos& movimientos =
      *(dos ? PROBAR(ventanas.entre(conteos->front().fecha, conteos->back().fecha)) : PROBAR(ventanas.del_periodo()));
  const i128 compra = total_de(movimientos, id, "compra");
  // Sales leave the stock as negative amounts and returns come back as positive ones: -1100 and
  // +100 make a theoretical use of 1000. One operand is widened first so that the addition itself
  // happens in 128 bits.
  const i128 teorico_base = -(i128{total_de(movimientos, id, "venta")} + total_de(movimientos, id, "devolucion"));

  const std::optional<NumeroExacto> costo = numero_de_celda(fila.celda("costo_promedio"));
  if (!costo) return puro::falla(costo_nulo());
  const double costo_f = py::numero_a_float(*costo);
  const double uso_teorico = PROBAR(en_unidad(teorico_base, unidad));

  ValorRespuesta::Dict d;
  d.push_back({"id_ingrediente", rutas::valor_entero(id)});
  d.push_back({"ingrediente", py::celda_a_valor_respuesta(fila.celda("nombre"))});
  d.push_back({"unidad", py::celda_a_valor_respuesta(fila.celda("unidad"))});
  d.push_back({"costo_promedio", redondeado(*costo, 4)});
  d.push_back({"uso_teorico", calculado(uso_teorico)});
  d.push_back({"costo_teorico", redondeado(uso_teorico * costo_f)});
  d.push_back({"compras", calculado(PROBAR(en_unidad(compra, unidad)))});
  if (perdidas) {
    i128 declarada = 0, diferencia = 0;
    if (const auto it = perdidas->find(id); it != perdidas->end())
      for (const Perdida& p : it->second) {
        // The edges differ by case. Between counts, a loss at the opening instant is left out and
        // one at the closing instant is taken; over the plain period it is the other way round.
        // Dates are compared as texts, so they must share one format. These losses are informative
        // and do not enter the real use.
        const bool dentro = dos ? conteos->front().fecha < p.fecha && p.fecha <= conteos->back().fecha
                                : desde <= p.fecha && p.fecha < hasta;
        if (!dentro) continue;
        declarada += p.declarada;
        diferencia += p.diferencia;
      }
    d.push_back({"merma_declarada", calculado(PROBAR(en_unidad(declarada, unidad)))});
    d.push_back({"diferencia_de_conteo", calculado(PROBAR(en_unidad(diferencia, unidad)))});
  }

  // Without two counts the row keeps the same keys in the same order, with nulls for what cannot
  // be known and the period's own limits as dates. It returns before touching suma, so the
  // ingredient counts as uncovered and leaves no ratio.
  if (!dos) {
    d.push_back({"desde", rutas::valor_texto(desde)});
    d.push_back({"hasta", rutas::valor_texto(hasta)});
    for (const char* k :
         {"conteo_inicial", "conteo_final", "uso_real", "costo_real", "diferencia", "diferencia_pct", "valor_desvio"})
      d.push_back({k, ValorRespuesta::nulo()});
    d.push_back({"sin_dato", ValorRespuesta::booleano(true)});
    d.push_back({"motivo", rutas::valor_texto(conteos ? kUnSoloConteo : kSinConteo)});
    return ValorRespuesta::dict(std::move(d));
  }

  const Conteo& primero = conteos->front();
  const Conteo& ultimo = conteos->back();
  // Opening stock plus purchases minus closing stock: 1000 + 500 - 300 gives a real use of 1200.
  // Against a theoretical use of 1000 the difference is 200, the ratio 1.2 and the percentage 20.
  // A positive difference means more was used than sales explain.
  const i128 real_base = i128{primero.cantidad} + compra - ultimo.cantidad;
  const i128 diferencia_base = real_base - teorico_base;
  const double uso_real = PROBAR(en_unidad(real_base, unidad));
  const double diferencia = PROBAR(en_unidad(diferencia_base, unidad));
  // Costs are added unrounded; calcular_costo_real rounds the finished sums. The row's own costs
  // are rounded separately, so adding them up can differ slightly from the total.
  suma.real += uso_real * costo_f;
  suma.teorico += uso_teorico * costo_f;
  ++suma.con_dos_conteos;
  std::optional<double> pct;
  if (teorico_base != 0) {
    suma.razones[id] = PROBAR(dividir(real_base, teorico_base));
    pct = py::redondear_decimales(PROBAR(dividir(diferencia_base, teorico_base)) * 100.0, 2);
  } else {
    // With no theoretical use there is nothing to divide by. The empty entry makes each dish that
    // needs this ingredient report it as missing, although the ingredient still counts as covered.
    suma.razones[id] = std::nullopt;
  }
  d.push_back({"desde", rutas::valor_texto(primero.fecha)});
  d.push_back({"hasta", rutas::valor_texto(ultimo.fecha)});
  d.push_back({"conteo_inicial", calculado(PROBAR(en_unidad(primero.cantidad, unidad)))});
  d.push_back({"conteo_final", calculado(PROBAR(en_unidad(ultimo.cantidad, unidad)))});
  d.push_back({"uso_real", calculado(uso_real)});
  d.push_back({"costo_real", redondeado(uso_real * costo_f)});
  d.push_back({"diferencia", calculado(diferencia)});
  d.push_back({"diferencia_pct", opcional(pct)});
  d.push_back({"valor_desvio", redondeado(diferencia * costo_f)});
  d.push_back({"sin_dato", ValorRespuesta::booleano(false)});
  d.push_back({"motivo", ValorRespuesta::nulo()});
  return ValorRespuesta::dict(std::move(d));
}

// --- dishes ----------------------------------------------------------------

struct Producto {
  // A product as it is now. Its unit may differ from the one a past sale was made in, which
  // ventas_acumuladas has to reconcile.
  ValorSql nombre;
  std::string vendido_por;
};

// All the sales of one product. cantidad is in units as sold, for display, while base_producto is
// in base units of the product's present unit, for the recipe. Both stay exact fractions until the
// row is written.
struct VentaPlatoAcumulada {
  double ingresos = 0.0;
  FraccionPy cantidad;
  FraccionPy base_producto;
  ValorSql plato;
  int64_t id_producto = 0;
};

// One ingredient of a recipe, ready to be priced: the amount is in the ingredient's own unit. It
// shares its name with the type in nucleo::inventario, whose amount is an exact fraction in base
// units.
struct NecesidadIngrediente {
  double cantidad = 0.0;
  std::optional<NumeroExacto> costo_promedio;
  int64_t id_ingrediente = 0;
  std::string nombre;
};

// The ingredient row of one need, by its primary key; the statement is kept
// prepared because every dish asks again.
Res<std::optional<FilaPy>> ingrediente_de_necesidad(nucleo::Conexion& c, int64_t id) {
  const nucleo::SentenciaCacheada s = PROBAR(c.preparar_cacheada(kIngredienteDeNecesidad));
  const ValorSql p[] = {ValorSql::entero(id)};
  PROBAR(nucleo::vincular_parametros(s.get(), p));
  std::vector<FilaPy> filas =
      PROBAR(nucleo::recorrer_filas(s.get(), nucleo::nombres_de_columnas(s.get()), nucleo::FormaFila::Caja, 1));
  if (filas.empty()) return std::optional<FilaPy>();
  return std::optional<FilaPy>(std::move(filas.front()));
}

// Turns a need from the recipe into an amount with name and cost, reading the ingredient's row
// anew each time.
Res<NecesidadIngrediente> necesidad_de(nucleo::Conexion& c, const nucleo::inventario::NecesidadIngrediente& n) {
  NecesidadIngrediente r;
  r.id_ingrediente = n.id_ingrediente;
  const std::optional<FilaPy> fila = PROBAR(ingrediente_de_necesidad(c, n.id_ingrediente));
  // An ingredient that no longer exists adds nothing to the theoretical cost and goes by its
  // number. Having no ratio either, it makes the dish report its real cost as unknown, with that
  // number among the missing names.
  if (!fila) {
    r.nombre = std::to_string(n.id_ingrediente);
    r.costo_promedio = NumeroExacto::Float(0.0);
    return r;
  }
  r.nombre = py::celda_a_str(fila->celda("nombre"));
  const int64_t factor = PROBAR(factor_de_unidad(py::celda_a_str(fila->celda("unidad_medida"))));
  // The factor goes into the denominator so that there is one division, and one rounding, instead
  // of two: 5000/2 base units with a factor of 1000 become 5000/2000, that is 2.5.
  r.cantidad = PROBAR(py::dividir_enteros_grandes(n.cantidad.numerador, n.cantidad.denominador * factor));
  r.costo_promedio = numero_de_celda(fila->celda("costo_promedio"));
  return r;
}

// Gathers the sales rows into one entry per product, ordered by name. Sales passed in by the
// caller are used as they are and must belong to the same period; with a null pointer they are
// read here.
Res<std::vector<VentaPlatoAcumulada>> ventas_acumuladas(ConexionBd& conexion, std::string_view desde,
                                                        std::string_view hasta,
                                                        const std::vector<precalculo::VentaPlato>* leidas) {
  std::map<int64_t, Producto> productos;
  for (FilaPy& f : PROBAR(py::consultar_todas_las_filas(conexion.conexion, kProductos, {})))
    productos[py::fila_entero(f, "id")] = Producto{f.celda("nombre_plato"), py::celda_a_str(f.celda("vendido_por"))};

  std::vector<std::pair<std::string, precalculo::VentaPlato>> registros;
  std::vector<precalculo::VentaPlato> propias;
  if (!leidas) propias = PROBAR(precalculo::ventas_por_plato(conexion, desde, hasta));
  for (const precalculo::VentaPlato& v : leidas ? *leidas : propias) {
    const auto p = productos.find(v.id_producto);
    if (p == productos.end()) continue;  // a product deleted since
    registros.emplace_back(py::celda_a_str(p->second.nombre), v);
  }
  // Names are compared byte by byte and the id separates products with the same name. Being
  // stable, the sort keeps one product's rows in the order they were read, and so the order in
  // which its income is added as doubles.
  std::stable_sort(registros.begin(), registros.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second.id_producto < b.second.id_producto;
  });

  std::vector<VentaPlatoAcumulada> platos;
  std::map<int64_t, size_t> indice;
  for (const auto& [nombre, v] : registros) {
    const Producto& producto = productos.at(v.id_producto);
    // emplace stores the index the new entry is about to have, so the entry must be appended right
    // after. For a product already seen nothing is inserted and `it` points to its existing index.
    auto [it, nuevo] = indice.emplace(v.id_producto, platos.size());
    if (nuevo) {
      platos.emplace_back();
      platos.back().plato = producto.nombre;
      platos.back().id_producto = v.id_producto;
    }
    VentaPlatoAcumulada& a = platos[it->second];
    // The unit is the one recorded with the sale, not the product's present one, since the base
    // amount was measured in it. With a factor of 1000, a base amount of 1500 adds 3/2.
    const int64_t factor_venta = PROBAR(factor_de_unidad(v.vendido_por));
    a.cantidad = precalculo::sumar_fracciones(
        a.cantidad, PROBAR(puro::fraccion::nueva(puro::Entero(v.base), puro::Entero(factor_venta))));
    a.ingresos = a.ingresos + static_cast<double>(v.ing);
    if (v.vendido_por == producto.vendido_por) {
      a.base_producto =
          precalculo::sumar_fracciones(a.base_producto, puro::fraccion::desde_entero(puro::Entero(v.base)));
    } else {
      // Sold in the other unit: as many units of the present one.
      const int64_t factor_producto = PROBAR(factor_de_unidad(producto.vendido_por));
      // Multiplying before dividing keeps the conversion exact. A base amount of 2000 sold with a
      // factor of 1000 is 2 units; if the product's present factor is 1, it adds 2000 * 1 / 1000 =
      // 2 base units.
      a.base_producto = precalculo::sumar_fracciones(
          a.base_producto,
          PROBAR(puro::fraccion::nueva(puro::Entero(v.base) * factor_producto, puro::Entero(factor_venta))));
    }
  }
  return platos;
}

// Takes its own copy because it sorts the names, which makes the text independent of the recipe's
// order. The closing words cover both causes, since the caller does not tell a missing ratio from
// an empty one.
std::string motivo_sin_costo_real(std::vector<std::string> faltan) {
  std::stable_sort(faltan.begin(), faltan.end());
  std::string r = "sin costo real: ";
  for (size_t i = 0; i < faltan.size(); ++i) r += (i ? ", " : "") + faltan[i];
  return r + " no tiene dos conteos aprobados en el período (o no tuvo uso teórico contra el cual medir el desvío)";
}

// Prices one dish through its recipe. Theoretical cost is amount times average cost for each
// ingredient; real cost scales each of those by the ingredient's ratio, so 10000 with a ratio of
// 1.2 becomes 12000.
Res<ValorRespuesta> fila_de_plato(ConexionBd& conexion, const VentaPlatoAcumulada& a, const RazonesDeUso& razones,
                                  bool con_merma) {
  ValorRespuesta::Dict d;
  d.push_back({"id_producto", rutas::valor_entero(a.id_producto)});
  d.push_back({"plato", py::celda_a_valor_respuesta(a.plato)});
  d.push_back(
      {"unidades", calculado(PROBAR(py::dividir_enteros_grandes(a.cantidad.numerador, a.cantidad.denominador)))});
  d.push_back({"ingresos", redondeado(a.ingresos)});
  // All the exits that return a row go through here, so each dish has the same keys whatever is
  // known about it.
  const auto cerrar = [&](ValorRespuesta costo_teorico, ValorRespuesta margen_teorico, ValorRespuesta costo_real,
                          ValorRespuesta margen_real, ValorRespuesta motivo) {
    // Must be read before costo_real is moved into the dictionary below. A null real cost is what
    // marks the row as lacking data.
    const bool sin_dato = costo_real.tipo() == ValorRespuesta::Tipo::Null;
    d.push_back({"costo_teorico", std::move(costo_teorico)});
    d.push_back({"margen_teorico", std::move(margen_teorico)});
    d.push_back({"costo_real", std::move(costo_real)});
    d.push_back({"margen_real", std::move(margen_real)});
    d.push_back({"sin_dato", ValorRespuesta::booleano(sin_dato)});
    d.push_back({"motivo", std::move(motivo)});
    return ValorRespuesta::dict(std::move(d));
  };

  std::vector<nucleo::inventario::NecesidadIngrediente> explotadas;
  auto explotada = nucleo::api::explotar_receta(conexion.conexion, a.id_producto, std::nullopt, a.base_producto,
                                                explotadas, con_merma);
  if (!explotada) {
    // A refusal of class Valor concerns this dish alone: its row goes out with nulls and the
    // refusal's message. Errors of other classes stop the whole report.
    if (explotada.error().clase != ErrorNegocio::Clase::Valor) return puro::falla(std::move(explotada).error());
    const ValorRespuesta nulo = ValorRespuesta::nulo();
    return cerrar(nulo, nulo, nulo, nulo, rutas::valor_texto(explotada.error().mensaje));
  }

  std::vector<NumeroExacto> teoricos, reales;
  std::vector<std::string> faltan;
  teoricos.reserve(explotadas.size());
  for (const auto& e : explotadas) {
    const NecesidadIngrediente n = PROBAR(necesidad_de(conexion.conexion, e));
    if (!n.costo_promedio) return puro::falla(costo_nulo());
    const double teorico = n.cantidad * py::numero_a_float(*n.costo_promedio);
    teoricos.push_back(NumeroExacto::Float(teorico));
    const auto razon = razones.find(n.id_ingrediente);
    // An ingredient without a usable ratio is named, not estimated. Its cost is then absent from
    // reales, so that list may be summed only when faltan is empty; otherwise the dish would look
    // cheaper than it was.
    if (razon == razones.end() || !razon->second)
      faltan.push_back(n.nombre);
    else
      reales.push_back(NumeroExacto::Float(teorico * *razon->second));
  }
  const NumeroExacto teorico = PROBAR(py::sumar_lista_de_numeros(teoricos));
  ValorRespuesta costo_teorico = redondeado(teorico);
  // The theoretical margin starts from the unrounded cost and is rounded at the end, unlike the
  // real margin further down.
  ValorRespuesta margen_teorico = redondeado(PROBAR(py::restar_numeros(NumeroExacto::Float(a.ingresos), teorico)));
  if (!faltan.empty()) {
    const ValorRespuesta nulo = ValorRespuesta::nulo();
    return cerrar(std::move(costo_teorico), std::move(margen_teorico), nulo, nulo,
                  rutas::valor_texto(motivo_sin_costo_real(std::move(faltan))));
  }
  NumeroExacto real = PROBAR(py::sumar_lista_de_numeros(reales));
  // The real cost is rounded before the margin is taken, so the margin agrees with the cost shown.
  // An integer sum is left as it is.
  if (const double* x = real.como_float()) real = NumeroExacto::Float(py::redondear_decimales(*x, 2));
  const NumeroExacto margen_real = PROBAR(py::restar_numeros(NumeroExacto::Float(a.ingresos), real));
  return cerrar(std::move(costo_teorico), std::move(margen_teorico), py::numero_a_valor_respuesta(real),
                redondeado(margen_real), ValorRespuesta::nulo());
}

// --- income statement ------------------------------------------------------

Res<NumeroExacto> reintegros_del_periodo(ConexionBd& conexion, std::string_view desde, std::string_view hasta,
                                         const std::optional<CorteDeDatos>& corte) {
  // Refunds count from the later of the period's start and the cut-off. With a cut-off at or past
  // the end, the range is empty and the query gives 0. The comparison is between texts, so both
  // must have the same format.
  const std::string_view inicio = corte && corte->utc > desde ? std::string_view(corte->utc) : desde;
  const ValorSql p[] = {ValorSql::texto(std::string(inicio)), ValorSql::texto(std::string(hasta))};
  return celda_a_numero(PROBAR(py::consultar_escalar(conexion.conexion, kReintegros, p)));
}

// Searches the finished answer by key and gives null when the key is not there. Renaming a key in
// calcular_costo_real without changing it in the income statement would therefore raise no error
// and just empty the field.
ValorRespuesta dato_del_costo_real(const ValorRespuesta& respuesta, std::string_view clave) {
  if (const auto* d = respuesta.si_dict())
    for (const auto& e : *d)
      if (e.clave == clave) return e.valor;
  return ValorRespuesta::nulo();
}

// Python's int() of a sum of guaraníes held exactly: toward zero, within
// 128 bits.
Res<NumeroExacto> truncar_fraccion(const FraccionPy& f) {
  const auto n = puro::a_i128(f.numerador / f.denominador);
  if (!n) return puro::falla(ErrorNegocio::FueraDeRango());
  return NumeroExacto::Int(*n);
}

}  // namespace

// Has to run before the first reading of a cut-off, which fails with an internal error while no
// reader is installed. A reading already under way goes on with the function it copied.
void usar_lector_de_corte(LectorDeCorte leer) {
  std::lock_guard l(lector().m);
  lector().leer = std::move(leer);
}

namespace {
// The innermost cache scope alive on this thread, or null outside any. Other threads do not see
// it, so its map needs no lock.
thread_local UnCortePorPedido* corte_del_pedido = nullptr;
}  // namespace

// Scopes nest: each remembers the one before it and puts it back when destroyed. They must end in
// reverse order and on the thread that created them.
UnCortePorPedido::UnCortePorPedido() : anterior_(corte_del_pedido) { corte_del_pedido = this; }
UnCortePorPedido::~UnCortePorPedido() { corte_del_pedido = anterior_; }

// Gives the cut-off date with its UTC text, or an empty optional when the reader has none. Inside
// a request scope each database path is read once, so the several parts of an answer work with the
// same cut-off.
Res<std::optional<CorteDeDatos>> corte_de_datos(const Ruta& ruta_bd) {
  if (UnCortePorPedido* pedido = corte_del_pedido) {
    if (const auto leido = pedido->leidos_.find(ruta_bd); leido != pedido->leidos_.end()) return leido->second;
    // Clearing the pointer sends the nested call past the cache and on to the reader. Without this
    // it would enter the same branch again and never end.
    corte_del_pedido = nullptr;
    Res<std::optional<CorteDeDatos>> r = corte_de_datos(ruta_bd);
    corte_del_pedido = pedido;
    // The result is stored whatever it is, so a failure is also repeated for the rest of the
    // request without another read.
    pedido->leidos_.emplace(ruta_bd, r);
    return r;
  }
  // The function is copied under the lock and called after releasing it, so a slow read does not
  // hold up other threads.
  LectorDeCorte leer;
  {
    std::lock_guard l(lector().m);
    leer = lector().leer;
  }
  if (!leer) return puro::falla(ErrorNegocio::Interno("el programa no tiene con qué leer la fecha de corte"));
  auto fecha = leer(ruta_bd);
  if (!fecha) return puro::falla(ErrorNegocio::Interno(std::move(fecha).error()));
  if (!*fecha) return std::optional<CorteDeDatos>();
  // The local date becomes a UTC text because it is compared directly with the limits of the
  // period.
  auto utc = puro::tiempo::fecha_local_a_utc_texto(**fecha);
  if (!utc) return puro::falla(convertir_error_cantidad(std::move(utc).error()));
  return std::optional<CorteDeDatos>(CorteDeDatos{**fecha, std::move(utc).valor()});
}

// Day and month are padded to two digits: 5 March 2024 comes out as 05/03/2024. No date gives
// null.
ValorRespuesta fecha_a_texto(const std::optional<Fecha>& fecha) {
  if (!fecha) return ValorRespuesta::nulo();
  char b[32];
  std::snprintf(b, sizeof b, "%02d/%02d/%04d", fecha->dia, fecha->mes, fecha->anio);
  return ValorRespuesta::texto(b);
}

// The range runs to the last day of the month and not to today, so its limits stay the same
// throughout the month. The length comes from the calendar: in February 2024 the last day is 29.
Res<puro::tiempo::RangoUtc> periodo_mes_en_curso() {
  const Fecha hoy = PROBAR(reloj::hoy_local());
  const Fecha primero{hoy.anio, hoy.mes, 1};
  const Fecha ultimo{hoy.anio, hoy.mes, puro::tiempo::dias_del_mes(hoy.anio, hoy.mes)};
  auto r = puro::tiempo::rango_utc_de_fechas(primero, ultimo);
  if (!r) return puro::falla(convertir_error_cantidad(std::move(r).error()));
  return std::move(r).valor();
}

Res<ValorRespuesta> costo_real_del_periodo(const Ruta& ruta_bd, std::optional<Fecha> desde,
                                           std::optional<Fecha> hasta) {
  puro::tiempo::RangoUtc periodo;
  // Both dates are needed to set the period. If just one is given it is not used, and the month in
  // course applies.
  if (desde && hasta) {
    auto r = puro::tiempo::rango_utc_de_fechas(*desde, *hasta);
    if (!r) return puro::falla(convertir_error_cantidad(std::move(r).error()));
    periodo = std::move(r).valor();
  } else {
    periodo = PROBAR(periodo_mes_en_curso());
  }
  return db::costo_real(ruta_bd, periodo);
}

// Runs the ingredient pass, then the dishes if asked, and returns the totals both as numbers for
// the income statement and inside the finished answer. Without con_platos the `platos` key is
// still there, with an empty list. A null ventas makes the dish pass read the sales itself.
Res<CostoRealPeriodo> calcular_costo_real(ConexionBd& conexion, std::string_view desde, std::string_view hasta,
                                          bool incluir_mermas, const std::vector<precalculo::VentaPlato>* ventas,
                                          bool con_platos) {
  const nucleo::Conexion& c = conexion.conexion;
  std::vector<std::pair<std::string, FilaPy>> ingredientes;
  for (FilaPy& f : PROBAR(py::consultar_todas_las_filas(c, kIngredientes, {})))
    ingredientes.emplace_back(py::celda_a_str(f.celda("nombre")), std::move(f));

  const ValorSql periodo[] = {ValorSql::texto(std::string(desde)), ValorSql::texto(std::string(hasta))};
  std::map<int64_t, std::vector<Conteo>> conteos;
  for (const FilaPy& f : PROBAR(py::consultar_todas_las_filas(c, kConteos, periodo)))
    conteos[py::fila_entero(f, "ing")].push_back(
        {py::celda_a_str(f.celda("fecha")), py::fila_entero(f, "cantidad_base")});

  std::optional<Perdidas> perdidas;
  // Left empty when losses are not wanted, which saves two queries and keeps their keys out of the
  // rows.
  if (incluir_mermas) perdidas = PROBAR(perdidas_del_periodo(c, desde, hasta));

  // By name, byte for byte as Python compares texts; equal names in query order.
  std::stable_sort(ingredientes.begin(), ingredientes.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  Ventanas ventanas(conexion, desde, hasta);
  Acumulado suma;
  ValorRespuesta::Lista filas;
  filas.reserve(ingredientes.size());
  for (const auto& [nombre, fila] : ingredientes) {
    const auto it = conteos.find(py::fila_entero(fila, "id"));
    filas.push_back(PROBAR(fila_de_ingrediente(fila, it == conteos.end() ? nullptr : &it->second, ventanas,
                                               perdidas ? &*perdidas : nullptr, desde, hasta, suma)));
  }

  CostoRealPeriodo r;
  r.corte = PROBAR(corte_de_datos(conexion.ruta));
  // Recipe waste counts only for a period that lies wholly before the cut-off.
  const bool con_merma_de_receta = r.corte && hasta <= r.corte->utc;
  ValorRespuesta::Lista platos;
  // This must follow the loop above, because suma.razones is complete only once each ingredient
  // has been through it.
  if (con_platos) platos = PROBAR(costo_real_por_plato(conexion, desde, hasta, suma.razones, con_merma_de_receta, ventas));

  r.con_dos_conteos = suma.con_dos_conteos;
  // Coverage splits the full list of ingredients: with 10 of them and 7 counted twice, the answer
  // says 7 and 3.
  r.sin_dos_conteos = static_cast<int64_t>(ingredientes.size()) - suma.con_dos_conteos;
  std::optional<double> teorico;
  // With nobody counted twice the sums are 0.0, which would read as a cost of zero. Both totals
  // stay null instead.
  if (r.con_dos_conteos > 0) {
    r.cmv_real = NumeroExacto::Float(py::redondear_decimales(suma.real, 2));
    teorico = py::redondear_decimales(suma.teorico, 2);
  }
  ValorRespuesta::Dict d;
  d.push_back({"desde", rutas::valor_texto(desde)});
  d.push_back({"hasta", rutas::valor_texto(hasta)});
  d.push_back({"ingredientes", ValorRespuesta::lista(std::move(filas))});
  d.push_back({"cmv_real", r.cmv_real ? py::numero_a_valor_respuesta(*r.cmv_real) : ValorRespuesta::nulo()});
  d.push_back({"cmv_teorico_comparable", opcional(teorico)});
  d.push_back({"cobertura", ValorRespuesta::dict({{"con_dos_conteos", rutas::valor_entero(r.con_dos_conteos)},
                                                  {"sin_dos_conteos", rutas::valor_entero(r.sin_dos_conteos)}})});
  d.push_back({"platos", ValorRespuesta::lista(std::move(platos))});
  d.push_back({"no_mide", rutas::valor_texto(kNoMide)});
  d.push_back({"fecha_corte", fecha_a_texto(r.corte ? std::optional<Fecha>(r.corte->fecha) : std::nullopt)});
  r.respuesta = ValorRespuesta::dict(std::move(d));
  return r;
}

// razones must come from the ingredient pass over the same period, since it scales the recipe
// costs. The first dish that fails with an error ends the list; a refused recipe does not.
Res<ValorRespuesta::Lista> costo_real_por_plato(ConexionBd& conexion, std::string_view desde, std::string_view hasta,
                                                const RazonesDeUso& razones, bool con_merma_de_receta,
                                                const std::vector<precalculo::VentaPlato>* ventas) {
  const std::vector<VentaPlatoAcumulada> platos = PROBAR(ventas_acumuladas(conexion, desde, hasta, ventas));
  ValorRespuesta::Lista r;
  r.reserve(platos.size());
  for (const VentaPlatoAcumulada& a : platos)
    r.push_back(PROBAR(fila_de_plato(conexion, a, razones, con_merma_de_receta)));
  return r;
}

Res<ValorRespuesta> estado_de_resultados(const Ruta& ruta_bd, int64_t dias, std::optional<Fecha> desde,
                                         std::optional<Fecha> hasta) {
  auto periodo = puro::tiempo::resolver_periodo(desde, hasta, dias, reloj::reloj_caja());
  if (!periodo) return puro::falla(convertir_error_cantidad(std::move(periodo).error()));
  return db::estado_de_resultados(ruta_bd, *periodo, dias);
}

// Builds the income statement for a period already resolved. dias does not affect the figures
// here: it is returned as `periodo_dias`.
Res<ValorRespuesta> calcular_estado_de_resultados(const puro::tiempo::RangoUtc& periodo, int64_t dias,
                                                  ConexionBd& conexion) {
  const precalculo::TotalesVentas t = PROBAR(precalculo::totales_de_ventas(conexion, periodo.desde, periodo.hasta));
  const NumeroExacto brutos = PROBAR(precalculo::fraccion_a_numero(t.total, t.cobros > 0, true));
  const NumeroExacto comisiones = PROBAR(precalculo::fraccion_a_numero(t.comision, t.cobros > 0, false));
  // The flag decides the kind of number: tips of 7/2 are 3.5 as a float and 3 as a whole amount.
  const NumeroExacto propinas =
      t.propina_real
          ? NumeroExacto::Float(PROBAR(py::dividir_enteros_grandes(t.propina.numerador, t.propina.denominador)))
          : PROBAR(truncar_fraccion(t.propina));
  const NumeroExacto cmv = PROBAR(precalculo::fraccion_a_numero(t.cmv, t.lineas > 0, false));

  // Built once, on the first call, since the text never changes. The LEFT JOIN keeps expenses
  // whose category is null or no longer exists, and those are the ones summed as sin_categoria.
  static const std::string kGastos =
      "SELECT COALESCE(SUM(CASE WHEN cg.tipo = 'fijo' THEN x.monto END), 0) AS fijos, COALESCE(SUM(CASE WHEN "
      "cg.tipo = 'variable' THEN x.monto END), 0) AS variables, COALESCE(SUM(CASE WHEN cg.id IS NULL THEN x.monto "
      "END), 0) AS sin_categoria FROM (" +
      std::string(kGastosDeAmbasPuertas) +
      ") x LEFT JOIN categorias_gastos cg ON cg.id = x.id_categoria WHERE x.fecha >= ? AND x.fecha < ?";
  const ValorSql bordes[] = {ValorSql::texto(periodo.desde), ValorSql::texto(periodo.hasta)};
  const std::optional<FilaPy> gastos = PROBAR(py::consultar_una_fila(conexion.conexion, kGastos, bordes));
  const auto gasto = [&](std::string_view k) { return celda_a_numero(gastos ? gastos->celda(k) : ValorSql::nulo()); };
  const NumeroExacto fijos = gasto("fijos"), variables = gasto("variables"), sin_categoria = gasto("sin_categoria");

  // Losses and dishes are left out because the statement uses only the totals, the coverage and
  // the cut-off.
  const CostoRealPeriodo real =
      PROBAR(calcular_costo_real(conexion, periodo.desde, periodo.hasta, false, nullptr, /*con_platos=*/false));
  // Comes after the cost calculation because it needs the cut-off that one read.
  const NumeroExacto reintegros = PROBAR(reintegros_del_periodo(conexion, periodo.desde, periodo.hasta, real.corte));

  // Refunds and commissions come off the gross income: 1000000 - 50000 - 30000 = 920000. With a
  // cost of 400000 the gross margin is 520000, or 56.52 percent, and expenses of 300000 leave a
  // profit of 220000, or 23.91 percent.
  NumeroExacto netos = PROBAR(py::restar_numeros(PROBAR(py::restar_numeros(brutos, reintegros)), comisiones));
  // Rounded once here: the answer and every percentage use this value.
  if (const double* x = netos.como_float()) netos = NumeroExacto::Float(py::redondear_decimales(*x, 2));
  const NumeroExacto margen = PROBAR(py::restar_numeros(netos, cmv));
  const NumeroExacto opex = PROBAR(py::sumar_numeros(PROBAR(py::sumar_numeros(fijos, variables)), sin_categoria));
  const NumeroExacto utilidad = PROBAR(py::restar_numeros(margen, opex));
  ValorRespuesta margen_real = ValorRespuesta::nulo(), margen_real_pct = ValorRespuesta::nulo();
  // The real cost covers just the counted ingredients, so subtracting a partial one would inflate
  // the margin. Full coverage is required, and the second test handles a list without ingredients,
  // where nobody lacks counts but there is no cost either.
  if (real.sin_dos_conteos == 0 && real.cmv_real) {
    const NumeroExacto m = PROBAR(py::restar_numeros(netos, *real.cmv_real));
    margen_real = redondeado(m);
    margen_real_pct = PROBAR(porcentaje_de(m, netos));
  }

  ValorRespuesta::Dict d;
  d.push_back({"periodo_dias", rutas::valor_entero(dias)});
  d.push_back({"desde", rutas::valor_texto(periodo.desde)});
  d.push_back({"hasta", rutas::valor_texto(periodo.hasta)});
  d.push_back({"ingresos_brutos", redondeado(brutos)});
  d.push_back({"reintegros", py::numero_a_valor_respuesta(reintegros)});
  d.push_back({"fecha_corte", fecha_a_texto(real.corte ? std::optional<Fecha>(real.corte->fecha) : std::nullopt)});
  d.push_back({"comisiones_pasarelas", redondeado(comisiones)});
  d.push_back({"ingresos_netos", redondeado(netos)});
  // Tips are shown for information and enter neither the net income nor the percentages.
  d.push_back({"propinas_no_son_ingreso", redondeado(propinas)});
  d.push_back({"cmv", redondeado(cmv)});
  d.push_back({"margen_bruto", redondeado(margen)});
  d.push_back({"margen_bruto_pct", PROBAR(porcentaje_de(margen, netos))});
  // A constant, because `cmv` comes from the sales totals and not from counts. The figure based on
  // counts is the next one, `cmv_real`.
  d.push_back({"cmv_es_teorico", ValorRespuesta::booleano(true)});
  d.push_back({"cmv_real", dato_del_costo_real(real.respuesta, "cmv_real")});
  d.push_back({"cmv_teorico_comparable", dato_del_costo_real(real.respuesta, "cmv_teorico_comparable")});
  d.push_back({"margen_bruto_real", std::move(margen_real)});
  d.push_back({"margen_bruto_real_pct", std::move(margen_real_pct)});
  d.push_back({"cmv_real_cobertura", dato_del_costo_real(real.respuesta, "cobertura")});
  d.push_back({"cmv_real_no_mide", dato_del_costo_real(real.respuesta, "no_mide")});
  d.push_back({"opex_fijos", redondeado(fijos)});
  d.push_back({"opex_variables", redondeado(variables)});
  d.push_back({"opex_sin_categoria", redondeado(sin_categoria)});
  d.push_back({"opex_total", redondeado(opex)});
  d.push_back({"utilidad_neta", redondeado(utilidad)});
  d.push_back({"utilidad_neta_pct", PROBAR(porcentaje_de(utilidad, netos))});
  return ValorRespuesta::dict(std::move(d));
}

// The share of a in b, times 100 and rounded to two decimals: a quotient of 0.25 gives 25.0.
Res<ValorRespuesta> porcentaje_de(const NumeroExacto& a, const NumeroExacto& b) {
  // A number is held either as an integer or as a float, so the float may be read once the integer
  // pointer is null. A base of zero answers a whole 0 and skips the division, as in a period
  // without net income.
  const bool cero = b.como_int() ? *b.como_int() == 0 : *b.como_float() == 0.0;
  if (cero) return ValorRespuesta::entero(int64_t{0});
  const NumeroExacto q = PROBAR(py::operar_numeros(a, b, 3));
  return redondeado(py::numero_a_float(q) * 100.0);
}

}  // namespace caja::contabilidad::costos
