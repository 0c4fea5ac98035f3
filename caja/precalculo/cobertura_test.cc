/*
 * Tests how periods split into months, days and live ranges, how keyed queries are batched, and
 * how dates are read and written. The coverage tests share a fixture with a fixed clock and a
 * freshly summarised database, and compare whole coverages as one line of text. Several of them
 * open sessions themselves, because what they check is who begins and who ends the transaction.
 * The date tests need no database and run from tables of cases.
 */
#include "caja/precalculo/cobertura.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "caja/precalculo/apoyo_pruebas.h"

namespace caja::precalculo {
namespace {

using apoyo::BaseResumida;
using apoyo::medianoche;
using nucleo::ErrorNegocio;
using puro::tiempo::Fecha;

// "meses ...; dias ...; tramos ...", runs of consecutive days as "a..b".
std::string ver(const CoberturaPeriodo& c) {
  // The result is one line, so a failed comparison shows the whole coverage at once. For 1, 2, 3
  // and 5 May, the days read "2024-05-01..2024-05-03 2024-05-05".
  std::string t = "meses";
  for (const auto& m : c.meses) t += " " + m;
  t += "; dias";
  for (std::size_t i = 0; i < c.dias.size();) {
    std::size_t j = i;
    // Stretches j while the next listed day is the calendar successor, so a run may cross a month
    // end, as 2024-03-31 to 2024-04-01 does.
    while (j + 1 < c.dias.size() &&
           *puro::tiempo::sumar_dias(apoyo::fecha(c.dias[j]), 1) == apoyo::fecha(c.dias[j + 1]))
      ++j;
    t += " " + c.dias[i] + (j > i ? ".." + c.dias[j] : "");
    // The loop header has no increment: the next run starts right after the last day of this one.
    i = j + 1;
  }
  t += "; tramos";
  for (const auto& r : c.tramos) t += " [" + r.desde + ", " + r.hasta + ")";
  return t;
}

// Must write ranges exactly as ver does, leading space included, since the expected texts are
// built with it.
std::string tramo(const std::string& desde, const std::string& hasta) { return " [" + desde + ", " + hasta + ")"; }

class Cobertura : public ::testing::Test {
 protected:
  // March has days but no month row, April and May have both, and June has neither, so a period
  // across all of them meets each level.
  Cobertura() {
    b.dias("2024-03-15", "2024-05-31");
    b.mes("2024-04");
    b.mes("2024-05");
    b.dias("2024-07-01", "2024-07-10");  // as no run of the job would: this month
  }
  // Declared before b so that the clock is already fixed when the database is built and filled;
  // members are constructed in declaration order.
  puro::tiempo::HoraFijaDelHilo hora{apoyo::kJulio};
  BaseResumida b;
};

// Each case names a period, an optional change to the summaries, and the coverage expected under
// that change.
TEST_F(Cobertura, TomaMesesYDiasConfiablesYElRestoEnVivo) {
  const std::string marzo = medianoche("2024-03-15"), junio = medianoche("2024-06-01");
  const std::string todo = "meses 2024-04 2024-05; dias 2024-03-15..2024-03-31; tramos";
  const struct {
    std::string desde, hasta;
    bool con_meses;
    std::string antes;  // run first, undone after the case
    std::string cobertura;
  } casos[] = {
      {marzo, junio, true, "", todo},
      {marzo, junio, true, "UPDATE resumen_dia SET desconfiado = 1 WHERE dia = '2024-03-20'",
       "meses 2024-04 2024-05; dias 2024-03-15..2024-03-19 2024-03-21..2024-03-31; tramos" +
           tramo(medianoche("2024-03-20"), medianoche("2024-03-21"))},
      // A usable month is taken whole although one of its days is not.
      {marzo, junio, true, "UPDATE resumen_dia SET desconfiado = 1 WHERE dia = '2024-04-10'", todo},
      {marzo, junio, true, "UPDATE resumen_mes SET desconfiado = 1 WHERE mes = '2024-04'",
       "meses 2024-05; dias 2024-03-15..2024-04-30; tramos"},
      {marzo, junio, true, "DELETE FROM resumen_mes WHERE mes = '2024-05'; DELETE FROM resumen_dia WHERE dia = '2024-05-31'",
       "meses 2024-04; dias 2024-03-15..2024-03-31 2024-05-01..2024-05-30; tramos" +
           tramo(medianoche("2024-05-31"), junio)},
      {marzo, junio, false, "", "meses; dias 2024-03-15..2024-05-31; tramos"},
      // April does not lie whole in the period.
      {medianoche("2024-04-02"), junio, true, "", "meses 2024-05; dias 2024-04-02..2024-04-30; tramos"},
      {marzo, junio, true, "DROP TRIGGER trg_resumen_movimientos_inventario_del", "meses; dias; tramos" + tramo(marzo, junio)},
      {"2024-03-15 10:00:00", junio, true, "", "meses; dias; tramos" + tramo("2024-03-15 10:00:00", junio)},
      {marzo, "ayer", true, "", "meses; dias; tramos" + tramo(marzo, "ayer")},
      // This month is live whatever its summaries say.
      {medianoche("2024-07-01"), medianoche("2024-07-11"), true, "",
       "meses; dias; tramos" + tramo(medianoche("2024-07-01"), medianoche("2024-07-11"))},
      {medianoche("2024-03-01"), medianoche("2024-07-16"), true, "",
       "meses 2024-04 2024-05; dias 2024-03-15..2024-03-31; tramos" +
           tramo(medianoche("2024-03-01"), marzo) + tramo(junio, medianoche("2024-07-16"))},
      {junio, junio, true, "", "meses; dias; tramos"},
      {junio, marzo, true, "", "meses; dias; tramos"},
  };
  auto s = b.sesion();
  for (const auto& caso : casos) {
    // The test's own transaction is open before the coverage is asked, so the coverage reads the
    // change made by `antes` inside it. SQLite rolls back schema changes too, so even the dropped
    // trigger returns for the next case.
    ASSERT_TRUE(s.conexion.ejecutar_lote("BEGIN IMMEDIATE; " + caso.antes)) << caso.antes;
    const auto c = cobertura_del_periodo(s, caso.desde, caso.hasta, caso.con_meses);
    ASSERT_TRUE(c) << c.error();
    EXPECT_EQ(ver(*c), caso.cobertura) << caso.desde << " .. " << caso.hasta << " " << caso.antes;
    ASSERT_TRUE(s.conexion.ejecutar_lote("ROLLBACK"));
  }
}

TEST_F(Cobertura, LeeEnUnaFotoQueLaSesionTermina) {
  const std::string desde = medianoche("2024-03-15"), hasta = medianoche("2024-04-01");
  {
    auto s = b.sesion();
    // An empty period queries nothing and begins nothing.
    ASSERT_TRUE(cobertura_del_periodo(s, hasta, desde, true));
    // Nonzero autocommit means that no transaction is open on the connection.
    EXPECT_NE(sqlite3_get_autocommit(s.conexion.db()), 0);

    // This first read fixes the snapshot. In SQLite a plain BEGIN does not take one until
    // something is read, so it has to come before the job's update.
    const auto antes = cobertura_del_periodo(s, desde, hasta, true);
    ASSERT_TRUE(antes);
    EXPECT_EQ(sqlite3_get_autocommit(s.conexion.db()), 0);
    // The job marks a day on its own connection: this session keeps its view.
    b.sql("UPDATE resumen_dia SET desconfiado = 1 WHERE dia = '2024-03-20'");
    // A failed second read would turn into an empty coverage, which differs from *antes, so the
    // comparison catches errors as well.
    EXPECT_EQ(cobertura_del_periodo(s, desde, hasta, true).valor_o(CoberturaPeriodo{}), *antes);
    ASSERT_TRUE(nucleo::cerrar_conexion(std::move(s), true));
  }
  // A new session is needed to see the mark: the closed one ended its snapshot with its
  // transaction.
  auto s = b.sesion();
  EXPECT_EQ(cobertura_del_periodo(s, desde, hasta, true).valor_o(CoberturaPeriodo{}).tramos,
            (std::vector<Tramo>{{medianoche("2024-03-20"), medianoche("2024-03-21")}}));
}

TEST_F(Cobertura, DentroDeUnaEscrituraNoEmpiezaOtraTransaccion) {
  auto s = b.sesion();
  // The write begins before the first read, the order that callers who read and write on one
  // session must follow.
  ASSERT_TRUE(nucleo::iniciar_escritura(s));
  const auto c = cobertura_del_periodo(s, medianoche("2024-03-15"), medianoche("2024-04-01"), true);
  ASSERT_TRUE(c) << c.error();
  // 15 to 31 March inclusive is 17 days; the month itself does not lie whole in the period.
  EXPECT_EQ(c->dias.size(), 17u);
  // The session's write goes on and commits as usual.
  ASSERT_TRUE(py::ejecutar_escritura(s.conexion, "DELETE FROM resumen_dia WHERE dia = '2024-03-15'", {}));
  ASSERT_TRUE(nucleo::cerrar_conexion(std::move(s), true));
  // Read after the session closed, so a zero count shows that the delete was committed and not
  // just visible to its own session.
  EXPECT_EQ(b.entero("SELECT count(*) FROM resumen_dia WHERE dia = '2024-03-15'"), 0);
}

TEST_F(Cobertura, LasClavesVanDeACuatrocientas) {
  std::vector<std::string> dias;
  // One key more than a batch holds. The keys run from 2023-01-01 to 2024-02-05, before the first
  // summarised day, so the statements matter here and not their rows.
  for (Fecha f{2023, 1, 1}; dias.size() < 401; f = *puro::tiempo::sumar_dias(f, 1)) dias.push_back(texto_dia(f));
  auto s = b.sesion();
  apoyo::Traza traza(s);
  // The month SQL would fail if it ran.
  const auto filas = consultar_por_claves(s, {}, dias, "no es SQL", "SELECT dia FROM resumen_dia WHERE {donde}");
  ASSERT_TRUE(filas) << filas.error();
  ASSERT_EQ(traza.sentencias.size(), 2u);
  EXPECT_EQ(traza.sentencias[0], "SELECT dia FROM resumen_dia WHERE dia IN (" + py::marcadores_de_parametros(400) + ")");
  EXPECT_EQ(traza.sentencias[1], "SELECT dia FROM resumen_dia WHERE dia IN (?)");

  // Months first, then days; the first failing query ends it.
  const auto ambos = consultar_por_claves(s, {"2024-05", "2024-04"}, {"2024-03-15"},
                                          "SELECT mes FROM resumen_mes WHERE {donde} ORDER BY mes",
                                          "SELECT dia FROM resumen_dia WHERE {donde}");
  ASSERT_TRUE(ambos);
  std::string vistos;
  for (const auto& f : *ambos) vistos += py::celda_a_str(celda_en(f, 0)) + " ";
  // The months were passed in descending order and come back ascending because of the ORDER BY in
  // their own SQL; the day follows as it belongs to the second statement.
  EXPECT_EQ(vistos, "2024-04 2024-05 2024-03-15 ");
  const auto mal = consultar_por_claves(s, {"2024-05"}, {}, "SELECT nada FROM resumen_mes WHERE {donde}", "");
  ASSERT_FALSE(mal);
  // SQLite's own message has to arrive unchanged inside the Interno error.
  EXPECT_EQ(mal.error(), ErrorNegocio::Interno("no such column: nada"));
}

TEST(FechasDeResumen, MedianochesYDiasLocales) {
  // Paraguay moved its clock at midnight: 1 October 2023 began at 01:00 (-03),
  // and local midnight takes the offset before the change, as zoneinfo does.
  const struct {
    Fecha fecha;
    const char* medianoche;
  } medianoches[] = {
      {{2023, 10, 1}, "2023-10-01 04:00:00"},
      {{2023, 10, 2}, "2023-10-02 03:00:00"},
      {{2024, 3, 23}, "2024-03-23 03:00:00"},
      {{2024, 3, 24}, "2024-03-24 04:00:00"},
  };
  // The offset changes make days of uneven length: 1 October 2023 runs from 04:00 to 03:00 UTC, 23
  // hours, and 23 March 2024 from 03:00 to 04:00, 25 hours.
  for (const auto& m : medianoches) EXPECT_EQ(medianoche_utc(m.fecha).valor_o(""), m.medianoche) << m.medianoche;
  EXPECT_EQ(medianoche_utc({10000, 1, 1}).error(), ErrorNegocio::Interno("Desborde(\"date value out of range\")"));

  // At 03:30 UTC on 1 October 2023 it is still 23:30 of 30 September (-04); half an hour later the
  // local date has changed. The last case has the ISO form with "T" and an explicit offset.
  const struct {
    const char* texto;
    Fecha fecha;
  } locales[] = {
      {"2023-10-01 03:30:00", {2023, 9, 30}},
      {"2023-10-01 04:00:00", {2023, 10, 1}},
      {"2024-05-21 02:30:00", {2024, 5, 20}},
      {"2024-05-21T02:30:00+00:00", {2024, 5, 20}},
  };
  for (const auto& l : locales) EXPECT_EQ(fecha_de_texto(l.texto).valor_o(Fecha{}), l.fecha) << l.texto;
  const auto mal = fecha_de_texto("mañana");
  ASSERT_FALSE(mal);
  EXPECT_EQ(mal.error().clase, ErrorNegocio::Clase::Interno);
  // Just the start of the message is checked, which leaves the wording inside the parentheses
  // free.
  EXPECT_TRUE(mal.error().mensaje.starts_with("Valor(")) << mal.error().mensaje;

  EXPECT_EQ(texto_mes({2025, 6, 3}), "2025-06");
  // The year is padded to four digits, which keeps the order of the texts equal to the order of
  // the dates.
  EXPECT_EQ(texto_dia({987, 6, 3}), "0987-06-03");
  EXPECT_EQ(lista_de_enteros_como_texto({3, -1, 20}), "[3, -1, 20]");
  EXPECT_EQ(lista_de_enteros_como_texto({}), "[]");
}

TEST(FechasDeResumen, LeerDiaConLosMensajesDelLector) {
  // The near misses differ in where reading stops. "20240-01-01" fails at the fifth digit, where a
  // dash is due, while "2024-05-011" reads day 01 and then finds a digit left over.
  const struct {
    const char* texto;
    const char* error;  // nullptr: it reads
    Fecha fecha;
  } casos[] = {
      {"2024-05-01", nullptr, {2024, 5, 1}},
      {" 2024-5-1", nullptr, {2024, 5, 1}},
      {"+02024-01-31", nullptr, {2024, 1, 31}},
      {"2024-02-29", nullptr, {2024, 2, 29}},
      {"", "premature end of input", {}},
      {"2024-05", "premature end of input", {}},
      {"2024-05-", "premature end of input", {}},
      {"None", "input contains invalid characters", {}},
      {"20240-01-01", "input contains invalid characters", {}},
      {"2024/05/01", "input contains invalid characters", {}},
      {"2024-13-01", "input is out of range", {}},
      {"2023-02-29", "input is out of range", {}},
      {"0000-01-01", "input is out of range", {}},
      {"+99999999999999999999-01-01", "input is out of range", {}},
      {"2024-05-01 00:00:00", "trailing input", {}},
      {"2024-05-011", "trailing input", {}},
  };
  for (const auto& c : casos) {
    const auto r = leer_dia(c.texto);
    if (c.error) {
      // error() is asked for only when reading failed; a text read by mistake gives "<se leyó>",
      // which matches no expected message.
      EXPECT_EQ(r.ok() ? ErrorNegocio::Valor("<se leyó>") : r.error(), ErrorNegocio::Valor(c.error)) << c.texto;
    } else {
      EXPECT_EQ(r.valor_o(Fecha{}), c.fecha) << c.texto;
    }
  }
}

}  // namespace
}  // namespace caja::precalculo
