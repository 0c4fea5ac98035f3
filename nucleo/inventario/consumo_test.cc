#include "nucleo/inventario/consumo.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "nucleo/api.h"
#include "nucleo/rutas/apoyo_pruebas.h"

namespace nucleo::inventario {
namespace {

using rutas::apoyo::BaseDePrueba;

// Cheese per kg at (5, 2): 25,000 per kg. Pizza: 150 g of cheese per unit.
// Salado: 1 g of salt per 3 units. Pizca: 5 mg of salt per 2 units and 1 mg
// of pepper per 3 units (halves and needs below half a base unit). Fugazza:
// cheese and 200 g of dough per unit, the dough (per kg) 600 g of flour and
// 100 g of cheese. Ciclo uses A, A uses B, B uses A; Hueco uses an empty
// prepared item.
const char kFixture[] =
    "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, costo_valor, costo_por_base) VALUES "
    "(1, 'Queso', 'queso', 'kg', 5, 2), (2, 'Sal', 'sal', 'g', 1, 3), (3, 'Pimienta', 'pimienta', 'g', 0, 1), "
    "(4, 'Harina', 'harina', 'kg', 7, 1);"
    "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (10, 'Pizza', 1), (11, 'Salado', 1), "
    "(12, 'Sin receta', 1), (13, 'Pizca', 1), (14, 'Fugazza', 1), (15, 'Ciclo', 1), (16, 'Hueco', 1);"
    "INSERT INTO preparados (id, nombre, nombre_normalizado, unidad_medida) VALUES (1, 'Masa', 'masa', 'kg'), "
    "(2, 'A', 'a', 'kg'), (3, 'B', 'b', 'kg'), (4, 'Vacio', 'vacio', 'kg');"
    "INSERT INTO recetas (id_producto, id_preparado, id_ingrediente, id_subreceta, cantidad_base, por_base, "
    "merma_puntos_basicos) VALUES "
    "(10, NULL, 1, NULL, 150000, 1000, 2500), (11, NULL, 2, NULL, 1000, 3000, 0), "
    "(13, NULL, 2, NULL, 5, 2000, 0), (13, NULL, 3, NULL, 1, 3000, 0), "
    "(14, NULL, 1, NULL, 50000, 1000, 0), (14, NULL, NULL, 1, 200000, 1000, 0), "
    "(NULL, 1, 4, NULL, 600000, 1000000, 0), (NULL, 1, 1, NULL, 100000, 1000000, 0), "
    "(15, NULL, NULL, 2, 1, 1000, 0), (NULL, 2, NULL, 3, 1, 1, 0), (NULL, 3, NULL, 2, 1, 1, 0), "
    "(16, NULL, NULL, 4, 1, 1000, 0)";

std::vector<std::string>* g_trazas = nullptr;

// Every statement the session runs, trigger programs left out.
void seguir(ConexionBd& s, std::vector<std::string>& trazas) {
  g_trazas = &trazas;
  sqlite3_trace_v2(
      s.conexion.db(), SQLITE_TRACE_STMT,
      [](unsigned, void*, void*, void* x) {
        const std::string sql = static_cast<const char*>(x);
        if (sql.rfind("--", 0) != 0) g_trazas->push_back(sql);
        return 0;
      },
      nullptr);
}

class Consumo : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(base.ejecutar(kFixture), ""); }

  // One operation on a session of its own, closed as a caller would: commit
  // after success, roll back after a failure. "" or the error's text.
  template <class F>
  std::string en_sesion(F&& f, std::vector<std::string>* trazas = nullptr) {
    auto s = abrir_conexion(base.ruta());
    if (trazas) seguir(*s, *trazas);
    auto r = f(*s);
    auto c = cerrar_conexion(std::move(s).valor(), r.ok());
    if (!r) return r.error().mensaje;
    return c ? "" : c.error().mensaje;
  }
  std::string descontar(std::vector<LineaAConsumir> lineas, bool pedidas = true,
                        std::vector<std::string>* trazas = nullptr) {
    return en_sesion([&](ConexionBd& s) { return api::consumir_insumos_venta(s, lineas, "Pedido #7", pedidas); },
                     trazas);
  }
  std::string devolver(LineaPedido linea, std::optional<int64_t> acumulado) {
    return en_sesion([&](ConexionBd& s) { return api::devolver_insumos(s, linea, "Devolucion", acumulado); });
  }
  // id_ingrediente|tipo|cantidad_base|cost pair|reference|note, in order.
  std::string movimientos(const std::string& donde = "1") {
    return base.celda(
        "SELECT coalesce(group_concat(id_ingrediente || '|' || tipo || '|' || cantidad_base || '|' || "
        "quote(costo_valor) || '/' || quote(costo_por_base) || '|' || quote(id_referencia) || '|' || "
        "quote(tipo_referencia) || '|' || quote(nota), ' ; '), '') FROM (SELECT * FROM movimientos_inventario WHERE " +
        donde + " ORDER BY id)");
  }
  std::string stock(int64_t id) {
    return base.celda("SELECT stock_base FROM ingredientes WHERE id = " + std::to_string(id));
  }
  BaseDePrueba base;
};

TEST_F(Consumo, UnMovimientoPorLineaEIngredienteSinMerma) {
  // Waste (25 % on the pizza's cheese) is not taken from stock.
  EXPECT_EQ(descontar({{10, 3000, 41}, {11, 1000, 42}, {10, 1000, 43}, {11, 2000, 44}, {13, 1000, 45}}), "");
  EXPECT_EQ(movimientos(),
            "1|venta|-450000|5/2|41|'detalle_pedido'|'Pedido #7' ; 2|venta|-333|1/3|42|'detalle_pedido'|'Pedido #7' ; "
            "1|venta|-150000|5/2|43|'detalle_pedido'|'Pedido #7' ; 2|venta|-667|1/3|44|'detalle_pedido'|'Pedido #7' ; "
            "2|venta|-3|1/3|45|'detalle_pedido'|'Pedido #7'");  // 2.5 rounds up; 1/3 of pepper writes nothing
  EXPECT_EQ(stock(1), "-600000");  // below zero is recorded
  EXPECT_EQ(stock(2), "-1003");
  EXPECT_EQ(stock(3), "0");

  // Sold lines reference the sale line; the cost pair is the one of the
  // moment.
  ASSERT_EQ(base.ejecutar("UPDATE ingredientes SET costo_valor = 9, costo_por_base = 4 WHERE id = 1"), "");
  EXPECT_EQ(descontar({{10, 1000, 90}}, false), "");
  EXPECT_EQ(movimientos("id_referencia = 90"), "1|venta|-150000|9/4|90|'detalle_ventas'|'Pedido #7'");
}

TEST_F(Consumo, SubpreparadosSeExplotanHastaLosIngredientes) {
  // Two units of Fugazza: 100 g of cheese itself, 400 g of dough = 240 g of
  // flour and 40 g more cheese, merged into one movement.
  EXPECT_EQ(descontar({{14, 2000, 50}}), "");
  EXPECT_EQ(movimientos(), "1|venta|-140000|5/2|50|'detalle_pedido'|'Pedido #7' ; "
                           "4|venta|-240000|7/1|50|'detalle_pedido'|'Pedido #7'");
}

TEST_F(Consumo, LasNegativasNoDejanNada) {
  const std::string sin_receta =
      "El producto 'Sin receta' no tiene receta cargada — no se puede vender (el sistema no podría calcular su "
      "costo). Cargá al menos un ingrediente.";
  struct Caso {
    std::vector<LineaAConsumir> lineas;
    std::string error;
  } casos[] = {
      {{{10, 1000, 1}, {12, 1000, 2}}, sin_receta},
      // Every line is checked for its recipe before any is exploded.
      {{{10, 0, 1}, {12, 1000, 2}}, sin_receta},
      {{{10, 1000, 1}, {11, 0, 2}}, "TypeError: cantidad_base de la línea es un int > 0 (recibido 0)"},
      {{{11, -5, 2}}, "TypeError: cantidad_base de la línea es un int > 0 (recibido -5)"},
      {{{10, 1000, 1}, {15, 1000, 2}},
       "Ciclo de preparados detectado (id=2): un preparado no puede contenerse a sí mismo, ni directa ni "
       "indirectamente"},
      {{{16, 1000, 2}}, "El preparado 'Vacio' no tiene receta cargada: no se puede vender un plato que lo usa"},
  };
  for (const auto& c : casos) {
    std::vector<std::string> trazas;
    EXPECT_EQ(descontar(c.lineas, true, &trazas), c.error);
    for (const auto& t : trazas) EXPECT_EQ(t.rfind("SELECT", 0), 0u) << c.error << ": " << t;
  }
  // The stock the range check sees is the one read with the cost pair.
  ASSERT_EQ(base.ejecutar("UPDATE ingredientes SET stock_base = -9223372036854775000 WHERE id = 1"), "");
  EXPECT_EQ(descontar({{10, 1000, 1}}),
            "El stock que quedaría se sale de lo que el sistema puede representar: la cantidad es demasiado grande "
            "para el stock que ya hay");
  ASSERT_EQ(base.ejecutar("UPDATE ingredientes SET stock_base = 0 WHERE id = 1"), "");
  // A prepared item without row (foreign keys were off) is named by its id.
  ASSERT_EQ(base.ejecutar("PRAGMA foreign_keys = OFF; UPDATE recetas SET id_subreceta = 77 WHERE id_producto = 16"),
            "");
  EXPECT_EQ(descontar({{16, 1000, 2}}),
            "El preparado '77' no tiene receta cargada: no se puede vender un plato que lo usa");
  // A failure after the first movement: the caller's rollback takes it too.
  ASSERT_EQ(base.ejecutar("PRAGMA foreign_keys = OFF; INSERT INTO recetas (id_producto, id_ingrediente, "
                          "cantidad_base, por_base) VALUES (11, 99, 1, 1)"),
            "");
  EXPECT_EQ(descontar({{10, 1000, 1}, {11, 1000, 2}}), "TypeError: 'NoneType' object is not subscriptable");
  EXPECT_EQ(movimientos(), "");
  EXPECT_EQ(stock(1), "0");
  EXPECT_EQ(descontar({}), "");
}

TEST_F(Consumo, LoQueCuestaEnSentencias) {
  // One recipe read per product of the call, and per movement one read of
  // the cost pair with the stock, one update and one insert, under a single
  // "BEGIN IMMEDIATE" (which reads the session's busy timeout first).
  std::vector<std::string> trazas;
  ASSERT_EQ(descontar({{10, 1000, 1}, {11, 3000, 2}, {10, 2000, 3}}, true, &trazas), "");
  const std::string receta =
      "SELECT id_ingrediente, id_subreceta, cantidad_base, por_base, merma_puntos_basicos FROM recetas WHERE "
      "id_producto = ? ORDER BY id";
  const std::string par = "SELECT costo_valor, costo_por_base, stock_base FROM ingredientes WHERE id = ?";
  const std::string update =
      "UPDATE ingredientes SET stock_base = stock_base + ?, fecha_actualizacion = CURRENT_TIMESTAMP WHERE id = ?";
  const std::string insert =
      "INSERT INTO movimientos_inventario (id_ingrediente, tipo, cantidad_base, costo_valor, costo_por_base, "
      "id_referencia, tipo_referencia, nota) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
  EXPECT_EQ(trazas, (std::vector<std::string>{receta, receta, par, "PRAGMA busy_timeout", "BEGIN IMMEDIATE", update,
                                              insert, par, update, insert, par, update, insert, "COMMIT"}));
}

TEST_F(Consumo, LaDevolucionEsProporcionalYNuncaDeMas) {
  // A line of 4 units that took 600 base units (and 2 of salt).
  ASSERT_EQ(base.ejecutar("INSERT INTO movimientos_inventario (id_ingrediente, tipo, cantidad_base, id_referencia, "
                          "tipo_referencia) VALUES (1, 'venta', -600, 8, 'detalle_pedido'), "
                          "(2, 'venta', -2, 8, 'detalle_pedido'), (1, 'venta', -999, 9, 'detalle_pedido'), "
                          "(1, 'venta', -999, 8, 'detalle_ventas');"
                          "DELETE FROM recetas WHERE id_producto = 10"),  // what was taken counts, not the recipe
            "");
  const LineaPedido linea{8, 3, 10, 4000};
  struct Paso {
    std::optional<int64_t> acumulado;
    std::string queso, sal;  // what this step gives back ("" nothing)
  } pasos[] = {
      {1000, "150", "1"},   // 2 x 1/4 = 0.5 rounds up
      {3000, "300", "1"},   // 450 and 1.5 -> 2 in all
      {2000, "", ""},       // less than before gives nothing
      {4000, "150", ""},    // the rest
      {4000, "", ""},       // repeated
      {std::nullopt, "", ""},
  };
  int64_t antes = 0;
  for (const auto& p : pasos) {
    ASSERT_EQ(devolver(linea, p.acumulado), "") << p.acumulado.value_or(-1);
    const std::string nuevos = movimientos("tipo = 'devolucion' AND id > " + std::to_string(antes));
    std::string esperado;
    if (!p.queso.empty()) esperado = "1|devolucion|" + p.queso + "|5/2|8|'detalle_pedido'|'Devolucion'";
    if (!p.sal.empty())
      esperado += (esperado.empty() ? "" : " ; ") + std::string("2|devolucion|") + p.sal +
                  "|1/3|8|'detalle_pedido'|'Devolucion'";
    EXPECT_EQ(nuevos, esperado) << p.acumulado.value_or(-1);
    antes = std::stoll(base.celda("SELECT max(id) FROM movimientos_inventario"));
  }
  EXPECT_EQ(stock(1), "600");
  EXPECT_EQ(stock(2), "2");
}

TEST_F(Consumo, DevolucionDeUnaLineaCanceladaTrasUnReintegro) {
  ASSERT_EQ(descontar({{10, 4000, 8}}), "");  // 600 g of cheese
  ASSERT_EQ(devolver({8, 3, 10, 4000}, 1000), "");
  ASSERT_EQ(devolver({8, 3, 10, 4000}, std::nullopt), "");
  EXPECT_EQ(movimientos("tipo = 'devolucion'"), "1|devolucion|150000|5/2|8|'detalle_pedido'|'Devolucion' ; "
                                                "1|devolucion|450000|5/2|8|'detalle_pedido'|'Devolucion'");
  EXPECT_EQ(stock(1), "0");
}

TEST_F(Consumo, AcumuladoFueraDeLaLinea) {
  const LineaPedido linea{8, 3, 10, 4000};
  // Without consumption nothing is asked of the quantity.
  EXPECT_EQ(devolver(linea, 9000), "");
  EXPECT_EQ(devolver(linea, -1), "");
  ASSERT_EQ(descontar({{10, 4000, 8}}), "");
  EXPECT_EQ(devolver(linea, 4001), "asignar: hace falta 0 <= acumulado <= de y de > 0 (acumulado=4001, de=4000)");
  EXPECT_EQ(devolver(linea, -1), "asignar: hace falta 0 <= acumulado <= de y de > 0 (acumulado=-1, de=4000)");
  EXPECT_EQ(movimientos("tipo = 'devolucion'"), "");
}

TEST_F(Consumo, PedidoConsumidoPorPedido) {
  // An older order 3 took 500 g of cheese and 1 g of salt as a whole; its
  // line 8 (3 Pizzas, 450 g) already got 100 g back through line 9.
  ASSERT_EQ(base.ejecutar("PRAGMA foreign_keys = OFF;"
                          "INSERT INTO detalle_pedido (id, id_pedido, id_producto, cantidad_base, vendido_por, "
                          "precio_cobrado) VALUES (8, 3, 10, 3000, 'unidad', 1), (9, 3, 10, 1000, 'unidad', 1), "
                          "(20, 4, 10, 1000, 'unidad', 1);"
                          "INSERT INTO movimientos_inventario (id_ingrediente, tipo, cantidad_base, id_referencia, "
                          "tipo_referencia) VALUES (1, 'venta', -500000, 3, 'pedidos'), (2, 'venta', -1000, 3, "
                          "'pedidos'), (1, 'devolucion', 100000, 9, 'detalle_pedido'), "
                          "(1, 'devolucion', 7, 20, 'detalle_pedido')"),
            "");
  const LineaPedido linea{8, 3, 10, 3000};
  EXPECT_EQ(devolver(linea, 1000),
            "Esta línea es anterior al consumo por línea: su insumo sólo se puede devolver con la línea entera");
  EXPECT_EQ(devolver(linea, std::nullopt), "");  // min(450 g, 500 - 100 g)
  EXPECT_EQ(devolver(linea, 3000), "");          // 0 left
  EXPECT_EQ(movimientos("tipo = 'devolucion' AND id_referencia = 8"),
            "1|devolucion|400000|5/2|8|'detalle_pedido'|'Devolucion'");
}

TEST_F(Consumo, NecesidadesDeUnaLinea) {
  auto s = abrir_conexion(base.ruta());
  using V = std::vector<std::pair<int64_t, puro::Entero>>;
  EXPECT_EQ(insumos_de_linea(s->conexion, 13, 3000).valor_o(V{}), (V{{2, 8}, {3, 1}}));  // 7.5 and 1
  EXPECT_EQ(insumos_de_linea(s->conexion, 12, 1000).valor_o(V{{0, 0}}), V{});
  EXPECT_EQ(insumos_de_linea(s->conexion, 11, 0).error(),
            ErrorNegocio::Interno("TypeError: cantidad_base de la línea es un int > 0 (recibido 0)"));
}

}  // namespace
}  // namespace nucleo::inventario
