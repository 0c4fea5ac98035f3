/*
 * Checks how B follows from A, which error wins when a request breaks several rules, the exact
 * text of the answer's block and the earlier windows. The tests that depend on today first fix the
 * clock at noon of a chosen day and keep that object alive while they call the code. The window
 * tests fill ParametrosComparacion by hand instead, so they need no clock.
 */
#include "caja/comparacion/periodos.h"

#include <gtest/gtest.h>

#include <string>

#include "caja/valor_json.h"

namespace caja::comparacion {
namespace {

using nucleo::ErrorNegocio;

// Noon in Paraguay (15:00 UTC) of the day.
puro::tiempo::HoraFijaDelHilo hoy_es(Fecha dia) { return puro::tiempo::HoraFijaDelHilo({dia, 15 * 3600, 0}); }

std::string d(Fecha f) { return puro::tiempo::fecha_dd_mm_aaaa(f); }

// Each row gives A and the B expected from it. A whole March as "mes" is set against the whole of
// February, while 15 to 20 March takes the first 6 days of February, so only the former is
// adjusted. The last row shows that an unknown tipo passes when the mode is not "espejo", and that
// 1 January 2024 to 1 January 2025 is 367 days with both ends counted.
TEST(ArmarPeriodos, DerivaBSegunElModoYElTipo) {
  const auto hora = hoy_es({2025, 6, 15});
  const struct {
    Fecha desde, hasta;
    std::string tipo, modo;
    std::string b_desde, b_hasta;
    int64_t dias_a, dias_b;
    std::string nota;  // "" none
  } casos[] = {
      {{2025, 3, 10}, {2025, 3, 16}, "rango", "espejo", "03/03/2025", "09/03/2025", 7, 7, ""},
      {{2025, 3, 1}, {2025, 3, 31}, "mes", "espejo", "01/02/2025", "28/02/2025", 31, 28, "febrero tiene 28 días"},
      {{2025, 3, 15}, {2025, 3, 20}, "mes", "espejo", "01/02/2025", "06/02/2025", 6, 6, ""},
      {{2025, 3, 12}, {2025, 3, 18}, "semana", "espejo", "05/03/2025", "11/03/2025", 7, 7, ""},
      {{2024, 2, 29}, {2024, 2, 29}, "rango", "anio_anterior", "28/02/2023", "28/02/2023", 1, 1,
       "29/02 -> 28/02 del año anterior"},
      {{2024, 1, 1}, {2025, 1, 1}, "trimestre", "anio_anterior", "01/01/2023", "01/01/2024", 367, 366, ""},
  };
  for (const auto& c : casos) {
    auto p = armar_periodos(c.desde, c.hasta, c.tipo, c.modo, std::nullopt, std::nullopt);
    ASSERT_TRUE(p) << d(c.desde) << " " << p.error().mensaje;
    EXPECT_EQ(d(p->b.desde), c.b_desde) << d(c.desde);
    EXPECT_EQ(d(p->b.hasta), c.b_hasta) << d(c.desde);
    EXPECT_EQ(p->a.dias, c.dias_a) << d(c.desde);
    EXPECT_EQ(p->b.dias, c.dias_b) << d(c.desde);
    EXPECT_EQ(p->nota.value_or(""), c.nota) << d(c.desde);
    // An adjusted B and a note go together: the rows without a note expect recortado to be false,
    // even where the lengths differ.
    EXPECT_EQ(p->recortado, !c.nota.empty()) << d(c.desde);
    EXPECT_EQ(p->largo_distinto, c.dias_a != c.dias_b) << d(c.desde);
    EXPECT_FALSE(p->en_curso);
    EXPECT_EQ(p->tipo, c.tipo);
  }

  // The chosen pair is taken as it is, 3 days against A's 7, with no stretching to A's length.
  auto elegido = armar_periodos({2025, 3, 10}, {2025, 3, 16}, "rango", "elegido", Fecha{2024, 1, 1}, Fecha{2024, 1, 3});
  ASSERT_TRUE(elegido);
  EXPECT_EQ(elegido->b, (PeriodoComparado{3, {2024, 1, 1}, {2024, 1, 3}}));
}

TEST(ArmarPeriodos, CortaAEnHoyYRechazaEnOrden) {
  const auto hora = hoy_es({2025, 3, 15});
  // B must follow from A after the cut. A becomes 10 to 15 March, 6 days, so B is the 6 days that
  // end on the 9th; the uncut range would have given 11.
  auto p = armar_periodos({2025, 3, 10}, {2025, 3, 20}, "rango", "espejo", std::nullopt, std::nullopt);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->a, (PeriodoComparado{6, {2025, 3, 10}, {2025, 3, 15}}));
  EXPECT_TRUE(p->en_curso);
  EXPECT_EQ(p->b, (PeriodoComparado{6, {2025, 3, 4}, {2025, 3, 9}}));

  // Some rows break two rules at once to fix the order of the checks: the reversed A with mode
  // "semanal" must report its dates. In the row from 20 March the message names 15 March as
  // 'hasta', because A is cut at today before it is checked.
  const struct {
    Fecha desde, hasta;
    std::string tipo, modo;
    std::optional<Fecha> c_desde, c_hasta;
    std::string error;
  } casos[] = {
      {{2025, 3, 10}, {2025, 3, 16}, "rango", "semanal", {}, {}, "modo de comparación desconocido: 'semanal'"},
      {{2025, 3, 12}, {2025, 3, 10}, "rango", "semanal", {}, {},
       "la fecha 'desde' (12/03/2025) es posterior a 'hasta' (10/03/2025)"},
      {{2025, 3, 20}, {2025, 3, 25}, "rango", "espejo", {}, {},
       "la fecha 'desde' (20/03/2025) es posterior a 'hasta' (15/03/2025)"},
      {{2024, 1, 1}, {2025, 1, 2}, "rango", "espejo", {}, {}, "el período no puede superar 366 días"},
      {{2025, 3, 10}, {2025, 3, 16}, "trimestre", "espejo", {}, {}, "tipo de período desconocido: 'trimestre'"},
      {{2025, 3, 10}, {2025, 3, 16}, "rango", "elegido", Fecha{2024, 1, 1}, {},
       "modo 'elegido' necesita las fechas de comparación"},
      {{2025, 3, 10}, {2025, 3, 16}, "rango", "elegido", Fecha{2024, 1, 5}, Fecha{2024, 1, 3},
       "la fecha 'desde' (05/01/2024) es posterior a 'hasta' (03/01/2024)"},
      {{2025, 3, 10}, {2025, 3, 16}, "rango", "elegido", Fecha{2023, 1, 1}, Fecha{2024, 1, 3},
       "el período no puede superar 366 días"},
  };
  for (const auto& c : casos) {
    auto r = armar_periodos(c.desde, c.hasta, c.tipo, c.modo, c.c_desde, c.c_hasta);
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error().clase, ErrorNegocio::Clase::Valor);
    EXPECT_EQ(r.error().mensaje, c.error);
  }
  // B would begin before the calendar does.
  auto r = armar_periodos({1, 1, 1}, {1, 1, 5}, "rango", "espejo", std::nullopt, std::nullopt);
  ASSERT_FALSE(r);
  // A itself is valid here, so the failure comes from going back 5 days from 1 January of year 1,
  // and its class differs from the Valor of the rows above.
  EXPECT_EQ(r.error().clase, ErrorNegocio::Clase::FueraDeRango);
}

// The Monday and the Sunday of one week must give the same start, which covers both ends of the
// step back: 0 days and 6.
TEST(InicioDelPeriodoActual, SemanaDesdeElLunesYMesDesdeElPrimero) {
  const struct {
    Fecha hoy;
    std::string tipo;
    Fecha desde;
  } casos[] = {
      {{2025, 3, 10}, "semana", {2025, 3, 10}},  // a Monday
      {{2025, 3, 16}, "semana", {2025, 3, 10}},  // a Sunday
      {{2025, 3, 1}, "mes", {2025, 3, 1}},
      {{2025, 3, 16}, "mes", {2025, 3, 1}},
  };
  for (const auto& c : casos) {
    // Declared inside the loop so that each case has its own today, released before the next one
    // sets another.
    const auto hora = hoy_es(c.hoy);
    auto r = inicio_del_periodo_actual(c.tipo);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->first, c.desde) << d(c.hoy) << " " << c.tipo;
    EXPECT_EQ(r->second, c.hoy);
  }
  const auto hora = hoy_es({2025, 3, 16});
  // The kind is matched exactly: "Semana" with a capital is refused like any unknown word.
  for (const std::string tipo : {"rango", "anio", "", "Semana"}) {
    auto r = inicio_del_periodo_actual(tipo);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().clase, ErrorNegocio::Clase::Valor);
    EXPECT_EQ(r.error().mensaje, "un período de tipo 'rango' necesita desde y hasta");
  }
}

TEST(DescribirPeriodos, EscribeElBloqueEnSuOrden) {
  const auto hora = hoy_es({2025, 6, 15});
  auto mes = armar_periodos({2025, 3, 1}, {2025, 3, 31}, "mes", "espejo", std::nullopt, std::nullopt);
  ASSERT_TRUE(mes);
  // Compared as a whole text because the order of the keys is part of the answer, which a search
  // key by key would not notice.
  EXPECT_EQ(valor_a_json(describir_periodos(*mes)),
            R"({"a": {"desde": "01/03/2025", "hasta": "31/03/2025", "dias": 31, "en_curso": false}, )"
            R"("b": {"desde": "01/02/2025", "hasta": "28/02/2025", "dias": 28}, "tipo": "mes", "modo": "espejo", )"
            R"("recortado": true, "nota": "febrero tiene 28 días", "largo_distinto": true, )"
            R"("aviso": "los períodos no tienen el mismo largo"})");
  auto rango = armar_periodos({2025, 3, 10}, {2025, 3, 16}, "rango", "espejo", std::nullopt, std::nullopt);
  ASSERT_TRUE(rango);
  const std::string j = valor_a_json(describir_periodos(*rango));
  EXPECT_NE(j.find(R"("recortado": false, "nota": null, "largo_distinto": false, "aviso": null})"), std::string::npos)
      << j;
}

// A has 1 day and B has 2, so a window of 1 day proves that the length comes from A, and its end
// on 13 March that the anchor is B.
TEST(VentanasAnteriores, ContiguasDelLargoDeAYLaMasViejaPrimero) {
  ParametrosComparacion p;
  p.a = {1, {2025, 3, 16}, {2025, 3, 16}};
  p.b = {2, {2025, 3, 14}, {2025, 3, 15}};
  auto cero = ventanas_anteriores(p, 0);
  ASSERT_TRUE(cero);
  EXPECT_TRUE(cero->empty());
  auto tres = ventanas_anteriores(p, 3);
  ASSERT_TRUE(tres);
  EXPECT_EQ(*tres, (std::vector<PeriodoComparado>{{1, {2025, 3, 11}, {2025, 3, 11}},
                                                  {1, {2025, 3, 12}, {2025, 3, 12}},
                                                  {1, {2025, 3, 13}, {2025, 3, 13}}}));
  // Only dias changes; a.desde and a.hasta still describe one day, which shows that the windows
  // read the count and not the dates.
  p.a.dias = 7;
  auto semanas = ventanas_anteriores(p, 2);
  ASSERT_TRUE(semanas);
  EXPECT_EQ(*semanas, (std::vector<PeriodoComparado>{{7, {2025, 2, 28}, {2025, 3, 6}}, {7, {2025, 3, 7}, {2025, 3, 13}}}));

  // Near year 1: the windows that fit are given, one more is out of range.
  p.a = {14, {1, 3, 1}, {1, 3, 14}};
  p.b = {14, {1, 2, 15}, {1, 2, 28}};
  auto caben = ventanas_anteriores(p, 3);
  ASSERT_TRUE(caben);
  // Going back from 14 February of year 1, the three windows start on 1 February, 18 January and 4
  // January. A fourth would end on 3 January and start before the calendar, and then the whole
  // call fails instead of giving the three that fit.
  EXPECT_EQ(caben->front(), (PeriodoComparado{14, {1, 1, 4}, {1, 1, 17}}));
  auto no_caben = ventanas_anteriores(p, 4);
  ASSERT_FALSE(no_caben);
  EXPECT_EQ(no_caben.error().clase, ErrorNegocio::Clase::FueraDeRango);
}

}  // namespace
}  // namespace caja::comparacion
