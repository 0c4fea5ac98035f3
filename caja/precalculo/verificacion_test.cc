/*
 * Tests the check from end to end on a database built through BaseResumida, and the pure functions
 * comparar_resumenes and sumar_dias on summaries written by hand. The database tests put in live
 * rows and stored rows, run a check, and then read back the notices and marks as text. Several
 * tests go on from the state left by their earlier checks, so their steps cannot be reordered.
 */
#include "caja/precalculo/verificacion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caja/precalculo/apoyo_pruebas.h"

namespace caja::precalculo {
namespace {

using apoyo::BaseResumida;
using apoyo::fecha;
using R = ResumenCalculado;

// hora is declared before b, so it is constructed first and is still alive when b is destroyed.
class Verificacion : public ::testing::Test {
 protected:
  puro::tiempo::HoraFijaDelHilo hora{apoyo::kJulio};
  BaseResumida b;

  // An error is reported by the EXPECT and then turned into the empty result, which on its own
  // would look like a period with nothing stored.
  ResultadoVerificacion dia(const char* d) {
    auto r = verificar_dia(b.ruta(), fecha(d));
    EXPECT_TRUE(r) << r.error();
    return r.valor_o(ResultadoVerificacion{});
  }
  std::string avisos() { return b.filas("SELECT periodo, detalle FROM resumen_avisos ORDER BY id"); }
  // Months and days are sorted together as text, so a month comes just before its own days:
  // "2024-05", then "2024-05-10".
  std::string marcas() {
    return b.filas("SELECT dia, desconfiado FROM resumen_dia UNION ALL SELECT mes, desconfiado FROM resumen_mes "
                   "ORDER BY 1");
  }
};

// An empty vector means compared and equal; nullopt means there was no stored row. Neither leaves
// a notice or a mark.
TEST_F(Verificacion, LoGuardadoQueCoincideNoEscribeNada) {
  const int64_t v = b.venta("2024-05-10 15:00:00", 3000, "pagada", "5");
  b.linea(v, 1, 1000, "unidad", 3000, 100, "'Milanesa'");
  b.movimiento(1, "venta", -100, "2024-05-10 15:00:00");
  ASSERT_TRUE(resumir_dia(b.ruta(), fecha("2024-05-10")));
  EXPECT_EQ(dia("2024-05-10"), std::vector<std::string>{});
  EXPECT_EQ(dia("2024-05-11"), std::nullopt);  // nothing stored: nothing compared
  EXPECT_EQ(avisos(), "");
  EXPECT_EQ(marcas(), "2024-05-10|0");
}

TEST_F(Verificacion, UnTotalDistintoMarcaElDiaYSuMesConUnAviso) {
  b.venta("2024-05-10 15:00:00", 5000);
  ASSERT_TRUE(resumir_dia(b.ruta(), fecha("2024-05-10")));
  b.mes("2024-05");
  b.mes("2024-04");
  // Moves the stored total from 500000 to 500100 cents while the sale stays as it was, so the
  // totals line is the only difference.
  b.sql("UPDATE resumen_dia SET total_cent = total_cent + 100");
  const std::string linea =
      "totales: guardado {'cobros': 1, 'total_cent': 500100, 'comision_cent': 0, 'propina_cent': 0, 'lineas': 0, "
      "'cmv_cent': 0, 'movimientos': 0} / ventas {'cobros': 1, 'total_cent': 500000, 'comision_cent': 0, "
      "'propina_cent': 0, 'lineas': 0, 'cmv_cent': 0, 'movimientos': 0}";
  EXPECT_EQ(dia("2024-05-10"), std::vector<std::string>{linea});
  EXPECT_EQ(avisos(), "2024-05-10|" + linea);
  // Only the month that contains the day is marked with it; April keeps its 0.
  EXPECT_EQ(marcas(), "2024-04|0; 2024-05|1; 2024-05-10|1");
}

TEST_F(Verificacion, LoVivoQueYaNoEsResumibleCuentaComoDiferencia) {
  // The live value 1500.5 is what makes the day not summarisable, although the stored row below
  // holds it as a whole 150050 cents.
  b.venta("2024-05-10 15:00:00", 5000, "pagada", "NULL", "1500.5");
  b.dia("2024-05-10", "1, 500000, 0, 150050, 0, 0, 0");
  b.mes("2024-05");
  EXPECT_EQ(dia("2024-05-10"), std::vector<std::string>{std::string(kAvisoNoResumible)});
  EXPECT_EQ(avisos(), "2024-05-10|no resumible: lo vivo ya no son enteros exactos");
  EXPECT_EQ(marcas(), "2024-05|1; 2024-05-10|1");

  auto mes = verificar_mes(b.ruta(), "2024-05");  // the month, marked, is still compared when asked
  ASSERT_TRUE(mes);
  EXPECT_EQ(*mes, std::vector<std::string>{std::string(kAvisoNoResumible)});
}

TEST_F(Verificacion, ElMesSeRecalculaDiaPorDiaDesdeLoVivo) {
  b.linea(b.venta("2024-05-10 15:00:00", 3000, "pagada", "5"), 1, 1000, "unidad", 3000, 100);
  b.linea(b.venta("2024-05-31 20:00:00", 2000, "pagada", "5"), 1, 2000, "unidad", 2000, 50, "'al final'");
  b.dia("2024-05-03", "7, 7, 7, 7, 7, 7, 7");  // the stored days play no part
  // Sums of the two sales: 3000 + 2000 gives 500000 cents, two lines, and a cost of 100 + 50 =
  // 150. The plato row adds up likewise, with base 1000 + 2000 = 3000, and the name is that of the
  // later sale, on the 31st.
  b.mes("2024-05", "2, 500000, 0, 0, 2, 150, 0");
  b.sql("INSERT INTO resumen_mes_plato VALUES ('2024-05', 1, 'unidad', 5, 2, 3000, 5000, 150); "
        "INSERT INTO resumen_mes_nombre VALUES ('2024-05', 1, '2024-05-31 20:00:00', 2, 'al final'); "
        "INSERT INTO resumen_mes_turno VALUES ('2024-05', 5, 2, 500000)");
  auto igual = verificar_mes(b.ruta(), "2024-05");
  ASSERT_TRUE(igual) << igual.error();
  EXPECT_EQ(*igual, std::vector<std::string>{});

  // Makes one difference of each kind: a key on both sides with another value, and a key that only
  // the stored side has, whose live side prints as None.
  b.sql("UPDATE resumen_mes_turno SET cobros = 3; INSERT INTO resumen_mes_mov VALUES ('2024-05', 2, 'compra', 1, 9)");
  auto distinto = verificar_mes(b.ruta(), "2024-05");
  ASSERT_TRUE(distinto);
  EXPECT_EQ(*distinto, (std::vector<std::string>{"turno 5: guardado [3, 500000] / ventas [2, 500000]",
                                                 "mov (2, 'compra'): guardado [1, 9] / ventas None"}));
  // Both differences go into a single notice, joined by "; ".
  EXPECT_EQ(avisos(), "2024-05|turno 5: guardado [3, 500000] / ventas [2, 500000]; mov (2, 'compra'): guardado [1, "
                      "9] / ventas None");
  // The mark passes from a day to its month but not back: the stored day stays at 0 even though
  // its sevens match no live row.
  EXPECT_EQ(marcas(), "2024-05|1; 2024-05-03|0");
}

TEST_F(Verificacion, LaMuestraEsElUltimoDiaYElQueEligeElReloj) {
  for (const char* d : {"2024-05-01", "2024-05-02", "2024-05-03", "2024-05-04", "2024-05-05"})
    b.dia(d, "1, 0, 0, 0, 0, 0, 0");  // each differs from its (empty) live day
  // Stored as already marked, so it is neither counted in the modulo nor taken as the latest day.
  b.dia("2024-05-06", "1, 0, 0, 0, 0, 0, 0", 1);
  b.mes("2024-03", "1, 0, 0, 0, 0, 0, 0");
  b.mes("2024-04", "1, 0, 0, 0, 0, 0, 0", 1);  // not trusted: March is the latest trusted month
  ASSERT_TRUE(verificar_muestra(b.ruta(), 7));  // 7 % 5: the third day
  // The notices follow the order of the checks: position 2 of the five days, then the last day,
  // then the month.
  EXPECT_EQ(b.filas("SELECT periodo FROM resumen_avisos ORDER BY id"), "2024-05-03; 2024-05-05; 2024-03");

  // The first run left days 1, 2 and 4 trusted, and 1'000'000'003 % 3 is 1, which picks day 2.
  // March is marked by now and no trusted month remains, so two notices are added instead of
  // three.
  ASSERT_TRUE(verificar_muestra(b.ruta(), 1'000'000'003));  // the second day; the fourth is the latest now
  EXPECT_EQ(b.filas("SELECT periodo FROM resumen_avisos WHERE id > 3 ORDER BY id"), "2024-05-02; 2024-05-04");

  // The only trusted day left is sampled once.
  ASSERT_TRUE(verificar_muestra(b.ruta(), 1));
  EXPECT_EQ(b.filas("SELECT periodo FROM resumen_avisos WHERE id > 5 ORDER BY id"), "2024-05-01");
  // With no trusted day or month left the run still succeeds and writes nothing, so the count
  // stays at 3 + 2 + 1 = 6.
  ASSERT_TRUE(verificar_muestra(b.ruta(), 1));
  EXPECT_EQ(b.entero("SELECT count(*) FROM resumen_avisos"), 6);
}

TEST(CompararResumenes, UnaLineaPorDiferenciaConLasClavesEnOrdenDeTexto) {
  R guardado, ventas;
  // Product 10 is equal on both sides and gives no line. Product 12 is reported before product 9
  // because "(12" sorts before "(9" as text.
  guardado.plato = {{12, "kg", 0, {2, 150, 300, 125}}, {10, "unidad", 3, {1, 1, 1, 1}}, {9, "unidad", 3, {1, 1, 1, 1}}};
  ventas.plato = {{9, "unidad", 3, {1, 1, 1, 2}}, {10, "unidad", 3, {1, 1, 1, 1}}};
  guardado.nombre = {{4, "2024-05-10 15:00:00", 7, std::nullopt}};
  // The apostrophe makes the Python form switch to double quotes, as the expected line shows.
  ventas.nombre = {{4, "2024-05-10 15:00:00", 8, "Sopa d'Ña"}};
  ventas.turno = {{0, {1, 100}}};
  guardado.mov = {{5, "venta", {1, -3}}};
  ventas.mov = {{5, "venta", {1, -3}}};
  EXPECT_EQ(comparar_resumenes(guardado, ventas),
            (std::vector<std::string>{"plato (12, 'kg', 0): guardado [2, 150, 300, 125] / ventas None",
                                      "plato (9, 'unidad', 3): guardado [1, 1, 1, 1] / ventas [1, 1, 1, 2]",
                                      "nombre 4: guardado ('2024-05-10 15:00:00', 7, None) / ventas ('2024-05-10 "
                                      "15:00:00', 8, \"Sopa d'Ña\")",
                                      "turno 0: guardado None / ventas [1, 100]"}));
  EXPECT_EQ(comparar_resumenes(ventas, ventas), std::vector<std::string>{});
  // Set only now, so that the comparison above has no totals line; the last expectation then shows
  // that this line comes ahead of the groups.
  ventas.totales = {2, 700, 0, 0, 3, 250, 4};
  EXPECT_EQ(texto_de_totales(ventas.totales),
            "{'cobros': 2, 'total_cent': 700, 'comision_cent': 0, 'propina_cent': 0, 'lineas': 3, 'cmv_cent': 250, "
            "'movimientos': 4}");
  EXPECT_TRUE(comparar_resumenes(guardado, ventas).front().starts_with("totales: guardado {'cobros': 0, "));
}

TEST(SumarDias, SumaPorClaveYSeQuedaConElNombreMasReciente) {
  R uno, dos, tres;
  uno.totales = {1, 100, 0, 0, 1, 10, 0};
  uno.plato = {{1, "unidad", 0, {1, 1000, 100, 10}}};
  uno.nombre = {{1, "2024-05-01 15:00:00", 9, "primero"}};
  dos.totales = {2, 200, 0, 0, 2, 20, 1};
  dos.plato = {{2, "kg", 0, {1, 500, 50, 5}}, {1, "unidad", 0, {1, 1000, 100, 10}}};
  // Product 1 ties with the first day on both date and id, so "primero" must stay.
  dos.nombre = {{1, "2024-05-01 15:00:00", 9, "empate"}, {2, "2024-05-02 15:00:00", 1, std::nullopt}};
  dos.mov = {{3, "compra", {1, 40}}};
  // Wins for product 2 with id 0 against 1, because the date is compared before the id.
  tres.nombre = {{2, "2024-05-03 15:00:00", 0, "último"}};
  tres.mov = {{3, "compra", {2, 60}}};
  auto mes = sumar_dias({uno, dos, tres});
  ASSERT_TRUE(mes);
  R esperado;
  esperado.totales = {3, 300, 0, 0, 3, 30, 1};
  esperado.plato = {{1, "unidad", 0, {2, 2000, 200, 20}}, {2, "kg", 0, {1, 500, 50, 5}}};
  esperado.nombre = {{1, "2024-05-01 15:00:00", 9, "primero"}, {2, "2024-05-03 15:00:00", 0, "último"}};
  // Entries with the same key are added value by value across days: 1 + 2 = 3 and 40 + 60 = 100.
  esperado.mov = {{3, "compra", {3, 100}}};
  EXPECT_EQ(*mes, esperado);
}

TEST(MarcarDesconfiado, ElDetalleSeCortaEnDosMilCaracteres) {
  BaseResumida b;
  b.dia("2024-05-10");
  std::string largo;
  // Each ñ takes two bytes in UTF-8, so a cut at 2000 bytes would keep only 1000 of them. Counted
  // in characters, the cut keeps all 1500 and the first 500 of the x.
  for (int i = 0; i < 1500; ++i) largo += "ñ";
  largo += std::string(1000, 'x');
  auto s = b.sesion();
  ASSERT_TRUE(marcar_desconfiado(s, "2024-05-10", "resumen_dia", largo));
  ASSERT_TRUE(nucleo::cerrar_conexion(std::move(s), true));
  // Characters 1500 and 1501 are the last ñ and the first x, which shows that nothing was lost
  // before the cut.
  EXPECT_EQ(b.filas("SELECT length(detalle), substr(detalle, 1500, 2), desconfiado FROM resumen_avisos, resumen_dia"),
            "2000|ñx|1");
}

}  // namespace
}  // namespace caja::precalculo
