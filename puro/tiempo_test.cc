/*
 * Checks the time base on which periods and texts rest: conversion between UTC and Paraguayan
 * local time in both directions, date arithmetic over the whole calendar, and the clock with its
 * per-thread override. Hand-picked cases sit on the edges, such as offset changes, the first and
 * last days of the calendar and 64-bit extremes, while two tables of expected conversions cover
 * the zone broadly. Failures are checked by class and exact message, because other code passes
 * those messages on.
 */
#include "puro/tiempo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "pruebas/apoyo.h"

namespace puro::tiempo {
namespace {

using Clase = ErrorCantidad::Clase;

// Folds the clock fields into the second of the day that FechaHora holds: 3:50:40 becomes 13840.
FechaHora fh(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ns = 0) {
  return {{y, mo, d}, h * 3600 + mi * 60 + s, ns};
}

// Fixed clock that also counts its readings, so a test can prove that one operation reads the time
// once.
class RelojFijo final : public Reloj {
 public:
  explicit RelojFijo(FechaHora t) : t_(t) {}
  FechaHora ahora() const override {
    ++llamadas;
    return t_;
  }
  // Mutable because ahora is const in the interface and still has to count.
  mutable int llamadas = 0;

 private:
  FechaHora t_;
};

// The two oldest periods share the offset -13840, so only the abbreviation tells them apart. In
// October 1931 the offset goes from -13840 to -14400 and the local clock falls back 560 seconds,
// from 00:00:00 to 23:50:40. The last case is the earliest UTC instant whose local time still lies
// in year 1.
TEST(Tiempo, UtcAParaguay) {
  struct Caso {
    FechaHora utc;
    std::string local;
    int desfase;
    std::string abreviatura;
  } casos[] = {
      {fh(2024, 10, 15, 2, 59, 59), "2024-10-14 23:59:59", -10800, "-03"},
      {fh(2024, 10, 15, 3, 0, 0), "2024-10-15 00:00:00", -10800, "-03"},
      {fh(2024, 7, 1, 12), "2024-07-01 08:00:00", -14400, "-04"},
      {fh(2025, 7, 1, 12), "2025-07-01 09:00:00", -10800, "-03"},
      {fh(2035, 1, 1), "2034-12-31 21:00:00", -10800, "-03"},
      {fh(1920, 6, 1), "1920-05-31 20:09:20", -13840, "AMT"},
      {fh(1880, 6, 1), "1880-05-31 20:09:20", -13840, "LMT"},
      // The transition instant itself belongs to the new period.
      {fh(1890, 1, 1, 3, 50, 40), "1890-01-01 00:00:00", -13840, "AMT"},
      {fh(1890, 1, 1, 3, 50, 39), "1889-12-31 23:59:59", -13840, "LMT"},
      {fh(1931, 10, 10, 3, 50, 40), "1931-10-09 23:50:40", -14400, "-04"},
      // Summer time of 2023 began at local 00:00 of 1 October (04:00 UTC).
      {fh(2023, 10, 1, 3, 59, 59), "2023-09-30 23:59:59", -14400, "-04"},
      {fh(2023, 10, 1, 4, 0, 0), "2023-10-01 01:00:00", -10800, "-03"},
      {fh(9999, 12, 31, 23, 59, 59), "9999-12-31 20:59:59", -10800, "-03"},
      {fh(1, 1, 1, 3, 50, 40), "0001-01-01 00:00:00", -13840, "LMT"},
  };
  for (const auto& c : casos) {
    auto r = utc_a_paraguay(c.utc);
    ASSERT_TRUE(r.ok()) << texto_almacenado(c.utc);
    EXPECT_EQ(texto_almacenado(r->local), c.local) << texto_almacenado(c.utc);
    EXPECT_EQ(r->desfase, c.desfase) << texto_almacenado(c.utc);
    EXPECT_EQ(r->abreviatura, c.abreviatura) << texto_almacenado(c.utc);
    // The offset asked for on its own must agree with the one the full conversion reports.
    EXPECT_EQ(desfase_paraguay(c.utc), c.desfase);
  }
  // Offsets are whole seconds, so the fraction has to come through untouched.
  auto r = utc_a_paraguay(fh(2024, 1, 1, 0, 0, 0, 123456789));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->local.nanos, 123456789);

  // Up to one second before 03:50:40 on the first day, local time would fall in year 0, which the
  // calendar does not have.
  for (FechaHora fuera : {fh(1, 1, 1), fh(1, 1, 1, 3, 50, 39)}) {
    auto e = utc_a_paraguay(fuera);
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.error().clase, Clase::Desborde);
    EXPECT_EQ(e.error().mensaje, "date value out of range");
  }
}

// Reads the table text with sscanf rather than with the project's own reader, so a mistake there
// cannot disturb these tests. A malformed row is reported with its text, and the fields not read
// stay 0.
FechaHora leer(const std::string& t) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
  EXPECT_EQ(std::sscanf(t.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &se), 6) << t;
  return fh(y, mo, d, h, mi, se);
}

// Tables written by tools/oraculo/zona_diferencial.py with Python's zoneinfo.
TEST(Tiempo, IgualQueZoneinfo) {
  auto casos = pruebas::leer_casos("puro/casos/zona_utc_a_local.tsv");
  // Pins the size of the table, so a truncated or empty one cannot pass unnoticed.
  ASSERT_EQ(casos.size(), 20000u);
  int distintos = 0;
  for (const auto& c : casos) {
    // Columns: UTC time, local time, offset in seconds, abbreviation.
    ASSERT_EQ(c.size(), 4u);
    auto r = utc_a_paraguay(leer(c[0]));
    ASSERT_TRUE(r.ok()) << c[0];
    bool igual = texto_almacenado(r->local) == c[1] && std::to_string(r->desfase) == c[2] &&
                 r->abreviatura == c[3];
    EXPECT_TRUE(igual) << c[0] << ": " << texto_almacenado(r->local) << " " << r->desfase << " "
                       << r->abreviatura << ", zoneinfo " << c[1] << " " << c[2] << " " << c[3];
    // Only rows that differ are counted, since the test on igual short-circuits; the 21st ends the
    // run before the log floods.
    if (!igual && ++distintos > 20) FAIL() << "demasiadas diferencias";
  }
  for (const auto& c : pruebas::leer_casos("puro/casos/zona_local_a_utc.tsv")) {
    // Columns: local time and the UTC time expected for it.
    ASSERT_EQ(c.size(), 2u);
    auto r = local_a_utc(leer(c[0]));
    ASSERT_TRUE(r.ok()) << c[0];
    EXPECT_EQ(texto_almacenado(*r), c[1]) << c[0];
  }
}

// Around a change, local time and UTC are not one to one. On 1 October 2023 both 00:00 (at -04)
// and 01:00 (at -03) give 04:00 UTC. On 23 March 2024 the hour from 23:00 occurs twice, and 23:30
// takes the earlier reading, 02:30 UTC, not 03:30.
TEST(Tiempo, LocalAUtc) {
  struct Caso {
    FechaHora local;
    std::string utc;
  } casos[] = {
      {fh(2024, 7, 1), "2024-07-01 04:00:00"},
      {fh(2025, 7, 1), "2025-07-01 03:00:00"},
      // Skipped hour: the offset of the day before (summer time not yet).
      {fh(2023, 10, 1, 0, 30), "2023-10-01 04:30:00"},
      {fh(2023, 10, 1, 0, 0), "2023-10-01 04:00:00"},
      {fh(2023, 10, 1, 1, 0), "2023-10-01 04:00:00"},
      // Repeated hour: the earlier instant, still in summer time.
      {fh(2024, 3, 23, 23, 30), "2024-03-24 02:30:00"},
      {fh(2024, 3, 23, 22, 59, 59), "2024-03-24 01:59:59"},
      {fh(2024, 3, 24, 0, 0), "2024-03-24 04:00:00"},
      {fh(2024, 10, 15, 0, 0), "2024-10-15 03:00:00"},
      {fh(2024, 10, 14, 23, 59, 59), "2024-10-15 02:59:59"},
      {fh(1920, 5, 31, 20, 9, 20), "1920-06-01 00:00:00"},
      {fh(1, 1, 1, 12), "0001-01-01 15:50:40"},
  };
  for (const auto& c : casos) {
    auto r = local_a_utc(c.local);
    ASSERT_TRUE(r.ok()) << texto_almacenado(c.local);
    EXPECT_EQ(texto_almacenado(*r), c.utc) << texto_almacenado(c.local);
  }
  // The same choices seen through the offset alone: -04 in the skipped hour, -03 in the repeated
  // one.
  EXPECT_EQ(desfase_de_hora_local(fh(2023, 10, 1, 0, 30)), -14400);
  EXPECT_EQ(desfase_de_hora_local(fh(2024, 3, 23, 23, 30)), -10800);
}

TEST(Tiempo, LimitesDeDiaEnUtc) {
  EXPECT_EQ(*fecha_local_a_utc_texto({2024, 5, 1}), "2024-05-01 04:00:00");
  EXPECT_EQ(*fecha_local_a_utc_texto({2024, 7, 1}), "2024-07-01 04:00:00");
  EXPECT_EQ(*fecha_local_a_utc_texto({2025, 7, 1}), "2025-07-01 03:00:00");
  // This function gives the last microsecond of the local day, not its start: 23:59:59.999999 at
  // -04 is 03:59:59.999999 UTC on the next date.
  EXPECT_EQ(*local_a_utc_texto_micro({2024, 5, 1}), "2024-05-02 03:59:59.999999");
  EXPECT_EQ(*fecha_local_a_utc_texto({1, 1, 1}), "0001-01-01 03:50:40");
  // The end of the last local day lies in UTC year 10000, so it overflows although the date itself
  // is valid.
  auto e = local_a_utc_texto_micro({9999, 12, 31});
  ASSERT_FALSE(e.ok());
  EXPECT_EQ(e.error().clase, Clase::Desborde);
  EXPECT_EQ(e.error().mensaje, "date value out of range");
  EXPECT_EQ(fecha_hora_texto({2024, 5, 1}, 4 * 3600 + 5 * 60 + 6), "2024-05-01 04:05:06");
  // The year is padded to four digits; without that, comparing stored texts would not follow time
  // order.
  EXPECT_EQ(fecha_hora_texto({800, 1, 2}, 86399), "0800-01-02 23:59:59");
  EXPECT_EQ(fecha_dd_mm_aaaa({2024, 3, 5}), "05/03/2024");
}

// Year, month and day are checked in that order and the first bad one is reported: -5, 13, 40
// complains only of the year. The arguments are 64 bits wide, so an extreme value reaches the
// check and the message unchanged instead of being narrowed first.
TEST(Tiempo, FechaPy) {
  struct Caso {
    std::int64_t y, m, d;
    std::string error;  // empty: valid
  } casos[] = {
      {2024, 2, 29, ""},
      {2023, 2, 29, "day 29 must be in range 1..28 for month 2 in year 2023"},
      {0, 1, 1, "year must be in 1..9999, not 0"},
      {10000, 1, 1, "year must be in 1..9999, not 10000"},
      {-5, 13, 40, "year must be in 1..9999, not -5"},
      {2024, 13, 1, "month must be in 1..12, not 13"},
      {2024, 0, 0, "month must be in 1..12, not 0"},
      {2024, 4, 31, "day 31 must be in range 1..30 for month 4 in year 2024"},
      {2024, 4, -1, "day -1 must be in range 1..30 for month 4 in year 2024"},
      {1900, 2, 29, "day 29 must be in range 1..28 for month 2 in year 1900"},
      {2000, 2, 29, ""},
      {9999, 12, 31, ""},
      {1, 1, 1, ""},
      {INT64_MIN, 1, 1, "year must be in 1..9999, not -9223372036854775808"},
  };
  for (const auto& c : casos) {
    auto r = fecha_py(c.y, c.m, c.d);
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok()) << c.y << "-" << c.m << "-" << c.d;
      EXPECT_EQ(*r, (Fecha{static_cast<int>(c.y), static_cast<int>(c.m), static_cast<int>(c.d)}));
    } else {
      ASSERT_FALSE(r.ok()) << c.error;
      EXPECT_EQ(r.error().clase, Clase::Valor);
      EXPECT_EQ(r.error().mensaje, c.error);
    }
  }
}

TEST(Tiempo, SumarYRestarDias) {
  EXPECT_EQ(*sumar_dias({2024, 2, 28}, 1), (Fecha{2024, 2, 29}));
  EXPECT_EQ(*sumar_dias({2024, 12, 31}, 1), (Fecha{2025, 1, 1}));
  EXPECT_EQ(*restar_dias({2024, 3, 1}, 1), (Fecha{2024, 2, 29}));
  // 366 days back, not 365, because 29 February 2024 lies between the two dates.
  EXPECT_EQ(*sumar_dias({2024, 3, 1}, -366), (Fecha{2023, 3, 1}));
  // 3652058 is the distance from the first to the last day of the calendar, the largest step that
  // can succeed.
  EXPECT_EQ(*sumar_dias({1, 1, 1}, 3652058), (Fecha{9999, 12, 31}));
  EXPECT_EQ(*restar_dias({9999, 12, 31}, 3652058), (Fecha{1, 1, 1}));

  // Two limits apply in turn. The count must have a magnitude of at most 999999999, then the
  // resulting date must exist; 999999999 passes the first and fails the second. Subtracting
  // INT64_MIN must be refused with its own value in the message, as its negation does not fit in
  // 64 bits.
  struct Caso {
    bool restar;
    Fecha f;
    std::int64_t n;
    std::string error;
  } errores[] = {
      {false, {2024, 1, 1}, 1000000000, "days=1000000000; must have magnitude <= 999999999"},
      {false, {2024, 1, 1}, -1000000000, "days=-1000000000; must have magnitude <= 999999999"},
      {true, {2024, 1, 1}, 1000000000, "days=1000000000; must have magnitude <= 999999999"},
      {true, {2024, 1, 1}, INT64_MIN, "days=-9223372036854775808; must have magnitude <= 999999999"},
      {true, {1, 1, 1}, 1, "date value out of range"},
      {false, {9999, 12, 31}, 1, "date value out of range"},
      {false, {2024, 1, 1}, 999999999, "date value out of range"},
      {true, {2024, 1, 1}, -999999999, "date value out of range"},
  };
  for (const auto& c : errores) {
    auto r = c.restar ? restar_dias(c.f, c.n) : sumar_dias(c.f, c.n);
    ASSERT_FALSE(r.ok()) << c.n;
    EXPECT_EQ(r.error().clase, Clase::Desborde);
    EXPECT_EQ(r.error().mensaje, c.error);
  }
}

// Months outside 1..12 and years outside 1..9999 give 31 rather than an error, so a caller cannot
// use this function to validate a date.
TEST(Tiempo, DiasDelMesYPrimerDia) {
  struct Caso {
    std::int64_t y, m;
    int dias;
  } casos[] = {{2024, 2, 29}, {2023, 2, 28}, {2024, 13, 31}, {2024, 0, 31}, {2024, 4, 30},
               {1900, 2, 28}, {2000, 2, 29}, {9999, 12, 31}, {0, 2, 31},   {10000, 2, 31}};
  for (const auto& c : casos) EXPECT_EQ(dias_del_mes(c.y, c.m), c.dias) << c.y << "-" << c.m;
  EXPECT_EQ(primer_dia_del_mes({2024, 5, 31}), (Fecha{2024, 5, 1}));
}

TEST(Tiempo, CalendarioCompleto) {
  // Every day of the calendar goes to its count and back, one day apart
  // from the previous one.
  auto r = fecha_de_dias(dias_desde_epoca({1, 1, 1}));
  ASSERT_TRUE(r.ok());
  Fecha anterior = *r;
  EXPECT_EQ(dia_de_la_semana(anterior), 0);  // 0001-01-01 was a Monday
  // Walks the remaining 3652058 days one by one, carrying the previous date along for the
  // comparison.
  for (std::int64_t d = dias_desde_epoca({1, 1, 1}) + 1; d <= dias_desde_epoca({9999, 12, 31}); ++d) {
    Fecha f = *fecha_de_dias(d);
    // The successor is judged on the calendar fields, not on the day count, so an error in the
    // count conversion cannot confirm itself. Three steps are allowed: next day, first of the next
    // month, and 1 January after December.
    bool siguiente = (f.dia == anterior.dia + 1 && f.mes == anterior.mes && f.anio == anterior.anio) ||
                     (f.dia == 1 && anterior.dia == dias_del_mes(anterior.anio, anterior.mes) &&
                      ((f.mes == anterior.mes + 1 && f.anio == anterior.anio) ||
                       (f.mes == 1 && anterior.mes == 12 && f.anio == anterior.anio + 1)));
    ASSERT_TRUE(siguiente) << fecha_dd_mm_aaaa(f);
    // The way back must give the same count, which makes the two conversions inverses over the
    // whole calendar.
    ASSERT_EQ(dias_desde_epoca(f), d);
    anterior = f;
  }
  EXPECT_EQ(dias_desde_epoca({1970, 1, 1}), 0);
  EXPECT_EQ(dia_de_la_semana({2024, 5, 1}), 2);  // Wednesday
  EXPECT_EQ(dia_del_anio({2024, 2, 1}), 32);
  EXPECT_EQ(dia_del_anio({2024, 12, 31}), 366);
  // One day beyond either end is refused, and so are extreme counts, which must not overflow on
  // the way.
  EXPECT_FALSE(fecha_de_dias(dias_desde_epoca({1, 1, 1}) - 1).ok());
  EXPECT_FALSE(fecha_de_dias(dias_desde_epoca({9999, 12, 31}) + 1).ok());
  EXPECT_FALSE(fecha_de_dias(INT64_MAX).ok());
  EXPECT_FALSE(fecha_hora_de_segundos(INT64_MIN, 0).ok());
}

TEST(Reloj, SistemaYHoraFijaPorHilo) {
  const Reloj& reloj = reloj_sistema();
  EXPECT_FALSE(hora_fija_del_hilo().has_value());
  FechaHora ahora = reloj.ahora();
  EXPECT_GE(ahora.fecha.anio, 2024);
  {
    // The override lasts as long as this object. The inner one below hides it, and its end brings
    // back the outer time, not the real one.
    HoraFijaDelHilo fija(fh(2024, 5, 2, 1, 0, 0));
    EXPECT_EQ(reloj.ahora(), fh(2024, 5, 2, 1, 0, 0));
    {
      HoraFijaDelHilo otra(fh(2030, 1, 1));
      EXPECT_EQ(reloj.ahora(), fh(2030, 1, 1));
    }
    EXPECT_EQ(reloj.ahora(), fh(2024, 5, 2, 1, 0, 0));
    // 01:00 UTC of 2 May is still 1 May in Paraguay.
    EXPECT_EQ(*hoy_paraguay(reloj), (Fecha{2024, 5, 1}));
    EXPECT_EQ(texto_almacenado(*ahora_paraguay(reloj)), "2024-05-01 21:00:00");

    FechaHora en_otro_hilo;
    // The new thread sees the system time although this one has an override in force; join makes
    // the captured variable ready to read.
    std::thread([&] { en_otro_hilo = reloj.ahora(); }).join();
    EXPECT_GE(en_otro_hilo.fecha.anio, 2024);
    EXPECT_NE(en_otro_hilo, fh(2024, 5, 2, 1, 0, 0));
  }
  EXPECT_FALSE(hora_fija_del_hilo().has_value());
}

// Each reading of today or of the local time must take the clock once; two readings could straddle
// midnight and mix the parts of two days.
TEST(Reloj, SeLlamaUnaVezPorLectura) {
  RelojFijo reloj(fh(2025, 1, 1, 1, 0, 0));
  EXPECT_EQ(*hoy_paraguay(reloj), (Fecha{2024, 12, 31}));
  EXPECT_EQ(reloj.llamadas, 1);
  EXPECT_EQ(texto_almacenado(*ahora_paraguay(reloj)), "2024-12-31 22:00:00");
  EXPECT_EQ(reloj.llamadas, 2);
  // At this UTC instant the local date falls before year 1, so even asking for today can fail.
  RelojFijo al_borde(fh(1, 1, 1));
  EXPECT_FALSE(hoy_paraguay(al_borde).ok());
}

}  // namespace
}  // namespace puro::tiempo
