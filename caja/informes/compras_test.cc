/*
 * Runs the four purchase queries against a planted database with the clock fixed at 15 March 2025,
 * and compares whole JSON answers as text. Each case plants its suppliers and ingredients first,
 * because the expected answers spell out their ids, then purchases chosen so that a wrong order,
 * tie rule or period limit would change the text. Failures are checked too: a broken price,
 * reversed dates and a period that is too long.
 */
#include "caja/informes/compras.h"

#include <gtest/gtest.h>

#include <string>

#include "caja/informes/apoyo_ingredientes.h"

namespace caja::informes {
namespace {

using apoyo::de;
using apoyo::js;
using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;
using puro::tiempo::Fecha;

// Planted times are UTC; noon UTC is 09:00 in Paraguay, well inside the same local day.
class Compras : public ::testing::Test {
 protected:
  // One line of the ingredient bought at `fecha` at `precio` guaraníes per
  // kg (or per unidad) from the supplier (0: none).
  void comprado(int64_t ingrediente, std::string_view fecha, int64_t precio = 1000, int64_t proveedor = 0) {
    // costo_unitario: precio_valor * 1,000,000 / (2,000,000 * 100) per kg.
    b.linea_de_compra(b.compra(fecha, 0, proveedor), ingrediente, precio * 200, 2000000);
  }
  // Declared before the database, so the clock is already fixed when that is built and is released
  // after it is gone.
  puro::tiempo::HoraFijaDelHilo hora = apoyo::mediodia();
  apoyo::BaseDeIngredientes b;
};

// Turns an answer or its error into text, so that one EXPECT_EQ can check either.
std::string ver(const Res<ValorRespuesta>& r) { return r ? js(*r) : nucleo::forma_diagnostica(r.error()); }

TEST_F(Compras, InflacionComparaLaPrimeraLineaConLaUltima) {
  const int64_t harina = b.ingrediente("Harina"), azucar = b.ingrediente("Azucar"), sal = b.ingrediente("Sal"),
                arroz = b.ingrediente("Arroz"), leche = b.ingrediente("Leche"), maiz = b.ingrediente("Maiz"),
                yerba = b.ingrediente("Yerba");
  // Ids follow the order of creation, and the expected JSON relies on 1 to 7; the case stops here
  // if they differ.
  ASSERT_EQ(yerba, 7);
  // 15000 is planted as 3,000,000 for 2,000,000 base units, and 3,000,000 * 1,000,000 /
  // 200,000,000 gives 15000 back.
  comprado(harina, "2025-03-01 12:00:00", 15000);
  comprado(harina, "2025-03-05 12:00:00", 25000);  // the middle plays no part
  comprado(harina, "2025-03-10 12:00:00", 16500);
  // If it were read, Azucar would show 3 purchases and a first price of 99999.
  comprado(azucar, "2024-11-01 12:00:00", 99999);  // before the 90 days
  comprado(azucar, "2025-03-02 12:00:00", 15000);
  comprado(azucar, "2025-03-03 12:00:00", 14000);
  // Two lines of one purchase: the one entered first is the earlier.
  const int64_t una = b.compra("2025-03-04 12:00:00");
  // Both lines share one date, so only dc.id orders them: 20000 to 21000 is 5.0, while the reverse
  // would give -4.76.
  b.linea_de_compra(una, sal, 20000 * 200, 2000000);
  b.linea_de_compra(una, sal, 21000 * 200, 2000000);
  comprado(arroz, "2025-03-01 12:00:00", 10000);
  // Ties with Sal at 5.0 and precedes it by name, although its id is higher.
  comprado(arroz, "2025-03-02 12:00:00", 10500);
  comprado(leche, "2025-03-01 12:00:00", 0);  // no first price: no variation, ordered as 0
  // Its null variation is placed between Sal's 5.0 and Maiz's -3.0.
  comprado(leche, "2025-03-02 12:00:00", 100);
  comprado(maiz, "2025-03-01 12:00:00", 10000);
  comprado(maiz, "2025-03-02 12:00:00", 9700);
  comprado(yerba, "2025-03-01 12:00:00", 5000);  // bought once

  // An empty period takes the metric's own 90 days.
  const auto r = inflacion_por_ingrediente(b.ruta(), {});
  EXPECT_EQ(de(r),
            R"x([{"id_ingrediente": 1, "ingrediente": "Harina", "compras": 3, "precio_primera": 15000.0, )x"
            R"x("precio_ultima": 16500.0, "variacion_pct": 10.0}, {"id_ingrediente": 4, "ingrediente": "Arroz", )x"
            R"x("compras": 2, "precio_primera": 10000.0, "precio_ultima": 10500.0, "variacion_pct": 5.0}, )x"
            R"x({"id_ingrediente": 3, "ingrediente": "Sal", "compras": 2, "precio_primera": 20000.0, )x"
            R"x("precio_ultima": 21000.0, "variacion_pct": 5.0}, {"id_ingrediente": 5, "ingrediente": "Leche", )x"
            R"x("compras": 2, "precio_primera": 0.0, "precio_ultima": 100.0, "variacion_pct": null}, )x"
            R"x({"id_ingrediente": 6, "ingrediente": "Maiz", "compras": 2, "precio_primera": 10000.0, )x"
            R"x("precio_ultima": 9700.0, "variacion_pct": -3.0}, {"id_ingrediente": 2, "ingrediente": "Azucar", )x"
            R"x("compras": 2, "precio_primera": 15000.0, "precio_ultima": 14000.0, "variacion_pct": -6.67}])x");
  // Only Yerba: the November line of Azucar is outside the period, not excluded from it.
  EXPECT_EQ(de(r, "excluidas"), "1");
  EXPECT_EQ(de(r, "motivo_exclusion"),
            R"x("ingredientes con una sola compra en el período: no hay dos precios que comparar")x");

  // January lies between the November line and the March ones, so there is nothing to list or to
  // exclude.
  const auto vacio = inflacion_por_ingrediente(b.ruta(), {{}, Fecha{2025, 1, 1}, Fecha{2025, 1, 31}});
  EXPECT_EQ(de(vacio), "[]");
  EXPECT_EQ(de(vacio, "excluidas"), "0");

  // A price per zero base units stops the statement, and the metric.
  b.sql("PRAGMA ignore_check_constraints = ON; UPDATE detalle_compras SET precio_por_base = 0 WHERE id = 1");
  // The broken line is the first one entered, Harina's; the other ingredients are intact, yet no
  // partial answer comes back.
  const auto mal = inflacion_por_ingrediente(b.ruta(), {});
  ASSERT_FALSE(mal);
  EXPECT_EQ(mal.error().clase, ErrorNegocio::Clase::Interno);
}

TEST_F(Compras, ProveedorMasFrecuenteEntreLasComprasConProveedor) {
  // Alfa, Beta and Gama take ids 1, 2 and 3, as the expected rows show.
  const int64_t a = b.proveedor("Alfa"), be = b.proveedor("Beta"), c = b.proveedor("Gama");
  const int64_t harina = b.ingrediente("Harina"), azucar = b.ingrediente("Azucar"), sal = b.ingrediente("Sal"),
                leche = b.ingrediente("Leche"), maiz = b.ingrediente("Maiz");
  ASSERT_EQ(maiz, 5);
  // Two each: Alfa has the latest line.
  comprado(harina, "2025-03-01 12:00:00", 1000, a);
  comprado(harina, "2025-03-02 12:00:00", 1000, be);
  comprado(harina, "2025-03-05 12:00:00", 1000, be);
  // Newest first the lines read Alfa, Beta, Beta, Alfa: two each, with Alfa met first.
  comprado(harina, "2025-03-10 12:00:00", 1000, a);
  // Five lines, three with a supplier.
  comprado(azucar, "2025-03-03 12:00:00", 1000, a);
  // With no supplier argument the purchase is stored without one; it counts in compras but not in
  // con_proveedor.
  comprado(azucar, "2025-03-04 12:00:00");
  comprado(azucar, "2025-03-06 12:00:00");
  comprado(azucar, "2025-03-07 12:00:00", 1000, be);
  // Beta has 2 of the 3 lines that name a supplier, and the two lines without one do not compete.
  comprado(azucar, "2025-03-08 12:00:00", 1000, be);
  // Still listed, with a null supplier and veces 0.
  comprado(sal, "2025-03-08 12:00:00");
  // Tied at one instant: the line entered last decides.
  comprado(leche, "2025-03-09 12:00:00", 1000, a);
  // The dates are equal, so dc.id DESC puts Beta's line first and Beta wins at one each.
  comprado(leche, "2025-03-09 12:00:00", 1000, be);
  // Two lines of one purchase are two purchases.
  const int64_t una = b.compra("2025-03-09 12:00:00", 0, c);
  b.linea_de_compra(una, maiz);
  b.linea_de_compra(una, maiz);
  // If it were read, Maiz would show 3 purchases instead of 2.
  comprado(maiz, "2024-01-01 12:00:00", 1000, a);  // before the 180 days

  const auto r = proveedor_mas_frecuente_por_ingrediente(b.ruta(), {});
  // Rows come by ingredient name, not by id or by count.
  EXPECT_EQ(de(r),
            R"x([{"id_ingrediente": 2, "ingrediente": "Azucar", "compras": 5, "con_proveedor": 3, "id_proveedor": 2, )x"
            R"x("proveedor": "Beta", "veces": 2, "cobertura": "de 5 compras, 3 con proveedor"}, )x"
            R"x({"id_ingrediente": 1, "ingrediente": "Harina", "compras": 4, "con_proveedor": 4, "id_proveedor": 1, )x"
            R"x("proveedor": "Alfa", "veces": 2, "cobertura": "de 4 compras, 4 con proveedor"}, )x"
            R"x({"id_ingrediente": 4, "ingrediente": "Leche", "compras": 2, "con_proveedor": 2, "id_proveedor": 2, )x"
            R"x("proveedor": "Beta", "veces": 1, "cobertura": "de 2 compras, 2 con proveedor"}, )x"
            R"x({"id_ingrediente": 5, "ingrediente": "Maiz", "compras": 2, "con_proveedor": 2, "id_proveedor": 3, )x"
            R"x("proveedor": "Gama", "veces": 2, "cobertura": "de 2 compras, 2 con proveedor"}, )x"
            R"x({"id_ingrediente": 3, "ingrediente": "Sal", "compras": 1, "con_proveedor": 0, "id_proveedor": null, )x"
            R"x("proveedor": null, "veces": 0, "cobertura": "de 1 compras, 0 con proveedor"}])x");
  // Two lines of Azucar and one of Sal.
  EXPECT_EQ(de(r, "excluidas"), "3");
  EXPECT_EQ(de(r, "motivo_exclusion"),
            R"x("compras sin proveedor (`compras.id_proveedor` es opcional): no se les adivina uno")x");
  EXPECT_EQ(de(proveedor_mas_frecuente_por_ingrediente(b.ruta(), {{}, Fecha{2025, 1, 1}, Fecha{2025, 1, 31}})),
            "[]");
}

TEST_F(Compras, TotalesEIngredientesDelPeriodo) {
  const int64_t harina = b.ingrediente("Harina"), azucar = b.ingrediente("Azucar"), sal = b.ingrediente("Sal"),
                yerba = b.ingrediente("Yerba");
  ASSERT_EQ(yerba, 4);
  // Three lines, two of them of Harina: the total must count its 50000 once, and the list must
  // name Harina once.
  const int64_t primera = b.compra("2025-03-01 12:00:00", 50000);
  b.linea_de_compra(primera, harina);
  b.linea_de_compra(primera, harina);
  b.linea_de_compra(primera, azucar);
  b.linea_de_compra(b.compra("2025-03-05 12:00:00", 20000), harina);
  b.compra("2025-03-06 12:00:00", 7000);                              // without lines
  // Midnight of 16 March in Paraguay is 03:00 UTC, the end of the range, which is not included.
  b.linea_de_compra(b.compra("2025-03-16 03:00:00", 999), sal);       // the next period's first instant
  // Thirty days ending on 15 March are 15 of February and 15 of March, so the range opens at local
  // midnight of 14 February, which is included.
  b.linea_de_compra(b.compra("2025-02-14 03:00:00", 1), yerba);       // this period's first instant

  // 50000 + 20000 + 7000 + 1 = 77001, over four purchases.
  EXPECT_EQ(ver(totales_de_compras(b.ruta(), 30, {}, {})), R"x({"total": 77001, "compras": 4})x");
  // Sal is missing because its only purchase falls on the excluded end.
  EXPECT_EQ(ver(ingredientes_comprados(b.ruta(), 30, {}, {})),
            R"x([{"id": 2, "nombre": "Azucar"}, {"id": 1, "nombre": "Harina"}, {"id": 4, "nombre": "Yerba"}])x");
  // Given dates replace the 30 days. Both ends are the same day, so the range is that whole local
  // day, from 03:00 UTC to 03:00 UTC of the next.
  EXPECT_EQ(ver(totales_de_compras(b.ruta(), 30, Fecha{2025, 3, 16}, Fecha{2025, 3, 16})),
            R"x({"total": 999, "compras": 1})x");

  const Fecha enero{2025, 1, 1};
  // No purchases is an answer of zeros, not an error.
  EXPECT_EQ(ver(totales_de_compras(b.ruta(), 30, enero, enero)), R"x({"total": 0, "compras": 0})x");
  EXPECT_EQ(ver(ingredientes_comprados(b.ruta(), 30, enero, enero)), "[]");
  // A reversed period is rejected with a message in day/month/year, not answered with an empty
  // list.
  EXPECT_EQ(ver(ingredientes_comprados(b.ruta(), 30, Fecha{2025, 3, 2}, enero)),
            R"x(Valor("la fecha 'desde' (02/03/2025) es posterior a 'hasta' (01/01/2025)"))x");
  // The limit applies to the dias argument as well, not only to explicit dates.
  EXPECT_EQ(ver(totales_de_compras(b.ruta(), 368, {}, {})), R"x(Valor("el período no puede superar 366 días"))x");
}

}  // namespace
}  // namespace caja::informes
