/*
 * Checks the table of cuts, the row keys and the three ways of pairing, mostly on answers built by
 * hand and compared as JSON text, so that key order and the difference between 1 and 1.0 count
 * too. The helper `comparar` feeds two lists of rows straight to comparar_respuestas_de_corte,
 * with June 2024 (30 days) as A and May (31 days) as B. Only the last test goes through
 * comparar_corte and a real database. Several tests assign a second result to the same `r`, which
 * ends the life of references taken from the first.
 */
#include "caja/comparacion/cortes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caja/comparacion/apoyo_pruebas.h"
#include "caja/informes/metricas.h"

namespace caja::comparacion {
namespace {

using apoyo::de;
using apoyo::I;
using apoyo::T;
using apoyo::j;
using apoyo::junio_contra_mayo;
using nucleo::ValorRespuesta;
using Dict = ValorRespuesta::Dict;
using Lista = ValorRespuesta::Lista;


// Wraps rows in the shape the metrics answer with, so the header fields that the comparison copies
// are present.
ValorRespuesta respuesta(Lista filas, int64_t excluidas = 0) {
  return informes::resultado_metrica({"qué mide", "qué no mide", "ninguna"}, std::move(filas), excluidas);
}

// `clave` must name an existing cut, because the lookup is dereferenced unchecked. B reports 3
// excluded rows and A none, so a swap of the two counts would show.
Res<CorteComparado> comparar(std::string_view clave, Lista a, Lista b) {
  return comparar_respuestas_de_corte(*buscar_corte(clave), "reportes.x", respuesta(std::move(a)),
                                      respuesta(std::move(b), 3), junio_contra_mayo());
}

// A cut as one line: key|columns|measures (unit, "+" when a sum)|pairing.
std::string describir(const DefinicionCorte& c) {
  // A missing unit prints as empty parentheses, which tells "desvio_aplicado()+" from a measure
  // with a fixed unit.
  std::string r = c.clave + "|";
  for (const std::string& col : c.columnas) r += col + ",";
  r += "|";
  for (const MedidaCorte& m : c.medidas) r += m.clave + "(" + m.unidad.value_or("") + ")" + (m.aditiva ? "+" : "") + ";";
  return r + "|" + std::string(texto_de_emparejar(c.emparejar));
}

// The whole table is spelled out, so a change to a key, column, unit, sum flag, pairing or
// position has to be repeated here.
TEST(Cortes, LaTablaDeLosVeintiDos) {
  std::vector<std::string> tabla;
  for (const DefinicionCorte& c : CORTES) {
    tabla.push_back(describir(c));
    EXPECT_NE(informes::buscar_metrica(c.clave), nullptr) << c.clave;
    // Comparing addresses also proves the keys unique: the search returns the first match, so a
    // repeated key would give the address of the earlier entry.
    EXPECT_EQ(buscar_corte(c.clave), &c);
  }
  EXPECT_EQ(tabla, (std::vector<std::string>{
                       "ventas-persona|id_usuario,|vendido(Gs.)+;cobros(u)+;|clave",
                       "ventas-mesa|mesa,|vendido(Gs.)+;cobros(u)+;|clave",
                       "ventas-estacion|id_estacion,|vendido(Gs.)+;unidades(u)+;kg(kg)+;|clave",
                       "ventas-turno|id_turno_caja,|vendido(Gs.)+;cobros(u)+;|sin_par",
                       "ventas-semanal||vendido(Gs.)+;cobros(u)+;|orden",
                       "costo-semanal||costo_teorico(Gs.)+;|orden",
                       "costo-estacion|id_estacion,|costo_teorico(Gs.)+;|clave",
                       "ganancia-estacion|id_estacion,|vendido(Gs.)+;costo_teorico(Gs.)+;utilidad_bruta_teorica(Gs.)+;|clave",
                       "ganancia-turno|id_turno_caja,|vendido(Gs.)+;costo_teorico(Gs.)+;utilidad_bruta_teorica(Gs.)+;|sin_par",
                       "rendimiento-estacion|id_estacion,|lineas(u)+;apuros(u)+;agotados(u)+;tardanza_promedio_min(min);|clave",
                       "rendimiento-turno|id_turno_caja,|apuros(u)+;llamado_atendido_promedio_min(min);|sin_par",
                       "llamados-mesa|mesa,|llamados(u)+;atendidos(u)+;|clave",
                       "llamado-atendido|id_usuario,|cantidad(u)+;promedio_min(min);|clave",
                       "listo-entregado|id_usuario,|cantidad(u)+;promedio_min(min);|clave",
                       "permanencia-mesa|mesa,|ocupaciones(u)+;permanencia_promedio_min(min);|clave",
                       "agotados|id_producto,|veces(u)+;|clave",
                       "tardanza|id_producto,|lineas(u)+;promedio_min(min);|clave",
                       "apuros|id_producto,franja,|apuros(u)+;|clave",
                       "pedidos-por-franja|franja,|pedidos(u)+;|clave",
                       "desvios-conteo|id_ingrediente,|desvio_aplicado()+;|clave",
                       "uso-teorico|id_ingrediente,|uso_total()+;|clave",
                       "ticket-por-cobro||total(Gs.)+;cobros(u)+;ticket_promedio(Gs.);|clave",
                   }));
  // The trailing space and the capital letter check that the lookup neither trims nor folds case.
  for (const char* sin_corte : {"inflacion", "proveedor-mas-frecuente", "ventas-persona ", "Ventas-persona", ""})
    EXPECT_EQ(buscar_corte(sin_corte), nullptr) << sin_corte;
  const auto claves = claves_de_cortes();
  // claves_de_cortes removes repeats, so 22 keys left means that none were lost.
  ASSERT_EQ(claves.size(), 22u);
  EXPECT_EQ(std::vector(claves.begin(), claves.begin() + 3),
            (std::vector<std::string_view>{"agotados", "apuros", "costo-estacion"}));
  EXPECT_EQ(std::vector(claves.end() - 2, claves.end()), (std::vector<std::string_view>{"ventas-semanal", "ventas-turno"}));
}

// One case per kind of value, in the order in which clave_de_fila tests them, plus repeated and
// absent columns.
TEST(Cortes, ClaveDeFila) {
  const std::vector<std::string> col{"x"};
  const auto clave = [&](Dict fila) { return clave_de_fila(col, fila).at(0); };
  EXPECT_EQ(clave({}), "None");
  EXPECT_EQ(clave({{"x", ValorRespuesta::nulo()}}), "None");
  EXPECT_EQ(clave({{"x", T("3")}}), "t3");
  EXPECT_EQ(clave({{"x", I(3)}}), "n3");
  EXPECT_EQ(clave({{"x", ValorRespuesta::calculado(3.0)}}), "n3");
  // -1e20 lies beyond 64 bits; its digits must come out in full and not in exponent form.
  EXPECT_EQ(clave({{"x", ValorRespuesta::calculado(-1e20)}}), "n-100000000000000000000");
  EXPECT_EQ(clave({{"x", ValorRespuesta::calculado(2.5)}}), "f2.5");
  // When a row holds the same key twice, the last value is the one read.
  EXPECT_EQ(clave({{"x", I(1)}, {"x", T("último")}}), "túltimo");
  EXPECT_EQ(clave({{"x", ValorRespuesta::lista({I(1)})}}), "?[1]");
  // The key follows the columns a, b although the row lists b first. An empty text gives a bare
  // "t", which stays distinct from a null's "None".
  EXPECT_EQ(clave_de_fila({"a", "b"}, {{"b", I(2)}, {"a", T("")}}), (std::vector<std::string>{"t", "n2"}));
  // With no columns every row has this same empty key, which is what pairs the one row of
  // ticket-por-cobro.
  EXPECT_TRUE(clave_de_fila({}, {{"a", I(1)}}).empty());
}

// Covers a matched pair, a row only in A and a row only in B. The totals also check the daily
// figures: 1500 / 30 = 50.0 and 1100 / 31 = 35.48, whose difference is 14.52. The daily change is
// taken from those rounded figures, 14.52 / 35.48 = 0.4092; the unrounded ones would give 0.4091.
TEST(Cortes, PorPersonaEmparejaPorSuClave) {
  // The bare text among A's rows must be skipped, and B's id 1.0 must find A's id 1 although it
  // stands second in B.
  const auto r = comparar("ventas-persona",
                          {ValorRespuesta::dict({{"id_usuario", I(1)}, {"vendido", I(1000)}, {"cobros", I(4)}}),
                           T("no es una fila"),
                           ValorRespuesta::dict({{"id_usuario", I(2)}, {"vendido", I(500)}, {"cobros", I(1)}})},
                          {ValorRespuesta::dict({{"id_usuario", I(3)}, {"vendido", I(300)}, {"cobros", I(1)}}),
                           ValorRespuesta::dict({{"id_usuario", ValorRespuesta::calculado(1.0)}, {"vendido", I(800)},
                                                 {"cobros", I(2)}})});
  ASSERT_TRUE(r) << r.error().mensaje;
  ASSERT_EQ(r->pares.size(), 3u);
  const ValorRespuesta& d = r->respuesta;
  std::vector<std::string> claves;
  for (const auto& e : *d.si_dict()) claves.push_back(e.clave);
  EXPECT_EQ(claves, (std::vector<std::string>{"periodos", "clave", "emparejar", "nombre", "no_mide", "excluidas",
                                              "motivo_exclusion", "filas", "totales"}));
  EXPECT_EQ(j(de(d, "periodos")), j(describir_periodos(junio_contra_mayo())));
  EXPECT_EQ(j(de(d, "clave")), "\"ventas-persona\"");
  EXPECT_EQ(j(de(d, "emparejar")), "\"clave\"");
  EXPECT_EQ(j(de(d, "nombre")), "\"qué mide\"");
  EXPECT_EQ(j(r->nombre), "\"qué mide\"");
  EXPECT_EQ(j(de(d, "excluidas")), R"({"a": 0, "b": 3})");

  const Lista& filas = *de(d, "filas").si_lista();
  ASSERT_EQ(filas.size(), 3u);
  // The change is measured against B: (1000 - 800) / 800 = 0.25. The id 1.0 stays a float in
  // fila_b, since only the pairing key treats it as 1.
  EXPECT_EQ(j(filas[0]),
            R"({"fila_a": {"id_usuario": 1, "vendido": 1000, "cobros": 4}, )"
            R"("fila_b": {"id_usuario": 1.0, "vendido": 800, "cobros": 2}, )"
            R"("vendido": {"a": 1000, "b": 800, "dif": 200, "var_pct": 0.25, "motivo_sin_pct": null, "unidad": "Gs.", "metodo": "observado", "fuente": "reportes.x"}, )"
            R"("cobros": {"a": 4, "b": 2, "dif": 2, "var_pct": 1.0, "motivo_sin_pct": null, "unidad": "u", "metodo": "observado", "fuente": "reportes.x"}})");
  // Person 2 has no B row. A sum then reads as 0 on the absent side, and a base of 0 allows a
  // difference but no percentage.
  EXPECT_EQ(j(de(filas[1], "fila_b")), "null");
  EXPECT_EQ(j(de(filas[1], "vendido")),
            R"({"a": 500, "b": 0, "dif": 500, "var_pct": null, "motivo_sin_pct": "en cero en el período de comparación: no hay base para un %", "unidad": "Gs.", "metodo": "observado", "fuente": "reportes.x"})");
  EXPECT_EQ(j(de(filas[2], "fila_a")), "null");
  // Person 3 sold only in B: (0 - 300) / 300 = -1.0.
  EXPECT_EQ(j(de(de(filas[2], "vendido"), "var_pct")), "-1.0");
  // Every row of each period counts, paired or not; 30 days against 31.
  EXPECT_EQ(j(de(de(d, "totales"), "vendido")),
            R"({"a": 1500, "b": 1100, "dif": 400, "var_pct": 0.3636, "motivo_sin_pct": null, "unidad": "Gs.", "metodo": "observado", "fuente": "reportes.x", )"
            R"("por_dia": {"a": 50.0, "b": 35.48, "dif": 14.52, "var_pct": 0.4092, "motivo_sin_pct": null, "unidad": "Gs./día", "metodo": "observado", "fuente": "reportes.x"}})");
  // 4 + 1, with the unpaired person 2 included.
  EXPECT_EQ(j(de(de(de(d, "totales"), "cobros"), "a")), "5");
}

// With pairing by key and one side absent, a sum becomes 0 but an average stays null, because 0
// minutes would read as a very fast service.
TEST(Cortes, UnPromedioSinParNoSeLeeComoCero) {
  const auto r = comparar("llamado-atendido",
                          {ValorRespuesta::dict({{"id_usuario", I(4)}, {"cantidad", I(6)}, {"promedio_min", ValorRespuesta::calculado(2.5)}})},
                          {});
  ASSERT_TRUE(r) << r.error().mensaje;
  // The reference points into `r`, which therefore has to stay alive and unchanged below.
  const ValorRespuesta& fila = de(r->respuesta, "filas").si_lista()->at(0);
  EXPECT_EQ(j(de(de(fila, "cantidad"), "b")), "0");
  EXPECT_EQ(j(de(fila, "promedio_min")),
            R"({"a": 2.5, "b": null, "dif": null, "var_pct": null, "motivo_sin_pct": "sin datos en el período de comparación", "unidad": "min", "metodo": "observado", "fuente": "reportes.x"})");
  // B without rows: its total is the integer 0; an average has no total.
  EXPECT_EQ(j(de(r->respuesta, "totales")),
            R"({"cantidad": {"a": 6, "b": 0, "dif": 6, "var_pct": null, "motivo_sin_pct": "sin ventas en el período de comparación", "unidad": "u", "metodo": "observado", "fuente": "reportes.x", )"
            R"("por_dia": {"a": 0.2, "b": 0.0, "dif": 0.2, "var_pct": null, "motivo_sin_pct": "sin ventas en el período de comparación", "unidad": "u/día", "metodo": "observado", "fuente": "reportes.x"}}})");
}

TEST(Cortes, SemanasPorPosicionYTurnosSinPar) {
  // The week's number equals its sales, so each expected difference can be read off the rows.
  const auto semana = [](int64_t vendido) { return ValorRespuesta::dict({{"semana", I(vendido)}, {"vendido", I(vendido)}, {"cobros", I(1)}}); };
  auto r = comparar("ventas-semanal", {semana(10), semana(20), semana(30)},
                    {semana(1), semana(2), semana(3), semana(4), semana(5)});
  ASSERT_TRUE(r) << r.error().mensaje;
  const Lista& semanas = *de(r->respuesta, "filas").si_lista();
  ASSERT_EQ(semanas.size(), 5u);
  // `orden` counts from 1 and has to be the first entry of each row's dict.
  for (int64_t i = 0; i < 5; ++i) {
    EXPECT_EQ(r->pares[i].orden, i + 1);
    EXPECT_EQ(j(semanas[i].si_dict()->front().valor), std::to_string(i + 1));
    EXPECT_EQ(semanas[i].si_dict()->front().clave, "orden");
  }
  // Third week against third week: 30 - 3 = 27.
  EXPECT_EQ(j(de(de(semanas[2], "vendido"), "dif")), "27");
  // B's fourth and fifth weeks have no partner. Here even the sums are null on A's side, unlike in
  // pairing by key, because the comparison is given a reason for the gap.
  for (int i : {3, 4}) {
    EXPECT_EQ(j(de(semanas[i], "fila_a")), "null");
    for (const char* m : {"vendido", "cobros"}) {
      EXPECT_EQ(j(de(de(semanas[i], m), "a")), "null");
      EXPECT_EQ(j(de(de(semanas[i], m), "motivo_sin_pct")), "\"sin semana par en el otro período\"");
    }
  }
  // All weeks count, paired or not: 60 - 15 = 45.
  EXPECT_EQ(j(de(de(de(r->respuesta, "totales"), "vendido"), "dif")), "45");

  const auto turno = [](int64_t id, int64_t vendido) {
    return ValorRespuesta::dict({{"id_turno_caja", I(id)}, {"vendido", I(vendido)}, {"cobros", I(2)}});
  };
  // Shift 7 is in both periods on purpose and must still not pair, so 2 + 3 rows give 5 pairs.
  // Assigning to `r` replaces the answer that `semanas` refers to, so `semanas` must not be used
  // from here on.
  r = comparar("ventas-turno", {turno(7, 100), turno(8, 200)}, {turno(7, 10), turno(2, 20), turno(3, 30)});
  ASSERT_TRUE(r) << r.error().mensaje;
  const Lista& turnos = *de(r->respuesta, "filas").si_lista();
  ASSERT_EQ(turnos.size(), 5u);
  EXPECT_EQ(j(de(r->respuesta, "emparejar")), "\"sin_par\"");
  for (size_t i = 0; i < 5; ++i) {
    // Without pairing by position there is no "orden" entry, so the dict begins with "fila_a".
    EXPECT_FALSE(r->pares[i].orden);
    EXPECT_EQ(turnos[i].si_dict()->front().clave, "fila_a");
    // The first two pairs are A's rows and the other three are B's.
    EXPECT_EQ(j(de(turnos[i], i < 2 ? "fila_b" : "fila_a")), "null");
    EXPECT_EQ(j(de(de(turnos[i], "vendido"), "motivo_sin_pct")),
              "\"un turno pertenece a un solo período: no tiene par con qué compararse\"");
  }
  EXPECT_EQ(j(de(de(turnos[0], "fila_a"), "id_turno_caja")), "7");
  EXPECT_EQ(j(de(de(turnos[2], "fila_b"), "id_turno_caja")), "7");
  // Unpaired shifts still add up: 100 + 200 for A, and 10 + 20 + 30 = 60 for B.
  EXPECT_EQ(j(de(de(de(r->respuesta, "totales"), "vendido"), "a")), "300");
  EXPECT_EQ(j(de(de(de(r->respuesta, "totales"), "vendido"), "b")), "60");
}

TEST(Cortes, ElUltimoDuplicadoDeBEnElLugarDelPrimero) {
  const auto mesa = [](const char* m, int64_t n) { return ValorRespuesta::dict({{"mesa", T(m)}, {"llamados", I(n)}, {"atendidos", I(n)}}); };
  // Table 2 is repeated in A and table 9 in B, because the two sides treat repeats differently: A
  // keeps each row, B keeps the last one.
  const auto r = comparar("llamados-mesa", {mesa("2", 5), mesa("2", 6)}, {mesa("9", 1), mesa("2", 2), mesa("9", 3)});
  ASSERT_TRUE(r) << r.error().mensaje;
  std::vector<std::string> pares;
  for (const ParCorte& p : r->pares)
    pares.push_back(j(p.fila_a ? informes::valor_de_clave(*p.fila_a, "llamados") : ValorRespuesta::nulo()) + "/" +
                    j(p.fila_b ? informes::valor_de_clave(*p.fila_b, "llamados") : ValorRespuesta::nulo()));
  // Both A rows of table 2 pair with its one B row; table 9 holds its last
  // row's values at its first row's place.
  EXPECT_EQ(pares, (std::vector<std::string>{"5/2", "6/2", "null/3"}));
  // The totals count every row of each period, duplicates too.
  EXPECT_EQ(j(de(de(de(r->respuesta, "totales"), "llamados"), "b")), "6");
}

// Two special cases of the table: a sum whose unit comes from the row, and a cut with no grouping
// columns.
TEST(Cortes, UnidadDeCadaFilaYUnaSolaFilaSinColumnas) {
  auto r = comparar("desvios-conteo",
                    {ValorRespuesta::dict({{"id_ingrediente", I(1)}, {"unidad", T("kg")}, {"desvio_aplicado", ValorRespuesta::calculado(-1.5)}})},
                    {ValorRespuesta::dict({{"id_ingrediente", I(1)}, {"unidad", T("g")}, {"desvio_aplicado", ValorRespuesta::calculado(-0.5)}}),
                     ValorRespuesta::dict({{"id_ingrediente", I(2)}, {"unidad", T("litro")}, {"desvio_aplicado", I(2)}})});
  ASSERT_TRUE(r) << r.error().mensaje;
  // desvio_aplicado is a sum but has no fixed unit, so no total is made.
  EXPECT_EQ(j(de(r->respuesta, "totales")), "{}");
  const Lista& filas = *de(r->respuesta, "filas").si_lista();
  // A's unit wins when both rows have one; the next pair has no A row and takes "litro" from B's.
  EXPECT_EQ(j(de(de(filas[0], "desvio_aplicado"), "unidad")), "\"kg\"");
  EXPECT_EQ(j(de(de(filas[0], "desvio_aplicado"), "dif")), "-1.0");
  EXPECT_EQ(j(de(de(filas[1], "desvio_aplicado"), "unidad")), "\"litro\"");

  // Whole-number division, so `cobros` must not be 0.
  const auto ticket = [](int64_t total, int64_t cobros) {
    return ValorRespuesta::dict({{"total", I(total)}, {"cobros", I(cobros)}, {"ticket_promedio", I(total / cobros)}});
  };
  // The averages are 90000 / 3 = 30000 and 60000 / 3 = 20000, hence the difference of 10000.
  // `filas` refers to the earlier result and must not be used after this assignment.
  r = comparar("ticket-por-cobro", {ticket(90000, 3)}, {ticket(60000, 3)});
  ASSERT_TRUE(r) << r.error().mensaje;
  ASSERT_EQ(r->pares.size(), 1u);
  EXPECT_EQ(j(de(de(de(r->respuesta, "filas").si_lista()->at(0), "ticket_promedio"), "dif")), "10000");
  // The average ticket is compared in its row but must not appear among the totals.
  std::vector<std::string> totales;
  for (const auto& e : *de(r->respuesta, "totales").si_dict()) totales.push_back(e.clave);
  EXPECT_EQ(totales, (std::vector<std::string>{"total", "cobros"}));
}

// A null answer for A counts as a period without rows. The name and other texts are taken from A
// alone, so they turn null although B's answer has them.
TEST(Cortes, UnaRespuestaQueNoEsUnDictNoTieneFilas) {
  const auto r = comparar_respuestas_de_corte(
      *buscar_corte("ventas-mesa"), "reportes.x", ValorRespuesta::nulo(),
      respuesta({ValorRespuesta::dict({{"mesa", T("1")}, {"vendido", ValorRespuesta::calculado(0.0)}, {"cobros", I(1)}})}),
      junio_contra_mayo());
  ASSERT_TRUE(r) << r.error().mensaje;
  EXPECT_EQ(j(r->nombre), "null");
  EXPECT_EQ(j(de(r->respuesta, "no_mide")), "null");
  EXPECT_EQ(j(de(r->respuesta, "excluidas")), R"({"a": null, "b": 0})");
  ASSERT_EQ(r->pares.size(), 1u);
  EXPECT_FALSE(r->pares[0].fila_a);
  // A float 0.0 in a total is the integer 0.
  EXPECT_EQ(j(de(de(de(r->respuesta, "totales"), "vendido"), "b")), "0");
  // A total over no rows is the integer 0, not null.
  EXPECT_EQ(j(de(de(de(r->respuesta, "totales"), "vendido"), "a")), "0");
}

// Gives the suite its own name. The base fixture fixes the clock and the cut-off reader; no
// cut-off date is set here.
class CorteSobreLaBase : public apoyo::BaseDeJunio {};

TEST_F(CorteSobreLaBase, CorreLaMetricaDeCadaPeriodo) {
  // One sale inside each period, so a metric run with the wrong dates would change the difference
  // checked below.
  b.linea(b.venta("2024-06-10 15:00:00", 45000), 1, 1000, "unidad", 45000, 0);
  b.linea(b.venta("2024-05-10 15:00:00", 30000), 1, 1000, "unidad", 30000, 0);
  auto r = comparar_corte(b.ruta(), *buscar_corte("ventas-persona"), junio_contra_mayo());
  ASSERT_TRUE(r) << r.error().mensaje;
  const Lista& filas = *de(r->respuesta, "filas").si_lista();
  ASSERT_EQ(filas.size(), 1u);
  // The source joins "reportes." to the metric's registered name, which differs from the cut's
  // key.
  EXPECT_EQ(j(de(de(filas[0], "vendido"), "fuente")), "\"reportes.ventas_por_persona\"");
  EXPECT_EQ(j(de(de(filas[0], "vendido"), "dif")), "15000.0");

  // A's error comes first.
  ParametrosComparacion largo = junio_contra_mayo();
  // Only A's start moves. From 2023-01-01 to 2024-06-30 there are 547 days, over the limit of 366,
  // while B's month remains valid.
  largo.a.desde = {2023, 1, 1};
  r = comparar_corte(b.ruta(), *buscar_corte("ventas-persona"), largo);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensaje, "el período no puede superar 366 días");
}

}  // namespace
}  // namespace caja::comparacion
