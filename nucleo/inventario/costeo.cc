/*
 * Works out what one selling unit of a dish or prepared item costs, by walking its recipe lines
 * down to the ingredients. Each line's quantity stays an exact fraction until it is divided once
 * into the float that multiplies the unit cost. A line that uses another prepared item hands over
 * to preparados::costear_preparado with the same path and the same map of known costs, so those
 * two must travel through the whole walk. Amounts are rounded only at the end, for a product.
 */
#include "nucleo/inventario/costeo.h"

#include "nucleo/binario.h"
#include "nucleo/cantidades_plata.h"
#include "nucleo/filas.h"
#include "nucleo/inventario/recetas.h"
#include "nucleo/preparados.h"
#include "nucleo/py/filas.h"
#include "nucleo/registros.h"
#include "puro/cantidades.h"
#include "puro/numeros.h"

namespace nucleo::inventario {
namespace {

using puro::falla;

template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

// Turns a failed unit lookup into an ErrorNegocio, so callers can pass it on with PROBAR.
Res<const puro::cantidades::UnidadMedida*> unidad(std::string_view nombre) {
  auto u = puro::cantidades::buscar_unidad(nombre);
  if (!u) return falla(cantidades_plata::error_cantidad_a_negocio(std::move(u).error()));
  return *u;
}

// NULL is a valid answer here, since a recipe line leaves one of its two ids empty; any other
// non-integer is refused.
Res<std::optional<int64_t>> opcional_entero(const ValorSql& c) {
  if (c.tipo() == ValorSql::Tipo::Null) return std::optional<int64_t>();
  if (const int64_t* n = c.si_entero()) return std::optional<int64_t>(*n);
  return falla(ErrorNegocio::Interno("línea de receta rara: " + py::valor_sql_a_texto(c)));
}

Res<int64_t> entero(const ValorSql& c) {
  if (const int64_t* n = c.si_entero()) return *n;
  return falla(ErrorNegocio::Interno("línea de receta rara: " + py::valor_sql_a_texto(c)));
}

}  // namespace

// `sql` must take one parameter, the owner's id, and select five columns in this order:
// ingredient, prepared item, cantidad_base, por_base, waste. They are read by position, so
// reordering them would swap values without an error. No rows gives an empty vector, not a
// failure.
Res<std::vector<LineaRecetaLeidaBd>> leer_lineas_receta(Conexion& conexion, std::string_view sql, int64_t id) {
  auto filas = PROBAR(leer_cacheada(conexion, sql, {ValorSql::entero(id)}));
  std::vector<LineaRecetaLeidaBd> r;
  r.reserve(filas.size());
  for (const auto& f : filas) {
    if (f.entradas.size() != 5) return falla(ErrorNegocio::Interno("línea de receta rara"));
    r.push_back({PROBAR(opcional_entero(f.entradas[0].second)), PROBAR(opcional_entero(f.entradas[1].second)),
                 PROBAR(entero(f.entradas[2].second)), PROBAR(entero(f.entradas[3].second)),
                 PROBAR(entero(f.entradas[4].second))});
  }
  return r;
}

// The ORDER BY keeps the cost detail, and the order in which the float subtotals are added, the
// same from call to call.
Res<std::vector<LineaRecetaLeidaBd>> leer_lineas_de_producto(Conexion& conexion, int64_t id_producto) {
  return leer_lineas_receta(conexion,
                            "SELECT id_ingrediente, id_subreceta, cantidad_base, por_base, merma_puntos_basicos "
                            "FROM recetas WHERE id_producto = ? ORDER BY id",
                            id_producto);
}

// Pizza, sold by unit (factor 1000), takes 150000 of cheese per 1000: 150000 base units, over the
// kg's 1000000 is 0.15 kg, and at 25,000 per kg the subtotal is 3,750. The waste read with each
// line does not enter the cost. An empty recipe costs 0 and is not refused here.
Res<CostoReceta> costear_lineas_receta(Conexion& conexion, const std::vector<LineaRecetaLeidaBd>& lineas,
                                       std::string_view unidad_dueno, const std::vector<int64_t>& camino,
                                       CostosDelRecorrido& costeados) {
  const int64_t f = PROBAR(unidad(unidad_dueno))->factor;
  CostoReceta r;
  r.detalle.reserve(lineas.size());
  for (const auto& l : lineas) {
    const auto exacta =
        PROBAR(cantidad_linea_receta(puro::fraccion::desde_entero(f), l.cantidad_base, l.por_base, 0));
    DetalleCostoLinea d;
    // The ingredient id wins if a line carries both ids.
    if (l.id_ingrediente) {
      const auto filas = PROBAR(leer_cacheada(conexion,
                                              "SELECT nombre, unidad_medida, costo_unitario(costo_valor, "
                                              "costo_por_base, unidad_medida) AS costo_promedio FROM ingredientes "
                                              "WHERE id = ?",
                                              {ValorSql::entero(*l.id_ingrediente)}, 1));
      if (filas.empty()) return falla(ErrorNegocio::Interno("TypeError: 'NoneType' object is not subscriptable"));
      const FilaPy* fila = &filas.front();
      // costo_unitario is not an SQLite built-in, so the connection must have it registered. Any
      // result that is not a real, NULL included, stops the costing instead of counting as 0.
      const double* costo = fila->celda("costo_promedio").si_real();
      if (!costo)
        return falla(ErrorNegocio::Interno("TypeError: unsupported operand type(s) for *: 'float' and 'NoneType'"));
      d.nombre = py::fila_texto(*fila, "nombre").value_or("");
      d.unidad = py::fila_texto(*fila, "unidad_medida").value_or("");
      d.costo_unitario = *costo;
      d.tipo = "ingrediente";
    } else {
      const int64_t id_sub = l.id_subreceta.value_or(0);
      auto visto = costeados.find(id_sub);
      // A prepared item used by several lines is costed once per walk. The recursive call may add
      // entries to this same map, so `visto` is taken again from emplace, which keeps an entry
      // already there.
      if (visto == costeados.end()) {
        auto sub = PROBAR(preparados::costear_preparado(conexion, id_sub, camino, costeados));
        visto = costeados.emplace(id_sub, CostoConocido{std::move(sub.nombre), std::move(sub.unidad), sub.costo.costo})
                    .first;
      }
      d.nombre = visto->second.nombre;
      d.unidad = visto->second.unidad;
      d.costo_unitario = visto->second.costo;
      d.tipo = "preparado";
    }
    const int64_t g = PROBAR(unidad(d.unidad))->factor;
    // The ingredient's factor goes into the denominator, so the quantity is rounded to a float
    // once, not twice.
    auto cantidad = puro::numeros::dividir_enteros_a_float(exacta.numerador, exacta.denominador * g);
    if (!cantidad) return falla(ErrorNegocio::FueraDeRango());
    d.cantidad = *cantidad;
    d.subtotal = d.cantidad * d.costo_unitario;
    r.costo += d.subtotal;
    r.detalle.push_back(std::move(d));
  }
  return r;
}

// The result stays unrounded, unlike a product's.
Res<CostoReceta> costo_receta_preparado(Conexion& conexion, int64_t id_preparado, std::string_view unidad,
                                        const std::vector<int64_t>& camino, CostosDelRecorrido& costeados) {
  auto lineas = PROBAR(leer_lineas_receta(conexion,
                                          "SELECT id_ingrediente, id_subreceta, cantidad_base, por_base, "
                                          "merma_puntos_basicos FROM recetas WHERE id_preparado = ?",
                                          id_preparado));
  return costear_lineas_receta(conexion, lineas, unidad, camino, costeados);
}

Res<CostoReceta> costo_receta_producto(Conexion& conexion, int64_t id_producto) {
  const auto [nombre, vendido_por] = PROBAR(producto_y_vendido_por(conexion, id_producto));
  (void)nombre;
  const auto lineas = PROBAR(leer_lineas_de_producto(conexion, id_producto));
  // A new map for each call, so a cost changed between two calls is never taken from an earlier
  // walk.
  CostosDelRecorrido costeados;
  CostoReceta r = PROBAR(costear_lineas_receta(conexion, lineas, vendido_por, {}, costeados));
  // The total is rounded from the unrounded sum, so it can differ from the sum of the rounded
  // subtotals: two lines of 0.004 show 0.00 each and a total of 0.01. The quantities keep their
  // full precision.
  r.costo = redondear_float(r.costo, 2);
  for (auto& d : r.detalle) {
    d.costo_unitario = redondear_float(d.costo_unitario, 4);
    d.subtotal = redondear_float(d.subtotal, 2);
  }
  return r;
}

// For callers without a session; code already inside a transaction needs the other overload to see
// its own uncommitted writes.
Res<CostoReceta> costo_receta_producto(const std::filesystem::path& ruta, int64_t id_producto) {
  return en_sesion(ruta, [&](ConexionBd& s) { return costo_receta_producto(s.conexion, id_producto); });
}

}  // namespace nucleo::inventario
