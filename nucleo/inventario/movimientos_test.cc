/*
 * Runs the stock movement functions against a database that the fixture fills afresh with two
 * ingredients. The registrar helper puts one movement through a whole session and folds the
 * outcome into a string, while movimientos prints the movement table as text, so a test compares
 * plain strings. The cases cover the running stock, the sharing of one transaction by several
 * movements, the 64-bit limits, the cost pair and the conversion of base quantities to a unit's
 * value.
 */
#include "nucleo/inventario/movimientos.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "nucleo/rutas/apoyo_pruebas.h"

namespace nucleo::inventario {
namespace {

using rutas::apoyo::BaseDePrueba;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
// Expected word for word when the quantity or the resulting stock leaves the 64-bit range.
const char kFuera[] =
    "El stock que quedaría se sale de lo que el sistema puede representar: la cantidad es demasiado grande para el "
    "stock que ya hay";

class MovimientosStock : public ::testing::Test {
 protected:
  // Ingredient 2 starts at the highest int64_t, so adding a single unit already overflows. The old
  // date lets a test see that a movement refreshes fecha_actualizacion. The cost columns are left
  // out on purpose of the values: ParDeCosto reads their defaults from ingredient 2.
  void SetUp() override {
    ASSERT_EQ(base.ejecutar("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, stock_base, "
                            "fecha_actualizacion) VALUES (1, 'Queso', 'queso', 'kg', 100, '2000-01-01 00:00:00'), "
                            "(2, 'Sal', 'sal', 'g', " +
                            std::to_string(kMax) + ", '2000-01-01 00:00:00')"),
              "");
  }
  // One movement on a session of its own, committed when it succeeded; the
  // error's text otherwise, marked when the session had begun writing.
  std::string registrar(int64_t id, const puro::Entero& cantidad, std::string_view nota = "",
                        std::optional<ParCosto> costo = std::nullopt) {
    auto s = abrir_conexion(base.ruta());
    auto r = registrar_movimiento(*s, id, cantidad, "venta", std::nullopt, std::nullopt, costo, nota);
    // Read before the session is moved into cerrar_conexion on the next line; afterwards s no
    // longer holds it.
    const bool escribia = s->en_escritura;
    auto c = cerrar_conexion(std::move(s).valor(), r.ok());
    if (!r) return (escribia ? "[escribía] " : "") + r.error().mensaje;
    return c ? "" : c.error().mensaje;
  }
  // quote() turns NULL into the text NULL. Without it one null column would make the whole
  // concatenation null, and group_concat would skip that row.
  std::string movimientos() {
    return base.celda(
        "SELECT group_concat(id_ingrediente || '|' || tipo || '|' || cantidad_base || '|' || quote(costo_valor) || "
        "'|' || quote(costo_por_base) || '|' || quote(id_referencia) || '|' || quote(tipo_referencia) || '|' || "
        "quote(nota), ' / ') FROM (SELECT * FROM movimientos_inventario ORDER BY id)");
  }
  BaseDePrueba base;
};

TEST_F(MovimientosStock, SumaAlStockYEscribeElRenglon) {
  EXPECT_EQ(registrar(1, -350, "Pedido #4", ParCosto{5, 2}), "");  // below zero is recorded, never refused
  // 100 - 350 = -250.
  EXPECT_EQ(base.celda("SELECT stock_base FROM ingredientes WHERE id = 1"), "-250");
  EXPECT_NE(base.celda("SELECT fecha_actualizacion FROM ingredientes WHERE id = 1"), "2000-01-01 00:00:00");
  EXPECT_EQ(movimientos(), "1|venta|-350|5|2|NULL|NULL|'Pedido #4'");

  // Two movements on one session share its transaction: the second does not
  // begin again, and a rollback takes both away.
  auto s = abrir_conexion(base.ruta());
  ASSERT_TRUE(registrar_movimiento(*s, 1, 10, "devolucion", 9, "detalle_pedido", std::nullopt, "x"));
  EXPECT_TRUE(s->en_escritura);
  ASSERT_TRUE(registrar_movimiento(*s, 1, 20, "devolucion", 9, "detalle_pedido", std::nullopt, ""));
  // Closing with false rolls back, so the 10 and the 20 both vanish and the stock reads -250
  // again.
  ASSERT_TRUE(cerrar_conexion(std::move(s).valor(), false));
  EXPECT_EQ(base.celda("SELECT stock_base FROM ingredientes WHERE id = 1"), "-250");
  s = abrir_conexion(base.ruta());
  ASSERT_TRUE(registrar_movimiento(*s, 1, 10, "devolucion", 9, "detalle_pedido", std::nullopt, "x"));
  ASSERT_TRUE(registrar_movimiento(*s, 1, 20, "devolucion", 9, "detalle_pedido", std::nullopt, ""));
  ASSERT_TRUE(cerrar_conexion(std::move(s).valor(), true));
  // The same two movements, now committed: -250 + 10 + 20 = -220.
  EXPECT_EQ(base.celda("SELECT stock_base FROM ingredientes WHERE id = 1"), "-220");
  // The last row shows that an empty note is stored as NULL, not as ''.
  EXPECT_EQ(movimientos(),
            "1|venta|-350|5|2|NULL|NULL|'Pedido #4' / 1|devolucion|10|NULL|NULL|9|'detalle_pedido'|'x' / "
            "1|devolucion|20|NULL|NULL|9|'detalle_pedido'|NULL");
}

TEST_F(MovimientosStock, ElRangoDe64BitsSeCompruebaAntesDeEscribir) {
  // With a stock of 0 the resulting stock equals the quantity, so the cases for ingredient 1 test
  // the limits directly.
  ASSERT_EQ(base.ejecutar("UPDATE ingredientes SET stock_base = 0 WHERE id = 1"), "");
  // Widened to Entero before adding, because kMax + 1 in int64_t would overflow.
  const puro::Entero dos_a_la_63 = puro::Entero(kMax) + 1;
  struct Caso {
    int64_t id;
    puro::Entero cantidad;
    std::string esperado;
  } casos[] = {
      {2, 1, kFuera},                    // 2^63 - 1 + 1
      {1, -dos_a_la_63 - 1, kFuera},     // below -2^63 even on a stock of 0
      {9, dos_a_la_63, kFuera},          // no ingredient: only the quantity is checked
      {1, kMin, ""},                     // -2^63 on a stock of 0 fits
      {2, -1, ""},
  };
  // Each case runs in its own session and in this order. The refusals must match without the
  // "[escribía]" mark, which proves that the range check comes before any write. The first refusal
  // also leaves ingredient 2 at kMax, from which the last case takes 1.
  for (const auto& c : casos) EXPECT_EQ(registrar(c.id, c.cantidad), c.esperado) << c.cantidad;
  EXPECT_EQ(base.celda("SELECT stock_base FROM ingredientes WHERE id = 1"), std::to_string(kMin));
  EXPECT_EQ(base.celda("SELECT stock_base FROM ingredientes WHERE id = 2"), std::to_string(kMax - 1));
  // One row for each of the two accepted cases; the three refusals left none.
  EXPECT_EQ(base.celda("SELECT count(*) FROM movimientos_inventario"), "2");
  // An id without ingredient within range reaches the insert and its
  // foreign key.
  EXPECT_EQ(registrar(9, 1), "[escribía] FOREIGN KEY constraint failed");
  // The failed insert was rolled back when registrar closed the session with false.
  EXPECT_EQ(base.celda("SELECT count(*) FROM movimientos_inventario"), "2");
}

TEST_F(MovimientosStock, ParDeCosto) {
  ASSERT_EQ(base.ejecutar("UPDATE ingredientes SET costo_valor = 6000, costo_por_base = 2000 WHERE id = 1"), "");
  auto s = abrir_conexion(base.ruta());
  EXPECT_EQ(leer_par_de_costo(*s, 1).valor_o(std::nullopt), std::optional<ParCosto>(ParCosto{6000, 2000}));
  EXPECT_EQ(leer_par_de_costo(*s, 2).valor_o(std::nullopt), std::optional<ParCosto>(ParCosto{0, 1}));  // defaults
  EXPECT_EQ(leer_par_de_costo(*s, 9).error(),
            ErrorNegocio::Interno("TypeError: 'NoneType' object is not subscriptable"));
  // Reading the cost pair, even for an id that does not exist, must not start a write.
  EXPECT_FALSE(s->en_escritura);
}

TEST(CantidadBaseAValor, EnLaUnidad) {
  struct Caso {
    int64_t base;
    const char* unidad;
    double valor;
  } casos[] = {{1500, "g", 1.5},         {1500, "kg", 0.0015},   {2500, "unidad", 2.5}, {-250, "ml", -0.25},
               {2500000, "litro", 2.5}, {kMax, "kg", 9223372036854.775}, {0, "unidad", 0.0}};
  // The value depends on the unit: 1500 is 1.5 for "g" (divided by 1,000) but 0.0015 for "kg"
  // (divided by 1,000,000). A failed conversion shows up as -1, which no case expects.
  for (const auto& c : casos) EXPECT_EQ(cantidad_base_a_valor(c.base, c.unidad).valor_o(-1), c.valor) << c.base;
  // Unit names are case-sensitive: "kg" is known, "KG" is an error.
  EXPECT_EQ(cantidad_base_a_valor(1, "KG").error(), ErrorNegocio::Valor("Unidad desconocida: 'KG'"));
}

}  // namespace
}  // namespace nucleo::inventario
