/*
 * Checks the dish comparison in three layers: the rows and their export, the two answers built on
 * data made by hand, and the same answers read from a database. The helpers build period totals,
 * from which the code derives unit prices and costs, so the expected numbers can be worked out by
 * hand. Many checks compare the JSON text of a value, which also fixes key order and the
 * difference between 3 and 3.0.
 */
#include "caja/comparacion/margen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caja/comparacion/apoyo_pruebas.h"

namespace caja::comparacion {
namespace {

using apoyo::de;
using apoyo::j;
using apoyo::junio_contra_mayo;
using nucleo::ValorRespuesta;
using Dict = ValorRespuesta::Dict;

// Dereferences the result without a check, so the denominator given must be one crear_fraccion
// accepts.
Fraccion F(int64_t n, int64_t d = 1) { return *crear_fraccion(n, d); }

// Ingreso and costo are totals of the period, not amounts per unit: 10 units with 100000 and 40000
// mean a price of 10000 and a cost of 4000.
PlatoDelPeriodo plato(const char* nombre, Fraccion unidades, int64_t ingreso, Fraccion costo,
                      std::string vendido_por = "unidad") {
  PlatoDelPeriodo p;
  p.cantidad = unidades;
  p.ingresos = F(ingreso);
  p.costo = costo;
  p.vendido_por = std::move(vendido_por);
  p.nombre = ValorRespuesta::texto(nombre);
  return p;
}
// Shorthand for whole units and a whole cost, sold by "unidad".
PlatoDelPeriodo plato(const char* nombre, int64_t unidades, int64_t ingreso, int64_t costo) {
  return plato(nombre, F(unidades), ingreso, F(costo));
}

// Covers the three states at once: dish 1 sold in both periods, dish 5 only in A and dish 2 only
// in B.
TEST(CompararPlatosPorMargen, CadaPlatoConSuExplicacion) {
  DatosPorPlato d;
  d.ventas_a = {{1, plato("X", 10, 100000, 40000)}, {5, plato("Sopa", 3, 30000, 12000)}};
  d.ventas_b = {{1, plato("X viejo", 8, 72000, 32000)}, {2, plato("Flan", 4, 20000, 8000)}};
  auto r = comparar_platos_por_margen(d);
  ASSERT_TRUE(r) << r.error().mensaje;
  // Dish 1 is in both maps but gives one row, and the ids of the two maps come out merged in
  // ascending order.
  ASSERT_EQ(r->size(), 3u);
  EXPECT_EQ((*r)[0].id_producto, 1);
  EXPECT_EQ((*r)[1].id_producto, 2);
  EXPECT_EQ((*r)[2].id_producto, 5);

  const FilaMargenPlato& x = (*r)[0];
  // Two more units at B's unit profit of 5000 give 10000, and a price 1000 higher over A's 10
  // units gives another 10000. The unit cost is 4000 in both periods, so its effect is 0.
  EXPECT_EQ(j(de(x.respuesta, "explicacion")),
            R"({"efectos": {"volumen": 10000, "precio": 10000, "costo": 0, "redondeo": 0}, "total": 20000, "residuo": 0.0})");
  // The two periods name the dish differently, which shows that A's name leads and B's is kept
  // beside it.
  EXPECT_EQ(j(de(x.respuesta, "plato")), "\"X\"");
  EXPECT_EQ(j(de(x.respuesta, "plato_en_b")), "\"X viejo\"");
  EXPECT_EQ(j(de(x.respuesta, "estado")), "\"en los dos períodos\"");
  // Leaves out the volume effect, so it is half of the total change of 20000.
  EXPECT_EQ(x.efecto_margen, 10000);
  EXPECT_EQ(x.efecto_margen_exacto, F(10000));

  const FilaMargenPlato& flan = (*r)[1];
  EXPECT_EQ(j(de(flan.respuesta, "estado")), "\"no se vendió en el período\"");
  EXPECT_EQ(j(de(flan.respuesta, "plato")), "\"Flan\"");
  // The 4 lost units at a unit profit of 3000 make -12000, all of it volume. With no sales in A
  // there is no price or cost change to measure.
  EXPECT_EQ(j(de(de(flan.respuesta, "explicacion"), "efectos")),
            R"({"volumen": -12000, "precio": 0, "costo": 0, "redondeo": 0})");

  // The whole row of a dish new in A, in its key order.
  const FilaMargenPlato& sopa = (*r)[2];
  // A new dish has no margin effect however much it earns; its whole 18000 is volume.
  EXPECT_EQ(sopa.efecto_margen, 0);
  // The raw string needs the j delimiter because its text contains a parenthesis followed by a
  // quote, which would end a plain one.
  const std::string f = R"j("metodo": "observado", "fuente": "detalle_ventas (precio y costo congelados al vender)"})j";
  const std::string sin_ventas = R"("motivo_sin_pct": "sin ventas en el período de comparación", )";
  const std::string sin_datos = R"("motivo_sin_pct": "sin datos en el período de comparación", )";
  // Shows how the empty period is treated: totals and units compare against 0 and keep a
  // difference, while averages and margin compare against null and have none. The reason differs
  // accordingly, "sin ventas" or "sin datos". The margin of 60.0 is 18000 over 30000, and the real
  // profit is null on both sides because no real-cost data was given.
  EXPECT_EQ(j(sopa.respuesta),
            R"({"id_producto": 5, "plato": "Sopa", "plato_en_b": null, "estado": "nuevo en el período", )"
            R"j("metodo": "observado", "fuente": "detalle_ventas (precio y costo congelados al vender)", )j"
            R"("vendido": {"a": 30000, "b": 0, "dif": 30000, "var_pct": null, )" + sin_ventas +
                R"("unidad": "Gs.", )" + f +
                R"(, "unidades": {"a": 3.0, "b": 0.0, "dif": 3.0, "var_pct": null, )" + sin_ventas +
                R"("unidad": "u", )" + f +
                R"(, "precio_medio": {"a": 10000, "b": null, "dif": null, "var_pct": null, )" + sin_datos +
                R"("unidad": "Gs.", )" + f +
                R"(, "costo_teorico_medio": {"a": 4000, "b": null, "dif": null, "var_pct": null, )" + sin_datos +
                R"("unidad": "Gs.", )" + f +
                R"(, "utilidad_bruta": {"a": 18000, "b": 0, "dif": 18000, "var_pct": null, )" + sin_ventas +
                R"("unidad": "Gs.", )" + f +
                R"(, "margen_pct": {"a": 60.0, "b": null, "dif": null, "var_pct": null, )" + sin_datos +
                R"("unidad": "%", "metodo": "observado", "fuente": "detalle_ventas (precio y costo congelados al )"
                R"j(vender)", "dif_pp": null}, "utilidad_bruta_real": {"a": null, "b": null, "dif": null, )j"
                R"("var_pct": null, )" + sin_datos +
                R"("unidad": "Gs.", "metodo": "observado", "fuente": "contabilidad._cadena_de_costo (dos conteos, )"
                R"j(costo promedio de HOY)"}, "explicacion": {"efectos": {"volumen": 18000, "precio": 0, "costo": 0, )j"
                R"("redondeo": 0}, "total": 18000, "residuo": 0.0}, "efecto_margen": 0})");
}

TEST(CompararPlatosPorMargen, UnidadesDeVentaYDivisionPorCero) {
  DatosPorPlato d;
  // 15/4 kg is 3.75, and 150000 over 3.75 gives the average price of 40000, so a fractional
  // quantity must not be rounded before dividing.
  d.ventas_a = {{1, plato("Asado", F(15, 4), 150000, F(60000), "kg")}};
  auto kg = comparar_platos_por_margen(d);
  ASSERT_TRUE(kg) << kg.error().mensaje;
  EXPECT_EQ(j(de(de((*kg)[0].respuesta, "unidades"), "a")), "3.75");
  EXPECT_EQ(j(de(de((*kg)[0].respuesta, "unidades"), "unidad")), "\"kg\"");
  EXPECT_EQ(j(de(de((*kg)[0].respuesta, "precio_medio"), "a")), "40000");

  // The figures are valid here, so only the unknown unit can cause the failure.
  d.ventas_a = {{1, plato("Vino", F(2), 50000, F(20000), "litro")}};
  auto litro = comparar_platos_por_margen(d);
  ASSERT_FALSE(litro);
  EXPECT_EQ(litro.error().clase, nucleo::ErrorNegocio::Clase::Interno);
  EXPECT_EQ(litro.error().mensaje, "KeyError: 'litro'");

  // Dish 1 is sound and comes first, yet the whole call fails because of dish 2; no partial list
  // is returned.
  d.ventas_a = {{1, plato("Agua", 1, 5000, 1000)}, {2, plato("Nada", 0, 5000, 1000)}};
  auto cero = comparar_platos_por_margen(d);
  ASSERT_FALSE(cero);
  EXPECT_EQ(cero.error().mensaje, "ZeroDivisionError: Fraction(n, 0)");
}

TEST(CompararPlatosPorMargen, FilasDeExportacionSegunLaPestana) {
  DatosPorPlato d;
  d.ventas_a = {{1, plato("X", 10, 100000, 40000)}};
  d.ventas_b = {{1, plato("X", 8, 72000, 32000)}};
  // Only B loses its name, so the label "X" below must come from A.
  d.ventas_b.at(1).nombre = ValorRespuesta::nulo();
  auto r = comparar_platos_por_margen(d);
  ASSERT_TRUE(r);
  const auto fila = [&](std::string_view pestana) { return j(filas_de_exportacion_por_plato(*r, pestana).at(0)); };
  // The change is a ratio and not a percentage: 20000 over 40000 is 0.5.
  EXPECT_EQ(fila("ganancia"),
            R"({"fila": "X", "a": 60000, "b": 40000, "dif": 20000, "var_pct": 0.5, "metodo": "observado", "motivo": null})");
  // 40000 over 10 and 32000 over 8 are both 4000, and a change of nothing gives 0.0, not null.
  EXPECT_EQ(fila("costo"),
            R"({"fila": "X", "a": 4000, "b": 4000, "dif": 0, "var_pct": 0.0, "metodo": "observado", "motivo": null})");
  // "plato" is not one of the tabs tested by name, so it falls through to what was sold. 28000
  // over 72000 is 0.38888..., kept to four decimals.
  EXPECT_EQ(fila("plato"),
            R"({"fila": "X", "a": 100000, "b": 72000, "dif": 28000, "var_pct": 0.3889, "metodo": "observado", )"
            R"("motivo": null})");
  // A dish sold only in B without a name is "None".
  d.ventas_a.clear();
  // With A empty, the row takes its name from B, which was set to null above.
  r = comparar_platos_por_margen(d);
  ASSERT_TRUE(r);
  EXPECT_EQ(j(de(filas_de_exportacion_por_plato(*r, "x").at(0), "fila")), "\"None\"");
}

// Builds one dish's entry for real_a or real_b. The real cost is the total for all its units, and
// a null cost comes with the reason for it.
Dict real(ValorRespuesta costo_real, int64_t unidades, ValorRespuesta margen_real, ValorRespuesta motivo) {
  return {{"costo_real", std::move(costo_real)},
          {"unidades", ValorRespuesta::entero(unidades)},
          {"margen_real", std::move(margen_real)},
          {"motivo", std::move(motivo)}};
}

TEST(CompararPlatos, CostoRealMedioDeCadaPlato) {
  const ValorRespuesta nulo = ValorRespuesta::nulo();
  DatosPorPlato d;
  d.ventas_a = {{1, plato("Pizza", 4, 60000, 20000)}, {2, plato("Pasta", 2, 30000, 9000)},
                {3, plato("Flan", 1, 5000, 2000)}};
  d.ventas_b = {{1, plato("Pizza", 4, 56000, 20000)}, {2, plato("Pasta", 2, 30000, 9000)},
                {3, plato("Flan", 1, 5000, 2000)}};
  // Dish 3 is left out of both real maps on purpose, to reach the case without any real-cost
  // entry.
  d.real_a = {{1, real(ValorRespuesta::entero(30000), 4, ValorRespuesta::entero(30000), nulo)},
              {2, real(ValorRespuesta::entero(10000), 2, ValorRespuesta::entero(20000), nulo)}};
  // Dish 2 has an entry in B but no cost in it, only a reason.
  d.real_b = {{1, real(ValorRespuesta::entero(27000), 4, ValorRespuesta::entero(29000), nulo)},
              {2, real(nulo, 2, nulo, ValorRespuesta::texto("sin costo real: Harina no tiene dos conteos"))}};
  auto r = comparar_platos_cargados(d, junio_contra_mayo());
  ASSERT_TRUE(r) << r.error().mensaje;
  const auto& filas = *de(*r, "filas").si_lista();
  ASSERT_EQ(filas.size(), 3u);
  // The average real cost is appended after the row was built, so it has to be the last key.
  EXPECT_EQ(filas[0].si_dict()->back().clave, "costo_real_medio");
  // 30000 over 4 is 7500 and 27000 over 4 is 6750; the difference of 750 over 6750 gives 0.1111.
  EXPECT_EQ(j(de(filas[0], "costo_real_medio")),
            R"({"a": 7500, "b": 6750, "dif": 750, "var_pct": 0.1111, "motivo_sin_pct": null, "unidad": "Gs.", )"
            R"j("metodo": "observado", "fuente": "contabilidad._cadena_de_costo (dos conteos, costo promedio de HOY)"})j");
  // The specific reason from the real-cost entry replaces the general one about missing data.
  EXPECT_EQ(j(de(de(filas[1], "costo_real_medio"), "motivo_sin_pct")),
            "\"sin costo real: Harina no tiene dos conteos\"");
  // Without an entry in either period there is no specific reason to pass on, so the general text
  // stands.
  EXPECT_EQ(j(de(de(filas[2], "costo_real_medio"), "motivo_sin_pct")),
            "\"sin datos en el período de comparación\"");
  EXPECT_EQ(j(de(*r, "sin_gastos_operativos")),
            "\"D130.2: los gastos operativos no se reparten por plato; quedan sólo en el total\"");
}

TEST(MargenEnBaja, LosQueCayeronDelMayorAlMenor) {
  DatosPorPlato d;
  // Effects: 7 and 5 -500, 3 -2000, 10 -200 (price up 100, cost up 300),
  // 9 -0.4 (cost up 40 hundredths), 11 -1500.2 and 12 -1500.4 (both shown
  // as -1500), 4 none, 8 +1000; 6 only in A, 2 only in B.
  d.ventas_a = {{3, plato("c", 1, 8000, 1000)}, {4, plato("d", 2, 20000, 4000)},
                {5, plato("e", 1, 9500, 1000)}, {6, plato("f", 1, 1, 9000)}, {7, plato("g", 1, 9500, 1000)},
                {8, plato("h", 1, 11000, 1000)}, {9, plato("i", F(1), 10000, F(5002, 5))},
                {10, plato("j", 1, 10100, 1300)}, {11, plato("k", F(1), 10000, F(12501, 5))},
                {12, plato("l", F(1), 10000, F(12502, 5))}};
  // Dishes 2 and 6 sell one unit at a loss of 8999 in a single period. Their profit moves by that
  // much, but all through volume, so neither may appear.
  d.ventas_b = {{2, plato("b", 1, 1, 9000)}, {3, plato("c", 1, 10000, 1000)}, {4, plato("d", 2, 20000, 4000)},
                {5, plato("e", 1, 10000, 1000)}, {7, plato("g", 1, 10000, 1000)}, {8, plato("h", 1, 10000, 1000)},
                {9, plato("i", 1, 10000, 1000)}, {10, plato("j", 1, 10000, 1000)},
                {11, plato("k", 1, 10000, 1000)}, {12, plato("l", 1, 10000, 1000)}};
  auto r = margen_en_baja_cargado(d, junio_contra_mayo());
  ASSERT_TRUE(r) << r.error().mensaje;
  EXPECT_EQ(j(de(*r, "cantidad")), "7");
  std::vector<std::string> ids, efectos;
  for (const ValorRespuesta& f : *de(*r, "filas").si_lista()) {
    ids.push_back(j(de(f, "id_producto")));
    efectos.push_back(j(de(f, "efecto_margen")));
  }
  // Dish 12 precedes 11 because -1500.4 is below -1500.2, although both read -1500; sorting by the
  // rounded effect would swap them. Dishes 5 and 7 tie exactly and stay in id order.
  EXPECT_EQ(ids, (std::vector<std::string>{"3", "12", "11", "5", "7", "10", "9"}));
  // The last one reads 0 and is still listed, since its exact effect is -0.4.
  EXPECT_EQ(efectos, (std::vector<std::string>{"-2000", "-1500", "-1500", "-500", "-500", "-200", "0"}));
  EXPECT_EQ(j(de(de(*r, "periodos"), "tipo")), "\"mes\"");

  // No sales in either period is a valid answer with a count of 0, not an error.
  d.ventas_a.clear();
  d.ventas_b.clear();
  r = margen_en_baja_cargado(d, junio_contra_mayo());
  ASSERT_TRUE(r);
  EXPECT_EQ(j(de(*r, "cantidad")), "0");
  EXPECT_EQ(j(de(*r, "filas")), "[]");
}

using PlatosEnBase = apoyo::BaseDeJunio;

// Goes through the functions that take a path, first with no sales stored and then with one dish
// sold in both months.
TEST_F(PlatosEnBase, SinVentasYConUnPlatoQueBajo) {
  auto vacio = comparar_platos(b.ruta(), junio_contra_mayo());
  ASSERT_TRUE(vacio) << vacio.error().mensaje;
  EXPECT_EQ(j(de(*vacio, "filas")), "[]");
  EXPECT_EQ(j(de(de(*vacio, "periodos"), "tipo")), "\"mes\"");
  EXPECT_EQ(j(de(*vacio, "sin_gastos_operativos")),
            "\"D130.2: los gastos operativos no se reparten por plato; quedan sólo en el total\"");

  // The two sales differ only in month and price, so the fall of 40000 - 45000 = -5000 is wholly a
  // price effect.
  b.linea(b.venta("2024-06-10 15:00:00", 40000), 1, 1000, "unidad", 40000, 1000000);
  b.linea(b.venta("2024-05-10 15:00:00", 45000), 1, 1000, "unidad", 45000, 1000000);
  auto baja = platos_con_margen_en_baja(b.ruta(), junio_contra_mayo());
  ASSERT_TRUE(baja) << baja.error().mensaje;
  EXPECT_EQ(j(de(*baja, "cantidad")), "1");
  EXPECT_EQ(j(de(de(*baja, "filas").si_lista()->at(0), "efecto_margen")), "-5000");
  // One dish sold in both months is a single row here too.
  auto platos = comparar_platos(b.ruta(), junio_contra_mayo());
  ASSERT_TRUE(platos) << platos.error().mensaje;
  EXPECT_EQ(de(*platos, "filas").si_lista()->size(), 1u);
}

}  // namespace
}  // namespace caja::comparacion
