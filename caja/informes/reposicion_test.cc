/*
 * Checks the reorder proposal of one ingredient: a minimum stock worked out from its recent sales
 * and a supplier taken from its purchases. Each test writes movements or purchases into the
 * fixture's database and reads the answer back through ver as JSON text, so key order and number
 * form are compared too. Quantities go in as thousandths of a unit or gram, or as milligrams for
 * kg, and come out in the ingredient's own unit. Ids in the expected texts follow insertion order,
 * since GoogleTest builds a fresh fixture for each test.
 */
#include "caja/informes/reposicion.h"

#include <gtest/gtest.h>

#include <string>

#include "caja/informes/apoyo_ingredientes.h"

namespace caja::informes {
namespace {

using apoyo::js;
using nucleo::ValorRespuesta;

// Now is 15 March 2025, 15:00 UTC, for SQLite's 'now' too.
class Reposicion : public ::testing::Test {
 protected:
  // The answer, or one of its entries (a "stock_minimo" or "proveedor" key
  // after a "."), as JSON; "none" or the error's diagnostic form.
  std::string ver(int64_t id, int64_t dias, const std::string& clave = "") {
    // Three outcomes are told apart: a failure, a success that holds no ingredient, and the answer
    // itself. Each becomes a string, so one kind of comparison serves them all.
    const auto r = propuesta_reposicion(b.ruta(), id, dias);
    if (!r) return nucleo::forma_diagnostica(r.error());
    if (!*r) return "none";
    if (clave.empty()) return js(**r);
    const auto punto = clave.find('.');
    // Without a dot, punto is npos and substr takes the whole key. With one, as in
    // "stock_minimo.propuesta", the part before it must name a dict, because the second lookup
    // goes straight into it.
    const ValorRespuesta& v = valor_de_clave(*(*r)->si_dict(), clave.substr(0, punto));
    if (punto == std::string::npos) return js(v);
    return js(valor_de_clave(*v.si_dict(), clave.substr(punto + 1)));
  }
  // Members are built in order, so the clock is already fixed when the database is created and is
  // released only after the database is gone.
  puro::tiempo::HoraFijaDelHilo hora = apoyo::mediodia();
  apoyo::BaseDeIngredientes b;
};

// The 30 days begin on 13 February at 15:00:00, and that instant counts. So 20 + 25 = 45 units are
// sold, 45 / 30 = 1.5 a day, and 1.5 * 7 = 10.5 goes up to 11.0. The return and the waste leave
// the total alone.
TEST_F(Reposicion, CubreElConsumoTeoricoDeLosDiasDeReposicion) {
  const int64_t alfa = b.proveedor("Alfa");
  const int64_t huevos = b.ingrediente("Huevos", "unidad", 5000, alfa);
  b.movimiento(huevos, "compra", 100000, "2025-01-01 12:00:00");
  b.movimiento(huevos, "venta", -99000, "2025-02-13 14:59:59");  // just over 30 days ago
  b.movimiento(huevos, "venta", -20000, "2025-02-13 15:00:00");
  b.movimiento(huevos, "venta", -25000, "2025-03-10 12:00:00");
  b.movimiento(huevos, "devolucion", 5000, "2025-03-10 13:00:00");  // not a sale
  b.movimiento(huevos, "merma", -7000, "2025-03-11 12:00:00");
  b.linea_de_compra(b.compra("2025-03-01 12:00:00", 0, alfa), huevos);
  EXPECT_EQ(ver(huevos, 7),
            R"x({"id_ingrediente": 1, "nombre": "Huevos", "unidad": "unidad", "stock_minimo": {"actual": 5.0, )x"
            R"x("propuesta": 11.0, "base": "consumo teórico: explosión de receta de las ventas (D38), no consumo )x"
            R"x(real", "consumo_teorico_total": 45.0, "dias_observados": 30, "consumo_teorico_diario": 1.5, )x"
            R"x("dias_reposicion": 7, "motivo": null}, "proveedor": {"actual": 1, "base": "el proveedor de la )x"
            R"x(última compra con proveedor (no el más frecuente)", "propuesta": {"id_proveedor": 1, "proveedor": )x"
            R"x("Alfa", "fecha_compra": "2025-03-01 12:00:00"}, "compras": 1, "compras_con_proveedor": 1, )x"
            R"x("cobertura": "de 1 compras, 1 con proveedor", "ultima_compra_con_proveedor": true}})x");
}

TEST_F(Reposicion, DiasObservadosYRedondeoAlPasoDeCompra) {
  // Days observed run from the first movement to now, a part day counting as whole, between 1 and
  // 30. The proposal is not built on the rounded daily figure: in the kg row 0.033333 * 7 would
  // give 0.233331, not 0.233334.
  const struct {
    const char* unidad;
    int64_t venta;
    const char* desde;     // the first movement, of any kind
    const char* vendido;   // when the sale was
    int64_t dias;
    const char* propuesta, *diario;
    int64_t observados;
  } casos[] = {
      // Milligrams for kg: 1000001 * 7 / 30 = 233333.57.
      {"kg", 1000001, "2025-01-01 12:00:00", "2025-03-10 12:00:00", 7, "0.233334", "0.033333", 30},
      {"unidad", 3000, "2025-03-13 10:12:00", "2025-03-14 12:00:00", 1, "1.0", "1.0", 3},  // 2.2 days ago
      {"unidad", 3000, "2025-03-15 10:00:00", "2025-03-15 10:00:00", 1, "3.0", "3.0", 1},  // hours ago
      {"unidad", 3000, "2025-03-16 10:00:00", "2025-03-16 10:00:00", 1, "3.0", "3.0", 1},  // ahead of the clock
      // 1.5 units a day: a half goes up.
      {"unidad", 3000, "2025-03-14 03:00:00", "2025-03-14 12:00:00", 1, "2.0", "1.5", 2},
      {"unidad", 1000, "2025-03-14 03:00:00", "2025-03-14 12:00:00", 7, "4.0", "0.5", 2},  // 3.5 units
  };
  int n = 0;
  for (const auto& c : casos) {
    // A new ingredient for each case keeps the movements of earlier cases out of its total.
    const int64_t id = b.ingrediente("I" + std::to_string(++n), c.unidad);
    // The adjustment is there to date the first movement; being no sale, its 1 stays out of the
    // consumption. In the second case it decides the result: from 13 March there are 3 days, while
    // the sale alone would give 2 and a rate of 1.5.
    b.movimiento(id, "ajuste", 1, c.desde);
    b.movimiento(id, "venta", -c.venta, c.vendido);
    const std::string caso = std::string(c.unidad) + " " + c.desde;
    EXPECT_EQ(ver(id, c.dias, "stock_minimo.propuesta"), c.propuesta) << caso;
    EXPECT_EQ(ver(id, c.dias, "stock_minimo.consumo_teorico_diario"), c.diario) << caso;
    EXPECT_EQ(ver(id, c.dias, "stock_minimo.dias_observados"), std::to_string(c.observados)) << caso;
  }
}

// The sale of 1 January is too old to count, so the proposal is null with a reason and not a
// minimum of zero. The same sale is still the first movement, hence 30 days observed.
TEST_F(Reposicion, SinVentasNoHayPropuesta) {
  const int64_t sal = b.ingrediente("Sal", "g", 2500);
  b.movimiento(sal, "compra", 5000, "2025-03-01 12:00:00");
  b.movimiento(sal, "venta", -5000, "2025-01-01 12:00:00");
  EXPECT_EQ(ver(sal, 7, "stock_minimo"),
            R"x({"actual": 2.5, "propuesta": null, "base": "consumo teórico: explosión de receta de las ventas )x"
            R"x((D38), no consumo real", "consumo_teorico_total": 0.0, "dias_observados": 30, )x"
            R"x("consumo_teorico_diario": 0.0, "dias_reposicion": 7, "motivo": "sin ventas registradas en los )x"
            R"x(últimos 30 días"})x");
  // With no movement there is no first date to count from, and the full 30 days are reported.
  const int64_t nada = b.ingrediente("Nada", "kg");
  EXPECT_EQ(ver(nada, 3, "stock_minimo.dias_observados"), "30");
  EXPECT_EQ(ver(nada, 3, "stock_minimo.propuesta"), "null");
  EXPECT_EQ(ver(nada, 3, "proveedor"),
            R"x({"actual": null, "base": "el proveedor de la última compra con proveedor (no el más frecuente)", )x"
            R"x("propuesta": null, "compras": 0, "compras_con_proveedor": 0, "cobertura": "de 0 compras, 0 con )x"
            R"x(proveedor", "ultima_compra_con_proveedor": false})x");
}

TEST_F(Reposicion, ElProveedorDeLaUltimaCompraQueNombraUno) {
  const int64_t alfa = b.proveedor("Alfa"), beta = b.proveedor("Beta");
  const int64_t harina = b.ingrediente("Harina"), sal = b.ingrediente("Sal"), leche = b.ingrediente("Leche");
  // The newest purchase names none; of the two before it, at one instant,
  // the one recorded last is the newer.
  b.linea_de_compra(b.compra("2025-03-01 12:00:00", 0, alfa), harina);
  b.linea_de_compra(b.compra("2025-03-01 12:00:00", 0, beta), harina);
  b.linea_de_compra(b.compra("2025-03-10 12:00:00"), harina);
  EXPECT_EQ(ver(harina, 7, "proveedor.propuesta"),
            R"x({"id_proveedor": 2, "proveedor": "Beta", "fecha_compra": "2025-03-01 12:00:00"})x");
  // Coverage counts the purchase without a supplier as well, which tells the reader how much the
  // proposal rests on.
  EXPECT_EQ(ver(harina, 7, "proveedor.cobertura"), R"x("de 3 compras, 2 con proveedor")x");
  EXPECT_EQ(ver(harina, 7, "proveedor.ultima_compra_con_proveedor"), "false");

  for (const char* fecha : {"2025-01-01 12:00:00", "2025-02-01 12:00:00", "2025-03-01 12:00:00"})
    b.linea_de_compra(b.compra(fecha), sal);
  EXPECT_EQ(ver(sal, 7, "proveedor.propuesta"), "null");
  EXPECT_EQ(ver(sal, 7, "proveedor.cobertura"), R"x("de 3 compras, 0 con proveedor")x");

  // Two lines of one purchase are two purchases.
  const int64_t una = b.compra("2025-03-01 12:00:00", 0, alfa);
  b.linea_de_compra(una, leche);
  b.linea_de_compra(una, leche);
  EXPECT_EQ(ver(leche, 7, "proveedor.cobertura"), R"x("de 2 compras, 2 con proveedor")x");
  EXPECT_EQ(ver(leche, 7, "proveedor.ultima_compra_con_proveedor"), "true");
}

// The days are checked before the ingredient is looked up, so id 999 with 0 days gives the same
// error as Harina. With valid days an unknown id is an empty answer, not an error.
TEST_F(Reposicion, DiasNoPositivosOIngredienteQueNoExiste) {
  const int64_t harina = b.ingrediente("Harina");
  for (const int64_t dias : {0, -1})
    for (const int64_t id : {harina, int64_t{999}})
      EXPECT_EQ(ver(id, dias), R"x(Valor("Los días de reposición tienen que ser positivos"))x") << id << " " << dias;
  EXPECT_EQ(ver(999, 7), "none");
}

}  // namespace
}  // namespace caja::informes
