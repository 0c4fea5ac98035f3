/*
 * Checks the period functions against a clock frozen at an instant when the UTC date is already
 * one day ahead of the date in Paraguay, so a function that took today from UTC would be caught.
 * Most cases sit in tables: a result is flattened to one string, or to its message after "error ",
 * and compared with the expected text. Error classes do not show in that string and are checked
 * separately. The tests share nothing but the constant clock, so their order does not matter.
 */
#include "puro/tiempo_periodos.h"

#include <gtest/gtest.h>

#include <string>

namespace puro::tiempo {
namespace {

using Clase = ErrorCantidad::Clase;

// Answers the same instant on each call, which makes today a constant of the tests.
class RelojFijo final : public Reloj {
 public:
  explicit RelojFijo(FechaHora t) : t_(t) {}
  FechaHora ahora() const override { return t_; }

 private:
  FechaHora t_;
};

// 2024-05-20 01:00 UTC is still 19 May in Paraguay.
const RelojFijo kReloj({{2024, 5, 20}, 3600, 0});

// Success and failure become one kind of string, so a single expected column can describe both
// outcomes.
std::string texto(const Resultado<RangoUtc, ErrorCantidad>& r) {
  if (!r.ok()) return "error " + r.error().mensaje;
  return r->desde + " / " + r->hasta;
}

// Each bound takes the offset of its own day: October 2024 opens at 04:00 UTC and closes at 03:00
// UTC, because the offset changed within the month. 1 January 2024 to 1 January 2025 is 366 days
// apart and passes; one day more is refused. December 9999 fails because its upper bound needs the
// day after the last one of the calendar.
TEST(Periodos, RangoUtcDeFechas) {
  struct Caso {
    Fecha primero, ultimo;
    std::string esperado;
  } casos[] = {
      {{2024, 5, 1}, {2024, 5, 31}, "2024-05-01 04:00:00 / 2024-06-01 04:00:00"},
      {{2025, 1, 1}, {2025, 1, 1}, "2025-01-01 03:00:00 / 2025-01-02 03:00:00"},
      {{2024, 10, 1}, {2024, 10, 31}, "2024-10-01 04:00:00 / 2024-11-01 03:00:00"},
      {{2024, 1, 1}, {2024, 12, 31}, "2024-01-01 03:00:00 / 2025-01-01 03:00:00"},
      {{2024, 1, 1}, {2025, 1, 1}, "2024-01-01 03:00:00 / 2025-01-02 03:00:00"},
      {{2024, 1, 1}, {2025, 1, 2}, "error el período no puede superar 366 días"},
      {{2024, 5, 2}, {2024, 5, 1}, "error la fecha 'desde' (02/05/2024) es posterior a 'hasta' (01/05/2024)"},
      {{9999, 12, 1}, {9999, 12, 31}, "error date value out of range"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(texto(rango_utc_de_fechas(c.primero, c.ultimo)), c.esperado) << fecha_dd_mm_aaaa(c.primero);
  }
  // An inverted period is a value error, while running off the calendar is an overflow; callers
  // can tell them apart by class.
  auto e = rango_utc_de_fechas({2024, 5, 2}, {2024, 5, 1});
  EXPECT_EQ(e.error().clase, Clase::Valor);
  EXPECT_EQ(rango_utc_de_fechas({9999, 12, 1}, {9999, 12, 31}).error().clase, Clase::Desborde);
}

TEST(Periodos, ResolverYUltimosDias) {
  EXPECT_EQ(texto(resolver_periodo(Fecha{2024, 5, 1}, Fecha{2024, 5, 31}, 30, kReloj)),
            "2024-05-01 04:00:00 / 2024-06-01 04:00:00");
  // Without both days: today (19 May in Paraguay) and the 29 days before.
  const std::string ultimos30 = "2024-04-20 04:00:00 / 2024-05-20 04:00:00";
  // 20 to 30 April are 11 days and 1 to 19 May are 19, which makes 30 with today included.
  EXPECT_EQ(texto(resolver_periodo(std::nullopt, std::nullopt, 30, kReloj)), ultimos30);
  EXPECT_EQ(texto(resolver_periodo(Fecha{2023, 1, 1}, std::nullopt, 30, kReloj)), ultimos30);
  EXPECT_EQ(texto(resolver_periodo(std::nullopt, Fecha{2023, 1, 1}, 30, kReloj)), ultimos30);
  // A count below 1 acts as 1, so the period never becomes empty or inverted.
  for (std::int64_t n : {1, 0, -5}) {
    EXPECT_EQ(texto(resolver_periodo(std::nullopt, std::nullopt, n, kReloj)),
              "2024-05-19 04:00:00 / 2024-05-20 04:00:00");
  }
  // The limit on the length holds for the default period too: 400 days put the ends 399 days
  // apart.
  EXPECT_EQ(texto(resolver_periodo(std::nullopt, std::nullopt, 400, kReloj)),
            "error el período no puede superar 366 días");
  // The message shows one less than the count, since today is one of the n days and only n - 1 are
  // subtracted.
  EXPECT_EQ(texto(resolver_periodo(std::nullopt, std::nullopt, 1000000001, kReloj)),
            "error days=1000000000; must have magnitude <= 999999999");

  auto u = inicio_ultimos_dias(7, std::nullopt, kReloj);
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u->first, (Fecha{2024, 5, 13}));
  EXPECT_EQ(u->second, (Fecha{2024, 5, 19}));
  // Counting back over a leap day: 28 February, 29 February and 1 March.
  u = inicio_ultimos_dias(3, Fecha{2024, 3, 1}, kReloj);
  EXPECT_EQ(u->first, (Fecha{2024, 2, 28}));
  EXPECT_EQ(u->second, (Fecha{2024, 3, 1}));
  // The second day back would precede 1 January of year 1, so there is no result.
  EXPECT_FALSE(inicio_ultimos_dias(2, Fecha{1, 1, 1}, kReloj).ok());
}

TEST(Periodos, LimitarAHoy) {
  // 20 May is the current date in UTC but still tomorrow in Paraguay, so it is cut back to the
  // 19th and flagged.
  auto futura = limitar_a_hoy({2024, 5, 20}, kReloj);
  ASSERT_TRUE(futura.ok());
  EXPECT_EQ(futura->first, (Fecha{2024, 5, 19}));
  EXPECT_TRUE(futura->second);
  // Today itself is not after today: the flag needs a strictly later date.
  auto hoy = limitar_a_hoy({2024, 5, 19}, kReloj);
  EXPECT_EQ(hoy->first, (Fecha{2024, 5, 19}));
  EXPECT_FALSE(hoy->second);
  auto pasada = limitar_a_hoy({2020, 1, 1}, kReloj);
  EXPECT_EQ(pasada->first, (Fecha{2020, 1, 1}));
  EXPECT_FALSE(pasada->second);
}

TEST(Periodos, Comparacion) {
  using Par = std::optional<std::pair<Fecha, Fecha>>;
  // In mirror mode a month starts on the 1st of the month before and keeps the number of days: 10
  // to 31 January is 22 days, hence 1 to 22 December. It is cut, with a note, when that month is
  // too short. The other types take the days just before: 10 to 19 May gives 30 April to 9 May.
  // The year-before mode ignores the type, and an unknown mode is reported ahead of an unknown
  // type.
  struct Caso {
    Fecha primero, ultimo;
    std::string tipo, modo;
    Par elegidas;
    std::string esperado;  // "dd/mm/yyyy-dd/mm/yyyy [nota] [ajustado]" or "error ..."
  } casos[] = {
      {{2024, 3, 1}, {2024, 3, 31}, "mes", "espejo", {}, "01/02/2024-29/02/2024 febrero tiene 29 días ajustado"},
      {{2024, 3, 1}, {2024, 3, 15}, "mes", "espejo", {}, "01/02/2024-15/02/2024"},
      {{2024, 4, 1}, {2024, 4, 30}, "mes", "espejo", {}, "01/03/2024-30/03/2024"},
      {{2024, 1, 10}, {2024, 1, 31}, "mes", "espejo", {}, "01/12/2023-22/12/2023"},
      {{2023, 3, 1}, {2023, 3, 31}, "mes", "espejo", {}, "01/02/2023-28/02/2023 febrero tiene 28 días ajustado"},
      {{2024, 5, 10}, {2024, 5, 19}, "rango", "espejo", {}, "30/04/2024-09/05/2024"},
      {{2024, 5, 10}, {2024, 5, 10}, "rango", "espejo", {}, "09/05/2024-09/05/2024"},
      {{2024, 5, 13}, {2024, 5, 19}, "semana", "espejo", {}, "06/05/2024-12/05/2024"},
      {{2024, 5, 1}, {2024, 5, 31}, "trimestre", "espejo", {}, "error tipo de período desconocido: 'trimestre'"},
      {{2024, 2, 29}, {2024, 3, 31}, "mes", "anio_anterior", {},
       "28/02/2023-31/03/2023 29/02 -> 28/02 del año anterior ajustado"},
      {{2024, 2, 1}, {2024, 2, 29}, "x", "anio_anterior", {},
       "01/02/2023-28/02/2023 29/02 -> 28/02 del año anterior ajustado"},
      {{2024, 5, 1}, {2024, 5, 31}, "cualquiera", "anio_anterior", {}, "01/05/2023-31/05/2023"},
      {{2024, 5, 1}, {2024, 5, 31}, "mes", "elegido", Par{{{2023, 1, 1}, {2023, 1, 9}}}, "01/01/2023-09/01/2023"},
      {{2024, 5, 1}, {2024, 5, 31}, "mes", "elegido", {}, "error modo 'elegido' necesita las fechas de comparación"},
      {{2024, 5, 1}, {2024, 5, 31}, "mes", "espejito", {}, "error modo de comparación desconocido: 'espejito'"},
      {{2024, 5, 1}, {2024, 5, 31}, "trimestre", "Espejo", {}, "error modo de comparación desconocido: 'Espejo'"},
      {{1, 1, 1}, {1, 1, 31}, "mes", "espejo", {}, "error date value out of range"},
      {{1, 3, 1}, {1, 3, 31}, "x", "anio_anterior", {}, "error year must be in 1..9999, not 0"},
  };
  for (const auto& c : casos) {
    auto r = periodo_de_comparacion(c.primero, c.ultimo, c.tipo, c.modo, c.elegidas);
    std::string obtenido;
    if (!r.ok()) {
      obtenido = "error " + r.error().mensaje;
    } else {
      obtenido = fecha_dd_mm_aaaa(r->desde) + "-" + fecha_dd_mm_aaaa(r->hasta);
      // Note and flag are appended independently, so a result that carries one without the other
      // shows up in the comparison.
      if (r->nota) obtenido += " " + *r->nota;
      if (r->ajustado) obtenido += " ajustado";
    }
    EXPECT_EQ(obtenido, c.esperado) << c.modo << " " << c.tipo << " " << fecha_dd_mm_aaaa(c.primero);
  }
}

// A past day is stored as local noon, which is 16:00 UTC in May 2024 (-04) and 15:00 UTC in
// January (-03). White space and digits beyond ASCII are accepted. Values that are not text get a
// different message from text that does not parse.
TEST(Periodos, FechaNoFutura) {
  // Today is 19 May in Paraguay (2024-05-20 01:00 UTC).
  struct Caso {
    ValorPy valor;
    std::string esperado;
  } casos[] = {
      {ValorPy::Str(" 2024-05-01 "), "2024-05-01 16:00:00"},
      {ValorPy::Str("2024-5-1"), "2024-05-01 16:00:00"},
      {ValorPy::Str("\t2025-01-15\u3000"), "error La fecha no puede ser futura: hoy es 19/05/2024 y pusiste 15/01/2025"},
      {ValorPy::Str("2024-05-20"), "error La fecha no puede ser futura: hoy es 19/05/2024 y pusiste 20/05/2024"},
      {ValorPy::Str("2024-05-19"), "2024-05-20 01:00:00"},
      {ValorPy::Str("2024-01-10"), "2024-01-10 15:00:00"},
      {ValorPy::Str("٢٠٢٤-01-10"), "2024-01-10 15:00:00"},
      {ValorPy::Str("01/05/2024"), "error La fecha no es válida: usá el formato aaaa-mm-dd"},
      {ValorPy::Str("2024-02-30"), "error La fecha no es válida: usá el formato aaaa-mm-dd"},
      {ValorPy::Str("2024-05-01x"), "error La fecha no es válida: usá el formato aaaa-mm-dd"},
      {ValorPy::Str("0000-01-01"), "error La fecha no es válida: usá el formato aaaa-mm-dd"},
      {ValorPy::Str(""), "error La fecha no es válida: usá el formato aaaa-mm-dd"},
      {ValorPy::Str("\xff"), "error La fecha no es válida: usá el formato aaaa-mm-dd"},
      {ValorPy::Int(20240501), "error La fecha tiene que venir como aaaa-mm-dd"},
      {ValorPy::None(), "error La fecha tiene que venir como aaaa-mm-dd"},
  };
  for (const auto& c : casos) {
    auto r = leer_fecha_no_futura(c.valor, kReloj);
    EXPECT_EQ(r.ok() ? *r : "error " + r.error().mensaje, c.esperado) << c.valor;
    // Whatever the reason for a refusal in this table, the class is the same; only the message
    // differs.
    if (!r.ok()) {
      EXPECT_EQ(r.error().clase, Clase::Valor);
    }
  }
  // Today's date stores the current instant, without its fraction.
  const RelojFijo con_fraccion({{2024, 5, 20}, 3600 + 5, 999'999'999});
  EXPECT_EQ(*leer_fecha_no_futura(ValorPy::Str("2024-05-19"), con_fraccion), "2024-05-20 01:00:05");
}

}  // namespace
}  // namespace puro::tiempo
