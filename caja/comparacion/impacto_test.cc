/*
 * Checks the price estimate in two layers. The `EstimarImpacto` tests fill a `DatosDeImpacto` by
 * hand and call `estimar_con_datos`, which covers unit conversion, row order, missing prices and
 * rounding without a database. The `ImpactoEnBase` tests insert recipes, sales and purchases, then
 * check what `datos_para_impacto` gathers and how `impacto_de_precios` assembles the final answer.
 * Quantities are kept small and round so that each expected number can be redone by hand.
 */
#include "caja/comparacion/impacto.h"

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
using nucleo::ValorSql;
using precalculo::apoyo::medianoche;

// Unwraps the result unchecked, so `d` must not be zero.
Fraccion F(int64_t n, int64_t d = 1) { return *crear_fraccion(n, d); }

// One text per row, in row order, which lets a single comparison check both the values and the
// sorting. Values are in JSON form: strings keep their quotes and a missing value is `null`.
std::vector<std::string> columna(const ValorRespuesta& filas, std::string_view clave) {
  std::vector<std::string> r;
  for (const ValorRespuesta& f : *filas.si_lista()) r.push_back(j(de(f, clave)));
  return r;
}

// Ingredients: Harina (1) and Carne (2) by kg, Aceite (3) by litro, Sal (4)
// by g, Huevo (5) by unidad; 9 is not in the table.
DatosDeImpacto tabla() {
  DatosDeImpacto d;
  const char* nombres[] = {"Harina", "Carne", "Aceite", "Sal", "Huevo"};
  const char* unidades[] = {"kg", "kg", "litro", "g", "unidad"};
  // Ids start at 1, so the name at index `i` belongs to id `i + 1`.
  for (int64_t i = 0; i < 5; ++i) {
    d.nombres.emplace(i + 1, ValorSql::texto(nombres[i]));
    d.unidades.emplace(i + 1, unidades[i]);
  }
  return d;
}

TEST(EstimarImpacto, CadaIngredienteContraSusPreciosDeCompra) {
  DatosDeImpacto d = tabla();
  // Uses are in base units and deliberately not in name order. They convert to 3.5 kg, 0.25 kg, 1
  // litro and 5 g; id 9 has no unit, so its 40 stays 40.
  d.usos = {{1, F(3500000)}, {9, F(40)}, {2, F(250000)}, {3, F(1000000)}, {4, F(5000)}};
  // The two maps cover the possible cases: 1 and 2 have both prices, 3 only A's, 4 only B's and 9
  // neither.
  d.precios_a = {{1, F(12000)}, {2, F(12000)}, {3, F(201, 2)}};
  d.precios_b = {{1, F(10000)}, {2, F(10000)}, {4, F(80)}};
  // Not the usual dict, to show that the list is handed through without being looked into.
  d.platos_sin_receta.push_back(ValorRespuesta::texto("tal cual"));
  auto r = estimar_con_datos(d, F(-7000), Fecha{2024, 6, 5});
  ASSERT_TRUE(r) << r.error().mensaje;
  const ValorRespuesta& filas = de(r->respuesta, "filas");
  // By name, byte by byte: an id outside the table is named by its digits.
  EXPECT_EQ(columna(filas, "ingrediente"),
            (std::vector<std::string>{"\"9\"", "\"Aceite\"", "\"Carne\"", "\"Harina\"", "\"Sal\""}));
  EXPECT_EQ(columna(filas, "unidad"), (std::vector<std::string>{"null", "\"litro\"", "\"kg\"", "\"kg\"", "\"g\""}));
  EXPECT_EQ(columna(filas, "uso_teorico_a"), (std::vector<std::string>{"40.0", "1.0", "0.25", "3.5", "5.0"}));
  // Carne: 0.25 × (12000 - 10000) = 500. Harina: 3.5 × 2000 = 7000. The other three lack at least
  // one price and stay null, not 0.
  EXPECT_EQ(columna(filas, "impacto_estimado"), (std::vector<std::string>{"null", "null", "500", "7000", "null"}));
  EXPECT_EQ(columna(filas, "motivo"),
            (std::vector<std::string>{
                "\"sin compras de 9 en el período actual: no hay precio contra qué medir\"",
                "\"sin compras de Aceite en el período de comparación: no hay precio contra qué medir\"", "null",
                "null", "\"sin compras de Sal en el período actual: no hay precio contra qué medir\""}));

  const ValorRespuesta& nueve = filas.si_lista()->at(0);
  // For an ingredient outside the table the row's unit is null, while the price unit falls back to
  // "Gs./u".
  EXPECT_EQ(j(nueve),
            R"j({"id_ingrediente": 9, "ingrediente": "9", "unidad": null, "metodo": "estimación", )j"
            R"j("supuesto": ["receta de hoy", "precio medio de compra de cada período"], "uso_teorico_a": 40.0, )j"
            R"j("precio_compra": {"a": null, "b": null, "dif": null, "var_pct": null, "motivo_sin_pct": "sin datos en )j"
            R"j(el período de comparación", "unidad": "Gs./u", "metodo": "estimación", "fuente": "detalle_compras × )j"
            R"j(compras.fecha_compra"}, "impacto_estimado": null, "motivo": "sin compras de 9 en el período actual: no )j"
            R"j(hay precio contra qué medir"})j");
  // The one known price, 201/2, is still shown as 100.5; only the difference is left out.
  EXPECT_EQ(j(de(filas.si_lista()->at(1), "precio_compra")),
            R"j({"a": 100.5, "b": null, "dif": null, "var_pct": null, "motivo_sin_pct": "sin datos en el período de )j"
            R"j(comparación", "unidad": "Gs./litro", "metodo": "estimación", "fuente": "detalle_compras × )j"
            R"j(compras.fecha_compra"})j");

  ASSERT_EQ(r->ingredientes.size(), 5u);
  // The typed list follows the same order as the rows, so Harina is at index 3 in both.
  EXPECT_EQ(r->ingredientes[3].nombre, "Harina");
  EXPECT_EQ(r->ingredientes[3].id_ingrediente, 1);
  EXPECT_EQ(r->ingredientes[3].impacto, puro::Entero(7000));
  EXPECT_EQ(r->ingredientes[0].impacto, std::nullopt);

  // 7,500 of purchase prices against a cost effect of -7,000: the prices
  // more than explain it.
  auto resto = r->respuesta;
  // Position 3 depends on the order in which the answer's keys are written. `resto` is a copy, so
  // the rows read above are not affected.
  resto.si_dict()->erase(resto.si_dict()->begin() + 3);  // "filas"
  EXPECT_EQ(j(resto),
            R"j({"metodo": "estimación", "supuesto": ["receta de hoy", "precio medio de compra de cada período"], )j"
            R"j("aviso": "estimación: no se suma a los efectos observados ni los reconcilia", "suma_estimada": 7500, )j"
            R"j("efecto_costo_observado": -7000, "no_explicado_por_precios_de_compra": 500, )j"
            R"j("platos_sin_receta": ["tal cual"], "fecha_corte": "05/06/2024"})j");
}

TEST(EstimarImpacto, LaSumaRedondeaLoExactoYLoNoExplicadoSeSuma) {
  // Each case gives the inputs and the expected texts; `impactos` lists the row impacts by
  // ingredient name, joined with commas. In the second case each price rises by 52/5 - 10 = 0.4 on
  // a use of one unit, so the rows round to 0 and the exact 1.2 to 1. In the third, Carne gives
  // 0.5 × -5 = -2.5 and Harina 2.5: they round to -3 and 3 but cancel exactly in the sum. In the
  // last there are no rows, and the whole cost effect stays unexplained.
  struct Caso {
    const char* nombre;
    std::vector<std::pair<int64_t, Fraccion>> usos;
    std::map<int64_t, Fraccion> precios_a, precios_b;
    Fraccion efecto_costo;
    std::string impactos, suma, observado, no_explicado;
  } casos[] = {
      {"2,000 más por kg sobre 3.5 kg", {{1, F(3500000)}}, {{1, F(12000)}}, {{1, F(10000)}}, F(-7000), "7000",
       "7000", "-7000", "0"},
      {"tres de 0.4", {{1, F(1000000)}, {2, F(1000000)}, {5, F(1000)}}, {{1, F(52, 5)}, {2, F(52, 5)}, {5, F(52, 5)}},
       {{1, F(10)}, {2, F(10)}, {5, F(10)}}, F(0), "0,0,0", "1", "0", "1"},
      {"medios alejados del cero", {{1, F(500000)}, {2, F(500000)}}, {{1, F(15)}, {2, F(10)}}, {{1, F(10)}, {2, F(15)}},
       F(-5, 2), "-3,3", "0", "-3", "-3"},
      {"nada vendido en A", {}, {{1, F(12000)}}, {{1, F(10000)}}, F(-1500), "", "0", "-1500", "-1500"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // A fresh table for each case, so that no uses or prices carry over from the one before.
    DatosDeImpacto d = tabla();
    d.usos = c.usos;
    d.precios_a = c.precios_a;
    d.precios_b = c.precios_b;
    auto r = estimar_con_datos(d, c.efecto_costo, std::nullopt);
    ASSERT_TRUE(r) << r.error().mensaje;
    std::string impactos;
    for (const std::string& s : columna(de(r->respuesta, "filas"), "impacto_estimado"))
      impactos += (impactos.empty() ? "" : ",") + s;
    EXPECT_EQ(impactos, c.impactos);
    EXPECT_EQ(j(de(r->respuesta, "suma_estimada")), c.suma);
    EXPECT_EQ(j(de(r->respuesta, "efecto_costo_observado")), c.observado);
    EXPECT_EQ(j(de(r->respuesta, "no_explicado_por_precios_de_compra")), c.no_explicado);
    EXPECT_EQ(j(de(r->respuesta, "fecha_corte")), "null");
  }
}

TEST(EstimarImpacto, UnaUnidadDesconocidaNoSeEstima) {
  DatosDeImpacto d = tabla();
  // "litro" is in the unit table and "litros" is not. Unlike an ingredient missing from the table,
  // which keeps its base units, a unit that is present but unknown refuses the whole estimate,
  // even with no prices loaded.
  d.unidades[3] = "litros";
  d.usos = {{3, F(1000)}};
  auto r = estimar_con_datos(d, F(0), std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().clase, nucleo::ErrorNegocio::Clase::Valor);
  EXPECT_EQ(r.error().mensaje, "Unidad desconocida: 'litros'");
}

class ImpactoEnBase : public apoyo::BaseDeJunio {
 protected:
  // Recipe quantities are in mg per 1000 base units of the dish, that is per unit sold, and waste
  // is in basis points: 1000 is 10 %.
  ImpactoEnBase() {
    // Milanesa: 200 g of Harina a unit with 10 % waste; Pollo: 100 g of
    // Harina and 300 g of Carne; Gaseosa: a syrup without a recipe.
    b.sql("INSERT INTO preparados (id, nombre, nombre_normalizado, unidad_medida) VALUES (1, 'Jarabe', 'jarabe', "
          "'litro');"
          "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base, merma_puntos_basicos) VALUES "
          "(1, 1, 200000, 1000, 1000), (2, 1, 100000, 1000, 0), (2, 2, 300000, 1000, 0);"
          "INSERT INTO recetas (id_producto, id_subreceta, cantidad_base, por_base) VALUES (3, 1, 500, 1000)");
  }
  // A `base` of 1000 is one unit. The cost is stored in hundredths, so `importe * 40` makes it 40
  // % of the amount.
  void vendido(const std::string& fecha, int64_t producto, int64_t base, int64_t importe) const {
    b.linea(b.venta(fecha, importe), producto, base, "unidad", importe, importe * 40);
  }
  // The price is stored in hundredths per 1000000 mg, so `valor_por_kg` comes back unchanged as
  // the average per kg. `max(id)` picks the purchase inserted just before, so the two statements
  // must stay together and in this order.
  void compra(const std::string& fecha, int64_t ingrediente, int64_t base, int64_t valor_por_kg) const {
    b.sql("INSERT INTO compras (fecha_compra, total) VALUES ('" + fecha + "', 0)");
    b.sql("INSERT INTO detalle_compras (id_compra, id_ingrediente, cantidad_base, precio_valor, precio_por_base) "
          "VALUES ((SELECT max(id) FROM compras), " + std::to_string(ingrediente) + ", " + std::to_string(base) +
          ", " + std::to_string(valor_por_kg * 100) + ", 1000000)");
  }
  // Hands the cut-off straight to `datos_para_impacto`, without going through the cut-off reader.
  // Midnight of 1 July is not before the end of June, so the flag turns waste on; without it there
  // is no cut-off and no waste.
  Res<DatosDeImpacto> datos(bool con_corte_despues_de_a) {
    const auto p = junio_contra_mayo();
    auto ventas = cargar_platos_de_ambos_periodos(b.ruta(), p);
    EXPECT_TRUE(ventas);
    const std::optional<std::string> c =
        con_corte_despues_de_a ? std::optional(medianoche("2024-07-01")) : std::nullopt;
    return datos_para_impacto(b.ruta(), *rango_utc_del_periodo(p.a), *rango_utc_del_periodo(p.b), c,
                              ventas->ventas_a);
  }
};

TEST_F(ImpactoEnBase, ExplotaLoVendidoEnAYDejaAparteLoQueNoTieneReceta) {
  vendido("2024-06-10 15:00:00", 1, 2000, 90000);
  vendido("2024-06-11 15:00:00", 2, 1000, 30000);
  vendido("2024-06-12 15:00:00", 3, 1000, 8000);
  vendido("2024-05-12 15:00:00", 2, 5000, 150000);  // B's sales explode nothing
  compra("2024-06-02 10:00:00", 1, 10000000, 12000);
  compra("2024-05-02 10:00:00", 1, 10000000, 10000);
  compra("2024-05-03 10:00:00", 2, 10000000, 30000);

  auto d = datos(false);
  ASSERT_TRUE(d) << d.error().mensaje;
  // Gaseosa was sold in A too, but its syrup has no recipe: it appears among the refused dishes
  // and adds no third ingredient.
  ASSERT_EQ(d->usos.size(), 2u);
  EXPECT_EQ(d->usos[0].first, 1);
  EXPECT_EQ(d->usos[0].second, F(500000));  // 2 x 200 g + 100 g, in mg
  EXPECT_EQ(d->usos[1].first, 2);
  EXPECT_EQ(d->usos[1].second, F(300000));
  EXPECT_EQ(valor_a_json(ValorRespuesta::lista(d->platos_sin_receta)),
            R"j([{"id_producto": 3, "plato": "Gaseosa", "motivo": "El preparado 'Jarabe' no tiene receta cargada: no )j"
            R"j(se puede vender un plato que lo usa"}])j");
  EXPECT_EQ(d->precios_a.at(1), F(12000));
  // Carne was bought only in May, so A has no entry for it at all, rather than a price of zero.
  EXPECT_FALSE(d->precios_a.count(2));
  EXPECT_EQ(d->precios_b.at(2), F(30000));
  // No dish sold uses Aceite, yet its unit is there: names and units are read for the whole table.
  EXPECT_EQ(d->unidades.at(3), "litro");
  EXPECT_EQ(py::celda_a_str(d->nombres.at(2)), "Carne");

  // A period that ends by the cut-off counts each line's waste.
  auto con_merma = datos(true);
  ASSERT_TRUE(con_merma) << con_merma.error().mensaje;
  // Milanesa's 400000 mg grow by 10 % to 440000, plus Pollo's 100000. Carne stays the same because
  // its recipe line has no waste.
  EXPECT_EQ(con_merma->usos[0].second, F(540000));
  EXPECT_EQ(con_merma->usos[1].second, F(300000));
}

TEST_F(ImpactoEnBase, LaRespuestaJuntaLoObservadoYLoEstimado) {
  // Identical sales and costs in both periods make the observed change exactly 0, so whatever the
  // estimate shows comes from the purchase prices alone.
  vendido("2024-06-10 15:00:00", 1, 2000, 90000);
  vendido("2024-05-10 15:00:00", 1, 2000, 90000);
  compra("2024-06-02 10:00:00", 1, 10000000, 12000);
  compra("2024-05-02 10:00:00", 1, 10000000, 10000);
  // Falls inside June, before A ends, so waste is not counted: the use is 0.4 kg and not 0.44.
  corte = Fecha{2024, 6, 5};

  auto r = impacto_de_precios(b.ruta(), junio_contra_mayo());
  ASSERT_TRUE(r) << r.error().mensaje;
  std::vector<std::string> claves;
  for (const auto& e : *r->si_dict()) claves.push_back(e.clave);
  EXPECT_EQ(claves, (std::vector<std::string>{"periodos", "observado", "estimaciones"}));
  const ValorRespuesta& observado = de(*r, "observado");
  EXPECT_EQ(j(de(de(observado, "total_local"), "total")), "0");
  EXPECT_EQ(j(de(de(observado, "total_local"), "nota")), "null");
  ASSERT_EQ(de(observado, "por_plato").si_lista()->size(), 1u);
  EXPECT_EQ(j(de(de(observado, "por_plato").si_lista()->at(0), "estado")), "\"en los dos períodos\"");
  const ValorRespuesta& estimado = de(de(*r, "estimaciones"), "por_ingrediente");
  // 0.4 kg × (12000 - 10000) = 800. With an observed cost effect of 0, the unexplained part is 0 +
  // 800.
  EXPECT_EQ(columna(de(estimado, "filas"), "impacto_estimado"), (std::vector<std::string>{"800"}));  // 0.4 kg
  EXPECT_EQ(j(de(estimado, "suma_estimada")), "800");
  EXPECT_EQ(j(de(estimado, "no_explicado_por_precios_de_compra")), "800");
  EXPECT_EQ(j(de(estimado, "fecha_corte")), "\"05/06/2024\"");

  // A store that cannot be read ends the request.
  contabilidad::costos::usar_lector_de_corte(
      [](const std::filesystem::path&) -> puro::Resultado<std::optional<Fecha>, std::string> {
        return puro::falla(std::string("kelp.db ilegible"));
      });
  // The observed part does not depend on the cut-off and is worked out before it is read, yet the
  // request returns the error and no partial answer.
  auto mal = impacto_de_precios(b.ruta(), junio_contra_mayo());
  ASSERT_FALSE(mal);
  EXPECT_EQ(mal.error().clase, nucleo::ErrorNegocio::Clase::Interno);
}

}  // namespace
}  // namespace caja::comparacion
