/*
 * Plants sales, lines and movements in a test database, has resumir_dia compute and store one day,
 * and compares the rows of the five resumen_dia tables, flattened to text, with literals. The
 * fixture's resumir and guardado form that path; one test also calls calcular_dia to see the
 * refusal that resumir_dia answers with plain success. The tests outside the fixture need no
 * database and check day bounds, month dates and money cells directly. Rows must be planted before
 * resumir runs, since a day already stored is not computed again.
 */
#include "caja/precalculo/dia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "caja/precalculo/apoyo_pruebas.h"

namespace caja::precalculo {
namespace {

using apoyo::BaseResumida;
using apoyo::fecha;
using nucleo::ErrorNegocio;
using nucleo::ValorSql;

constexpr const char* kDia = "2024-05-10";  // -04: from 04:00 UTC to 04:00 UTC

class Dia : public ::testing::Test {
 protected:
  // Built before b and destroyed after it, so it covers the database's whole life.
  puro::tiempo::HoraFijaDelHilo hora{apoyo::kJulio};
  BaseResumida b;

  // ASSERT_TRUE leaves only this helper: after a failure here the calling test goes on to its own
  // comparisons.
  void resumir(const char* d = kDia) {
    auto r = resumir_dia(b.ruta(), fecha(d));
    ASSERT_TRUE(r) << r.error();
  }
  // Every summary row of the day, table by table.
  std::string guardado(const std::string& d = kDia) {
    // d is pasted between quotes, so it must be a plain date.
    const std::string w = " WHERE dia = '" + d + "'";
    return "dia " +
           b.filas("SELECT ini_utc, fin_utc, cobros, total_cent, comision_cent, propina_cent, lineas, cmv_cent, "
                   "movimientos, desconfiado FROM resumen_dia" + w) +
           "\nplato " + b.filas("SELECT id_producto, vendido_por, id_turno, lineas, base, ing, cos_cent FROM "
                                "resumen_dia_plato" + w) +
           "\nnombre " + b.filas("SELECT id_producto, ult_fecha, ult_id, ult_desc FROM resumen_dia_nombre" + w) +
           "\nturno " + b.filas("SELECT id_turno, cobros, total_cent FROM resumen_dia_turno" + w) +
           "\nmov " + b.filas("SELECT id_ingrediente, tipo, n, base FROM resumen_dia_mov" + w);
  }
};

TEST_F(Dia, GuardaLoCobradoDelDiaYNadaMas) {
  // The tip of 100 guaraníes ends as 10000 hundredths, while the commission is given in hundredths
  // already and stays 250.
  const int64_t a = b.venta("2024-05-10 15:00:00", 3000, "pagada", "5", "100", 250);
  b.linea(a, 1, 1000, "unidad", 3000, 120000, "'Milanesa napolitana'");
  b.linea(a, 2, 500, "kg", 1500, 5000);
  const int64_t v2 = b.venta("2024-05-10 16:00:00", 4500, "pagada", "5");
  b.linea(v2, 1, 2000, "unidad", 4500, 200000);
  // A sale without a shift is kept under id_turno 0, in the shift rows and in the dish rows alike.
  const int64_t sin_turno = b.venta("2024-05-10 17:00:00", 2000);
  b.linea(sin_turno, 3, 1000, "unidad", 2000, 900);
  // With no lines it gives no dish or name row, yet it counts as a sale and gives shift 7 its row.
  b.venta("2024-05-10 04:00:00", 1000, "pagada", "7");  // the day's first instant
  // Product 1 and shift 5 have paid rows too, so letting this sale in would alter their figures.
  b.linea(b.venta("2024-05-10 18:00:00", 999, "abierta", "5"), 1, 1000, "unidad", 999, 1);
  b.linea(b.venta("2024-05-10 19:00:00", 888, "cancelada", "5"), 1, 1000, "unidad", 888, 1);
  b.venta("2024-05-11 04:00:00", 777, "pagada", "5");  // the next day's first instant
  b.movimiento(1, "venta", -1000, "2024-05-10 15:00:00");
  b.movimiento(1, "devolucion", -300, "2024-05-10 15:30:00");
  b.movimiento(1, "venta", -500, "2024-05-10 16:00:00");
  b.movimiento(2, "compra", 5000, "2024-05-10 12:00:00");
  for (const char* otro : {"merma", "ajuste", "produccion"}) b.movimiento(1, otro, -7, "2024-05-10 13:00:00");
  b.movimiento(3, "compra", 1, "2024-05-11 04:00:00");
  resumir();
  // Total: (3000 + 4500 + 2000 + 1000) * 100 = 1050000. Cost: 120000 + 5000 + 200000 + 900 =
  // 325900. Product 1 in shift 5 joins two lines: base 1000 + 2000, ing 3000 + 4500. Its name is
  // None because the later line, id 3, has no description, and that replaces 'Milanesa
  // napolitana'.
  EXPECT_EQ(guardado(),
            "dia 2024-05-10 04:00:00|2024-05-11 04:00:00|4|1050000|250|10000|4|325900|4|0"
            "\nplato 1|unidad|5|2|3000|7500|320000; 2|kg|5|1|500|1500|5000; 3|unidad|0|1|1000|2000|900"
            "\nnombre 1|2024-05-10 16:00:00|3|None; 2|2024-05-10 15:00:00|2|None; 3|2024-05-10 17:00:00|4|None"
            "\nturno 0|1|200000; 5|2|750000; 7|1|100000"
            "\nmov 1|devolucion|1|-300; 1|venta|2|-1500; 2|compra|1|5000");
}

TEST_F(Dia, UnDiaSinNadaQuedaConSieteCeros) {
  resumir();
  // An empty day is still summarisable and gets its row, unlike a refused one; the eighth zero is
  // desconfiado.
  EXPECT_EQ(guardado(), "dia 2024-05-10 04:00:00|2024-05-11 04:00:00|0|0|0|0|0|0|0|0\nplato \nnombre \nturno \nmov ");
}

TEST_F(Dia, ElNombreEsLaUltimaLineaPorFechaYDespuesPorId) {
  // Inserted first, so it has the lowest line id and can win only by its date.
  const int64_t tarde = b.linea(b.venta("2024-05-10 20:00:00", 100), 1, 1000, "unidad", 100, 0, "'la de la noche'");
  const int64_t temprano = b.venta("2024-05-10 12:00:00", 200);
  b.linea(temprano, 1, 1000, "unidad", 100, 0, "'la del mediodía'");  // a greater id, but earlier
  b.linea(temprano, 2, 1000, "unidad", 50, 0, "'primera'");
  // Same sale and so same date as 'primera': the greater id decides, and its missing description
  // wins over a text.
  const int64_t segunda = b.linea(temprano, 2, 1000, "unidad", 50, 0);
  resumir();
  EXPECT_EQ(b.filas("SELECT id_producto, ult_fecha, ult_id, ult_desc FROM resumen_dia_nombre"),
            "1|2024-05-10 20:00:00|" + std::to_string(tarde) + "|la de la noche; 2|2024-05-10 12:00:00|" +
                std::to_string(segunda) + "|None");
}

TEST_F(Dia, UnValorQueNoEsEnteroExactoDejaElDiaEnVivo) {
  const struct {
    const char* nombre;
    std::string plantar;
  } casos[] = {
      {"importe NULL", "INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, "
                       "costo_total_linea, importe) VALUES (1, 1, 1000, 'unidad', 5000, 0, NULL)"},
      {"propina con decimales", "UPDATE ventas SET propina = 1500.5 WHERE id = 1"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // A new database for each case keeps the planted sale at id 1, which both statements name.
    BaseResumida base;
    base.venta("2024-05-10 15:00:00", 5000);
    // A valid movement, so the final count also shows that a refused day does not store its good
    // parts.
    base.movimiento(1, "compra", 10, "2024-05-10 15:00:00");
    base.sql(c.plantar);
    auto s = base.sesion();
    auto calculo = calcular_dia(s, fecha(kDia));
    ASSERT_TRUE(calculo) << calculo.error();
    EXPECT_TRUE(std::holds_alternative<NoResumible>(*calculo));
    ASSERT_TRUE(resumir_dia(base.ruta(), fecha(kDia)));
    EXPECT_EQ(base.entero("SELECT (SELECT count(*) FROM resumen_dia) + (SELECT count(*) FROM resumen_dia_mov)"), 0);
  }
}

TEST_F(Dia, UnDiaYaGuardadoNoSeTocaYUnaFallaNoDejaNada) {
  b.venta("2024-05-10 15:00:00", 5000);
  // The row says 9 sales where the data has one, and is marked desconfiado; even so it must not be
  // recomputed.
  b.dia(kDia, "9, 9, 9, 9, 9, 9, 9", 1);
  resumir();
  EXPECT_EQ(b.filas("SELECT cobros, desconfiado FROM resumen_dia"), "9|1");

  // The day row and its details go together: a failing detail insert
  // leaves no day row behind.
  b.sql("DELETE FROM resumen_dia");
  // Gives the day a movement detail to store, so that saving it must write to the table dropped
  // next.
  b.movimiento(1, "compra", 10, "2024-05-10 15:00:00");
  b.sql("DROP TABLE resumen_dia_mov");
  auto r = resumir_dia(b.ruta(), fecha(kDia));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().clase, ErrorNegocio::Clase::Interno);
  EXPECT_EQ(b.entero("SELECT count(*) FROM resumen_dia"), 0);
  // The sale would give a shift row too, so both counts at 0 show that the whole day was rolled
  // back.
  EXPECT_EQ(b.entero("SELECT count(*) FROM resumen_dia_turno"), 0);
}

// The end is the next date's own midnight, not the start plus 24 hours: from 04:00 to 03:00 the
// next day is 23 hours.
TEST(LimitesDelDia, SiguenElRelojDeParaguay) {
  const struct {
    const char* dia;
    const char* ini;
    const char* fin;
  } casos[] = {
      {"2023-10-01", "2023-10-01 04:00:00", "2023-10-02 03:00:00"},  // 23 hours: the clock goes forward
      {"2024-03-23", "2024-03-23 03:00:00", "2024-03-24 04:00:00"},  // 25 hours: it goes back
      {"2024-12-31", "2024-12-31 03:00:00", "2025-01-01 03:00:00"},
  };
  for (const auto& c : casos) {
    auto r = limites_utc_del_dia(fecha(c.dia));
    ASSERT_TRUE(r) << c.dia;
    EXPECT_EQ(r->first, c.ini) << c.dia;
    EXPECT_EQ(r->second, c.fin) << c.dia;
  }
  // The last supported date has no next date from which to take the end.
  auto ultimo = limites_utc_del_dia({9999, 12, 31});
  ASSERT_FALSE(ultimo);
  EXPECT_EQ(ultimo.error().clase, ErrorNegocio::Clase::FueraDeRango);
}

// Only text that is not a number becomes 1. In "2024-13" the month is a number out of range, so
// the list is empty instead of falling back to January.
TEST(DiasDelMes, TodasLasFechasDelMes) {
  const struct {
    const char* mes;
    std::size_t n;
    const char* primero;
  } casos[] = {
      {"2024-02", 29, "2024-02-01"}, {"2023-02", 28, "2023-02-01"}, {"2024-12", 31, "2024-12-01"},
      {"2024-04", 30, "2024-04-01"}, {"xxxx-yy", 31, "0001-01-01"},  // not numbers: year 1, January
      {"2024-13", 0, ""},            {"0000-01", 0, ""},
  };
  for (const auto& c : casos) {
    const auto dias = dias_del_mes(c.mes);
    ASSERT_EQ(dias.size(), c.n) << c.mes;
    // front() and back() need a non-empty list.
    if (c.n == 0) continue;
    EXPECT_EQ(texto_dia(dias.front()), c.primero) << c.mes;
    // Characters from 8 on are the day, so the last day must equal the count; the counts here have
    // two digits and need no padding.
    EXPECT_EQ(texto_dia(dias.back()).substr(8), std::to_string(c.n)) << c.mes;
  }
}

// Two levels of result: the outer one fails on an error, the inner optional is empty when the cell
// is not summarisable. 0.005 is half a hundredth, so it succeeds with none, while a text fails
// even when it reads "7".
TEST(PlataACentesimos, SoloCentesimosEnterosExactos) {
  const struct {
    ValorSql celda;
    std::optional<int64_t> centesimos;
  } casos[] = {
      {ValorSql::entero(7), 700},
      {ValorSql::real(7.0), 700},
      {ValorSql::real(0.1), 10},
      {ValorSql::entero(-25), -2500},
      {ValorSql::real(0.005), std::nullopt},
      {ValorSql::nulo(), std::nullopt},
      {ValorSql::real(std::nan("")), std::nullopt},
  };
  for (const auto& c : casos) {
    auto r = plata_a_centesimos(c.celda);
    ASSERT_TRUE(r) << nucleo::celda_en_depuracion(c.celda);
    EXPECT_EQ(*r, c.centesimos) << nucleo::celda_en_depuracion(c.celda);
  }
  for (const auto& c : {ValorSql::texto("7"), ValorSql::real(std::numeric_limits<double>::infinity()),
                        ValorSql::blob({1})})
    EXPECT_FALSE(plata_a_centesimos(c)) << nucleo::celda_en_depuracion(c);
  // The value fits in 64 bits, but a hundred times it is about ten times the maximum.
  auto grande = plata_a_centesimos(ValorSql::entero(std::numeric_limits<int64_t>::max() / 10));
  ASSERT_FALSE(grande);
  EXPECT_EQ(grande.error().clase, ErrorNegocio::Clase::FueraDeRango);

  // The cell is in hundredths already, so 5 stays 5 and is not multiplied; a real is refused even
  // when whole.
  EXPECT_EQ(entero_de_centesimos(ValorSql::entero(5)), 5);
  for (const auto& c : {ValorSql::nulo(), ValorSql::real(5.0), ValorSql::texto("5")})
    EXPECT_EQ(entero_de_centesimos(c), std::nullopt);
}

}  // namespace
}  // namespace caja::precalculo
