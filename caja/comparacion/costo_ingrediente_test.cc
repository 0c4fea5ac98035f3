/*
 * Checks the ingredient comparison first on hand-built indexes and then through the database. The
 * first test covers row order, key order, units, reasons and the empty case on one small data set
 * whose ids each stand for a different situation. The fixture test runs the full path from periods
 * to answer, including a period that is rejected.
 */
#include "caja/comparacion/costo_ingrediente.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caja/comparacion/apoyo_pruebas.h"

namespace caja::comparacion {
namespace {

using apoyo::de;
using apoyo::T;
using apoyo::j;
using apoyo::junio_contra_mayo;
using nucleo::ValorRespuesta;
using Dict = ValorRespuesta::Dict;

ValorRespuesta F(double x) { return ValorRespuesta::calculado(x); }
const ValorRespuesta kNulo = ValorRespuesta::nulo();

// An entry of the real-cost report: with two counts when `uso_real` is
// given, else with its reason.
Dict entrada(int64_t id, ValorRespuesta nombre, ValorRespuesta unidad, double uso, std::optional<double> uso_real,
             ValorRespuesta motivo = kNulo) {
  // Costs are 1000 per unit of use, so a use of 2.5 costs 2500. Without uso_real both real values
  // are null together, as for an ingredient that lacks two counts.
  return {{"id_ingrediente", ValorRespuesta::entero(id)},
          {"ingrediente", std::move(nombre)},
          {"unidad", std::move(unidad)},
          {"uso_teorico", F(uso)},
          {"costo_teorico", F(uso * 1000)},
          {"merma_declarada", F(0.0)},
          {"diferencia_de_conteo", F(0.0)},
          {"uso_real", uso_real ? F(*uso_real) : kNulo},
          {"costo_real", uso_real ? F(*uso_real * 1000) : kNulo},
          {"motivo", std::move(motivo)}};
}

TEST(CostoIngrediente, ParesPorIngredienteConSusMotivos) {
  // Ids 4 and 9 share a name to exercise the tie by id, and 9 has an empty reason and a null unit.
  const IndiceDeCosto a = {
      {1, entrada(1, T("Tomate"), T("kg"), 2.0, 2.5)},
      {4, entrada(4, T("Aceite"), T("litro"), 1.0, std::nullopt, T("un solo conteo en el período"))},
      {9, entrada(9, T("Aceite"), kNulo, 1.0, std::nullopt, T(""))},
  };
  // Id 1 changes name and unit here, which shows that A's entry supplies both; id 7 exists only in
  // this period.
  const IndiceDeCosto b = {
      {1, entrada(1, T("Tomate viejo"), T("g"), 1.0, std::nullopt, T("sin conteos"))},
      {4, entrada(4, T("Aceite"), T("litro"), 2.0, std::nullopt, T("sin conteos"))},
      {7, entrada(7, T("Ajo"), T("kg"), 0.5, std::nullopt)},
      {9, entrada(9, T("Aceite"), kNulo, 0.0, std::nullopt)},
  };
  const auto r = comparar_indices_de_ingredientes(a, b, junio_contra_mayo());
  ASSERT_TRUE(r) << r.error().mensaje;
  // The keys are collected into a list because their order is part of what is checked, not just
  // their presence.
  std::vector<std::string> claves;
  for (const auto& e : *r->respuesta.si_dict()) claves.push_back(e.clave);
  EXPECT_EQ(claves, (std::vector<std::string>{"periodos", "filas", "no_mide"}));
  EXPECT_EQ(j(de(r->respuesta, "no_mide")),
            "\"el uso/costo real vale sólo para ingredientes con dos conteos aprobados en el período elegido; el "
            "teórico siempre se sabe\"");

  const auto& filas = *de(r->respuesta, "filas").si_lista();
  std::vector<std::string> orden;
  for (const ValorRespuesta& f : filas) orden.push_back(j(de(f, "id_ingrediente")) + " " + *de(f, "ingrediente").si_texto());
  // By name, two of one name by id.
  EXPECT_EQ(orden, (std::vector<std::string>{"4 Aceite", "9 Aceite", "7 Ajo", "1 Tomate"}));

  // Tomate sorts last of the four rows, hence index 3.
  const ValorRespuesta& tomate = filas[3];
  std::vector<std::string> de_la_fila;
  for (const auto& e : *tomate.si_dict()) de_la_fila.push_back(e.clave);
  EXPECT_EQ(de_la_fila, (std::vector<std::string>{"id_ingrediente", "ingrediente", "unidad", "uso_teorico", "uso_real",
                                                  "costo_teorico", "costo_real", "merma_declarada",
                                                  "diferencia_de_conteo"}));
  EXPECT_EQ(j(de(tomate, "unidad")), "\"kg\"");
  // Counted twice in A only: B's reason alone (A's entry carries none).
  EXPECT_EQ(j(de(tomate, "uso_real")),
            R"j({"a": 2.5, "b": null, "dif": null, "var_pct": null, "motivo_sin_pct": "sin conteos", "unidad": "kg", )j"
            R"j("metodo": "observado", "fuente": "contabilidad._cadena_de_costo (uso/costo teórico siempre; real con dos conteos)"})j");
  // Money values carry "Gs." although the ingredient itself is measured in kg.
  EXPECT_EQ(j(de(de(tomate, "costo_real"), "unidad")), "\"Gs.\"");
  // The change is a ratio to B, not a percentage: (2.0 - 1.0) / 1.0 = 1.0.
  EXPECT_EQ(j(de(de(tomate, "uso_teorico"), "var_pct")), "1.0");
  EXPECT_EQ(j(de(de(tomate, "uso_teorico"), "motivo_sin_pct")), "null");
  // Neither period has a real cost, so both reasons appear, A's first, joined by a semicolon.
  EXPECT_EQ(j(de(de(filas[0], "costo_real"), "motivo_sin_pct")), "\"un solo conteo en el período; sin conteos\"");

  // Only in B: its name and unit; A's side null throughout.
  EXPECT_EQ(j(de(filas[2], "unidad")), "\"kg\"");
  // Streaming the key names the value that failed, since the loop reports every failure from one
  // line.
  for (const char* k : {"uso_teorico", "uso_real", "costo_teorico", "costo_real", "merma_declarada", "diferencia_de_conteo"})
    EXPECT_EQ(j(de(de(filas[2], k), "a")), "null") << k;
  // A null unit is "None" where the unit is the ingredient's; no reason
  // text is kept as it comes.
  EXPECT_EQ(j(de(filas[1], "unidad")), "null");
  EXPECT_EQ(j(de(de(filas[1], "merma_declarada"), "unidad")), "\"None\"");
  EXPECT_EQ(j(de(de(filas[1], "costo_teorico"), "unidad")), "\"Gs.\"");
  // A's reason is empty and B's is null, so there is no text to put in place of the one variacion
  // gives.
  EXPECT_EQ(j(de(de(filas[1], "uso_real"), "motivo_sin_pct")), "\"sin datos en el período de comparación\"");
  // Both sides are present here, 1.0 against 0.0; it is the zero base that leaves no percentage.
  EXPECT_EQ(j(de(de(filas[1], "uso_teorico"), "motivo_sin_pct")), "\"sin ventas en el período de comparación\"");

  // The size is asserted before indexing, and the export rows must follow the same order as the
  // answer rows.
  ASSERT_EQ(r->filas.size(), 4u);
  EXPECT_EQ(r->filas[3].ingrediente, "Tomate");
  std::vector<std::string> valores;
  for (const auto& [k, v] : r->filas[3].valores) valores.push_back(k);
  EXPECT_EQ(valores, (std::vector<std::string>{"uso_teorico", "uso_real", "costo_teorico", "costo_real",
                                               "merma_declarada", "diferencia_de_conteo"}));

  // Two empty indexes are a valid comparison with no rows, not an error.
  const auto vacio = comparar_indices_de_ingredientes({}, {}, junio_contra_mayo());
  ASSERT_TRUE(vacio);
  EXPECT_EQ(j(de(vacio->respuesta, "filas")), "[]");
}

class CostoIngredienteSobreLaBase : public apoyo::BaseDeJunio {};

TEST_F(CostoIngredienteSobreLaBase, UnInformePorPeriodo) {
  auto r = comparar_costo_ingrediente(b.ruta(), junio_contra_mayo());
  ASSERT_TRUE(r) << r.error().mensaje;
  const auto& filas = *de(*r, "filas").si_lista();
  // Stops the test here if there are no rows, since the checks below read filas[0].
  ASSERT_FALSE(filas.empty());
  EXPECT_EQ(j(de(*r, "periodos")), j(describir_periodos(junio_contra_mayo())));
  // Without counts nothing real is known, in either period.
  EXPECT_NE(j(de(de(filas[0], "uso_real"), "motivo_sin_pct")), "null");
  EXPECT_EQ(j(de(de(filas[0], "uso_real"), "a")), "null");

  // Both dates are valid on their own; only their order is wrong, with the start one day after the
  // end.
  ParametrosComparacion malo = junio_contra_mayo();
  malo.b.desde = {2024, 6, 2};
  malo.b.hasta = {2024, 6, 1};
  const auto error = comparar_costo_ingrediente(b.ruta(), malo);
  ASSERT_FALSE(error);
  // Only the first 13 characters are compared, enough to tell which field the message is about.
  EXPECT_EQ(error.error().mensaje.substr(0, 13), "la fecha 'des");
}

}  // namespace
}  // namespace caja::comparacion
