/*
 * Records the ingredients that product lines take from stock, and gives them back when a line is
 * returned. A consumption checks and explodes every line first, then writes negative movements of
 * type venta. A return starts from those recorded movements and writes only what is still pending,
 * so the movements table is the state both directions share. Orders whose consumption was recorded
 * for the order as a whole take a separate path, which recomputes the line's needs from its
 * recipe.
 */
#include "nucleo/inventario/consumo.h"

#include <algorithm>
#include <string>

#include "nucleo/cantidades_plata.h"
#include "nucleo/filas.h"
#include "nucleo/inventario/explosion.h"
#include "nucleo/inventario/movimientos.h"
#include "nucleo/productos.h"
#include "puro/cantidades.h"

namespace nucleo::inventario {
namespace {

using puro::Entero;
using puro::falla;
using puro::fraccion::FraccionPy;

template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

using Necesidades = std::vector<std::pair<int64_t, Entero>>;

// The return queries below spell this same value out in their SQL; if the two differ, returns stop
// finding what was consumed.
constexpr std::string_view kDetallePedido = "detalle_pedido";

Res<puro::Nada> cantidad_positiva(int64_t cantidad_base) {
  if (cantidad_base > 0) return puro::Nada{};
  return falla(ErrorNegocio::Interno("TypeError: cantidad_base de la línea es un int > 0 (recibido " +
                                     std::to_string(cantidad_base) + ")"));
}

// Each exact need times `veces`, rounded on its own (halves up).
Necesidades redondear(const std::vector<NecesidadIngrediente>& exactas, const Entero& veces = 1) {
  Necesidades r;
  r.reserve(exactas.size());
  // Multiplying comes before rounding: a need of 1/3 with `veces` 3 gives 1, while rounding first
  // would give 0.
  for (const auto& n : exactas)
    r.emplace_back(n.id_ingrediente,
                   puro::cantidades::redondear_fraccion(puro::fraccion::por_entero(n.cantidad, veces)));
  return r;
}

// One movement at the ingredient's cost pair, read together with its stock.
Res<puro::Nada> mover(ConexionBd& sesion, int64_t id_ingrediente, const Entero& cantidad, std::string_view tipo,
                      int64_t id_referencia, std::string_view tipo_referencia, std::string_view nota) {
  // The sign of `cantidad` is the direction: consumption passes negative amounts, returns positive
  // ones.
  const ParYStock leido = PROBAR(leer_par_y_stock(sesion, id_ingrediente));
  PROBAR(registrar_movimiento_leido(sesion, leido, id_ingrediente, cantidad, tipo, id_referencia, tipo_referencia,
                                    nota));
  return puro::Nada{};
}

// A return of `pendiente` (nothing unless positive).
Res<puro::Nada> devolver(ConexionBd& sesion, int64_t id_ingrediente, const Entero& pendiente, const LineaPedido& linea,
                         std::string_view nota) {
  // Zero or less means everything due was already given back, so repeating a return records
  // nothing.
  if (pendiente.sign() <= 0) return puro::Nada{};
  if (!puro::a_i64(pendiente)) return falla(ErrorNegocio::FueraDeRango());
  return mover(sesion, id_ingrediente, pendiente, "devolucion", linea.id, kDetallePedido, nota);
}

Res<int64_t> entero_de(const FilaPy& fila, std::string_view columna) {
  if (const int64_t* n = fila.celda(columna).si_entero()) return *n;
  return falla(ErrorNegocio::Interno("TypeError: " + std::string(columna) + " no es un entero"));
}

// A product met by a consumption: its lines, read once for the recipe
// check and the explosion, and what one base unit of it needs.
struct ProductoVisto {
  int64_t id;
  std::vector<LineaRecetaLeidaBd> lineas;
  // Unset until a line first needs it; an empty vector is different, an explosion already done
  // that found no needs.
  std::optional<std::vector<NecesidadIngrediente>> por_unidad;
};

}  // namespace

// Puts the quantity into the explosion itself and rounds only the final needs. It writes nothing.
Res<Necesidades> insumos_de_linea(Conexion& conexion, int64_t id_producto, int64_t cantidad_base) {
  PROBAR(cantidad_positiva(cantidad_base));
  std::vector<NecesidadIngrediente> exactas;
  PROBAR(explotar_receta(conexion, id_producto, std::nullopt, puro::fraccion::desde_entero(cantidad_base), exactas, {},
                         false));
  return redondear(exactas);
}

Res<puro::Nada> descontar_insumos(ConexionBd& sesion, std::span<const LineaAConsumir> lineas, std::string_view nota,
                                  bool pedidas) {
  Conexion& c = sesion.conexion;
  // An order often repeats a product: its recipe is read and exploded once
  // per call, and since an explosion is linear in the quantity, each line's
  // exact needs are those of one base unit times its quantity, rounded per
  // line as exploding it alone would give.
  std::vector<ProductoVisto> vistos;
  // Positions in `vistos`, not pointers, because growing that vector can move its elements. Lines
  // of products 5, 8, 5 leave two entries in `vistos` and 0, 1, 0 here.
  std::vector<std::size_t> de_linea;
  de_linea.reserve(lineas.size());
  for (const auto& l : lineas) {
    auto v = std::find_if(vistos.begin(), vistos.end(), [&](const ProductoVisto& p) { return p.id == l.id_producto; });
    if (v == vistos.end()) {
      vistos.push_back({l.id_producto, PROBAR(leer_lineas_de_producto(c, l.id_producto)), std::nullopt});
      // The insertion may have invalidated `v`, so it is taken again.
      v = vistos.end() - 1;
    }
    PROBAR(productos::exigir_receta(c, l.id_producto, static_cast<int64_t>(v->lineas.size())));
    de_linea.push_back(static_cast<std::size_t>(v - vistos.begin()));
  }
  std::vector<Necesidades> necesidades;
  necesidades.reserve(lineas.size());
  // Runs once every recipe has passed its check, so a missing recipe on a late line is reported
  // before a bad quantity on an early one. `vistos` no longer grows here, which keeps the
  // reference `p` valid.
  for (std::size_t i = 0; i < lineas.size(); ++i) {
    PROBAR(cantidad_positiva(lineas[i].cantidad_base));
    ProductoVisto& p = vistos[de_linea[i]];
    if (!p.por_unidad) {
      std::vector<NecesidadIngrediente> exactas;
      PROBAR(explotar_lineas(c, p.lineas, puro::fraccion::desde_entero(1), exactas, {}, false));
      p.por_unidad = std::move(exactas);
    }
    // With 1/4 per unit, lines of 2 and 6 units need 0.5 and 1.5, recorded as 1 and 2; rounding
    // their sum would give 2, not 3.
    necesidades.push_back(redondear(*p.por_unidad, lineas[i].cantidad_base));
  }
  // The returns in this code look up line consumption under detalle_pedido only, so movements
  // recorded under detalle_ventas are invisible to them.
  const std::string_view referencia = pedidas ? kDetallePedido : "detalle_ventas";
  // Writing starts only after all needs are known, so a bad line stops the call before its first
  // movement. A need that rounded to zero leaves no movement.
  for (std::size_t i = 0; i < lineas.size(); ++i)
    for (const auto& [id_ingrediente, necesidad] : necesidades[i])
      if (necesidad.sign() != 0)
        PROBAR(mover(sesion, id_ingrediente, -necesidad, "venta", lineas[i].id_referencia, referencia, nota));
  return puro::Nada{};
}

// `acumulado` is the total returned of the line so far, this return included, not the increment;
// without it the whole line is returned.
Res<puro::Nada> devolver_insumos_de_linea(ConexionBd& sesion, const LineaPedido& linea, std::string_view nota,
                                          std::optional<int64_t> acumulado) {
  Conexion& c = sesion.conexion;
  const int64_t q = linea.cantidad_base;
  const int64_t a = acumulado.value_or(q);
  const auto por_pedido = PROBAR(leer_cacheada(c,
                                               "SELECT 1 FROM movimientos_inventario WHERE tipo = 'venta' AND "
                                               "tipo_referencia = 'pedidos' AND id_referencia = ? LIMIT 1",
                                               {ValorSql::entero(linea.id_pedido)}, 1));
  // Movements recorded against the whole order don't tell which line took what, so a partial share
  // can't be worked out from them.
  if (!por_pedido.empty()) {
    if (a == q) return devolver_insumos_por_pedido(sesion, linea, nota);
    return falla(ErrorNegocio::Valor(
        "Esta línea es anterior al consumo por línea: su insumo sólo se puede devolver con la línea entera"));
  }
  // Sales are stored negative, hence the minus sign that makes `consumido_base` positive. The
  // recipe isn't consulted, so editing it after the sale doesn't alter what comes back.
  const auto filas = PROBAR(leer_cacheada(
      c,
      "SELECT id_ingrediente, -SUM(CASE WHEN tipo = 'venta' THEN cantidad_base ELSE 0 END) AS consumido_base, "
      "SUM(CASE WHEN tipo = 'devolucion' THEN cantidad_base ELSE 0 END) AS devuelto_base FROM movimientos_inventario "
      "WHERE tipo IN ('venta', 'devolucion') AND tipo_referencia = 'detalle_pedido' AND id_referencia = ? GROUP BY "
      "id_ingrediente ORDER BY id_ingrediente",
      {ValorSql::entero(linea.id)}));
  struct Tomado {
    int64_t id_ingrediente, consumido, devuelto;
  };
  // Every row is converted before the first movement is written, so an unreadable cell stops the
  // return with nothing recorded.
  std::vector<Tomado> tomados;
  tomados.reserve(filas.size());
  for (const auto& f : filas)
    tomados.push_back({PROBAR(entero_de(f, "id_ingrediente")), PROBAR(entero_de(f, "consumido_base")),
                       PROBAR(entero_de(f, "devuelto_base"))});
  for (const auto& t : tomados) {
    auto parte = puro::cantidades::asignar(t.consumido, a, q);
    if (!parte) return falla(cantidades_plata::error_cantidad_a_negocio(std::move(parte).error()));
    // With 100 consumed by 4 units and 25 already returned, an `acumulado` of 3 makes the share 75
    // and returns 50.
    PROBAR(devolver(sesion, t.id_ingrediente, *parte - t.devuelto, linea, nota));
  }
  return puro::Nada{};
}

// Each need is capped at what the order still has out of that ingredient, counting returns by all
// its lines. Needing 30 when the order took 50 and got back 35 returns 15.
Res<puro::Nada> devolver_insumos_por_pedido(ConexionBd& sesion, const LineaPedido& linea, std::string_view nota) {
  const Necesidades necesidades = PROBAR(insumos_de_linea(sesion.conexion, linea.id_producto, linea.cantidad_base));
  for (const auto& [id_ingrediente, necesidad] : necesidades) {
    // SUM over no rows is NULL, which `entero_de` would reject; COALESCE turns it into 0.
    const auto filas = PROBAR(leer_cacheada(
        sesion.conexion,
        "SELECT COALESCE((SELECT -SUM(cantidad_base) FROM movimientos_inventario WHERE id_ingrediente = ? AND tipo = "
        "'venta' AND tipo_referencia = 'pedidos' AND id_referencia = ?), 0) AS consumido_base, COALESCE((SELECT "
        "SUM(m.cantidad_base) FROM movimientos_inventario m JOIN detalle_pedido dp ON dp.id = m.id_referencia WHERE "
        "m.id_ingrediente = ? AND m.tipo = 'devolucion' AND m.tipo_referencia = 'detalle_pedido' AND dp.id_pedido = "
        "?), 0) AS devuelto_base",
        {ValorSql::entero(id_ingrediente), ValorSql::entero(linea.id_pedido), ValorSql::entero(id_ingrediente),
         ValorSql::entero(linea.id_pedido)},
        1));
    if (filas.empty()) return falla(ErrorNegocio::Interno("TypeError: 'NoneType' object is not subscriptable"));
    const Entero queda =
        Entero(PROBAR(entero_de(filas.front(), "consumido_base"))) - PROBAR(entero_de(filas.front(), "devuelto_base"));
    PROBAR(devolver(sesion, id_ingrediente, std::min(necesidad, queda), linea, nota));
  }
  return puro::Nada{};
}

}  // namespace nucleo::inventario
