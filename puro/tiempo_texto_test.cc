/*
 * Tests the path from a stored time stamp to its text in Paraguay time, and then the pieces on
 * that path by themselves. The whole-path cases call texto_fecha_py through `resultado`, which
 * flattens success and failure into one string, so a row of a table can expect either. The UTC
 * instants, the timedelta texts, the strptime matcher and the ISO time reader are called directly,
 * because positions, flags and microseconds may not show in a formatted date. The tests share no
 * state and need no order.
 */
#include "puro/tiempo_texto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pruebas/apoyo.h"
#include "puro/pytexto.h"

namespace puro::tiempo {
namespace {

using Clase = ErrorCantidad::Clase;

// Any class outside the three becomes "otra", a word that no expected text in Reglas starts with,
// so an unexpected class fails there.
std::string clase(Clase v) {
  switch (v) {
    case Clase::Valor: return "Valor";
    case Clase::Desborde: return "Desborde";
    case Clase::Tipo: return "Tipo";
    default: return "otra";
  }
}

// What texto_fecha_py gives, as "ok <text>" or "<variant> <message>".
std::string resultado(std::string_view texto, std::string_view formato) {
  auto r = texto_fecha_py(texto, formato);
  // The space is written even when the text is empty, so an empty format gives "ok " and not "ok".
  // Errors keep their full message, so a change of wording fails as well as a change of class.
  if (r.ok()) return "ok " + *r;
  return clase(r.error().clase) + " " + r.error().mensaje;
}

// Written by tools/oraculo/texto_fecha.py with CPython 3.11.
TEST(TextoFechaPy, IgualQuePython) {
  auto casos = pruebas::leer_casos("puro/casos/texto_fecha_py.tsv");
  // A lower bound on the rows, so that an empty or cut file cannot pass by running the loop zero
  // times.
  ASSERT_GT(casos.size(), 2000u);
  for (const auto& c : casos) {
    // Must stop the test, since c[0] to c[3] are indexed next. The columns are the text, the
    // format, the first word of `resultado` and the rest of it.
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(resultado(c[0], c[1]), c[2] + " " + c[3]) << "texto: " << c[0] << "  formato: " << c[1];
  }
}

// Where the system's rules are not CPython 3.11's, and the cases that show
// each rule on its own.
TEST(TextoFechaPy, Reglas) {
  // Each row is one rule. The first two differ only in the year: 13:45 UTC is 09:45 at four hours
  // behind in May 2024 and 10:45 at three hours behind in May 2025. A text without "T" is cut to
  // 19 characters, so ".123456" shows as 000000. With "T" the fraction and the offset count:
  // 13:45:00.5+02:00 is 11:45:00.5 UTC, shown as 07:45:00.5.
  struct Caso {
    std::string texto, formato, esperado;
  } casos[] = {
      {"2024-05-01 13:45:00", "%d-%m-%Y %H:%M", "ok 01-05-2024 09:45"},
      {"2025-05-01 13:45:00", "%d-%m-%Y %H:%M", "ok 01-05-2025 10:45"},
      {"2024-05-01 13:45:00.123456", "%f", "ok 000000"},
      {"2024-05-01T13:45:00.5+02:00", "%H:%M:%S.%f %z %Z", "ok 07:45:00.500000 -0400 -04"},
      // Hour 24 is the next midnight.
      {"2024-02-29T24:00:00", "%Y-%m-%d %H:%M", "ok 2024-02-29 21:00"},
      {"2024-12-31T24:00", "%Y-%m-%d %H:%M %Z", "ok 2024-12-31 21:00 -03"},
      {"2024-05-01T24:00:01", "", "Valor minute, second, and microsecond must be 0 when hour is 24"},
      {"2024-05-01T24:00:00.000001", "", "Valor minute, second, and microsecond must be 0 when hour is 24"},
      {"2024-02-30T24:00", "", "Valor day 30 must be in range 1..29 for month 2 in year 2024"},
      {"9999-12-31T24:00", "", "Valor year must be in 1..9999, not 10000"},
      // Range texts with the value, as newer Pythons write them.
      {"2024-13-01T10:00", "", "Valor month must be in 1..12, not 13"},
      {"2024-02-30T10:00", "", "Valor day 30 must be in range 1..29 for month 2 in year 2024"},
      {"2024-05-01T25:00", "", "Valor hour must be in 0..23, not 25"},
      {"2024-05-01T10:60", "", "Valor minute must be in 0..59, not 60"},
      {"2024-05-01T10:00:60", "", "Valor second must be in 0..59, not 60"},
      {"0000-05-01T10:00", "", "Valor year must be in 1..9999, not 0"},
      {"2024-05-01 10:00:61", "", "Valor second must be in 0..59, not 61"},
      {"2024-02-30 10:00:00", "", "Valor day 30 must be in range 1..29 for month 2 in year 2024"},
      {"0000-05-01 10:00:00", "", "Valor year must be in 1..9999, not 0"},
      // The stored form is read without the matcher; at the edges of its
      // fields both agree.
      {"2024-05-01 24:00:00", "", "Valor time data '2024-05-01 24:00:00' does not match format '%Y-%m-%d %H:%M:%S'"},
      {"2024-05-01 10:60:00", "", "Valor time data '2024-05-01 10:60:00' does not match format '%Y-%m-%d %H:%M:%S'"},
      {"2024-13-01 10:00:00", "", "Valor time data '2024-13-01 10:00:00' does not match format '%Y-%m-%d %H:%M:%S'"},
      {"2024-05-00 10:00:00", "", "Valor time data '2024-05-00 10:00:00' does not match format '%Y-%m-%d %H:%M:%S'"},
      {"2024-05-01 10:00:62", "", "Valor unconverted data remains: 2"},
      {"2024-05-01 10:00:60", "", "Valor second must be in 0..59, not 60"},
      {"2024-12-31 23:59:59", "%Y-%m-%d %H:%M:%S", "ok 2024-12-31 20:59:59"},
      {"2024-5-01 1:00:00", "%Y-%m-%d %H:%M", "ok 2024-04-30 21:00"},
      {"2024-05-01 10:00:00.25 y más", "%H:%M:%S.%f", "ok 06:00:00.000000"},
      {"0000-W01T00:00", "", "Valor Invalid isoformat string: '0000-W01T00:00'"},
      // A fraction belongs to the seconds only.
      {"2011-11-30T18:50.40", "", "Valor Invalid isoformat string: '2011-11-30T18:50.40'"},
      {"2011-11-30T18.5", "", "Valor Invalid isoformat string: '2011-11-30T18.5'"},
      {"2011-11-30T10:00+01.5", "", "Valor Invalid isoformat string: '2011-11-30T10:00+01.5'"},
      // The offset must be within a day; its text ends with the timedelta.
      {"2024-05-01T10:00+24:00", "",
       "Valor offset must be a timedelta strictly between -timedelta(hours=24) and timedelta(hours=24), "
       "not datetime.timedelta(days=1)"},
      {"2024-05-01T10:00-25:00", "",
       "Valor offset must be a timedelta strictly between -timedelta(hours=24) and timedelta(hours=24), "
       "not datetime.timedelta(days=-2, seconds=82800)"},
      {"2024-05-01T10:00+23:59:59.999999", "%H:%M:%S.%f", "ok 06:00:00.000001"},
      // The offset is checked before the date and the time.
      {"2024-02-30T25:00+24:00", "",
       "Valor offset must be a timedelta strictly between -timedelta(hours=24) and timedelta(hours=24), "
       "not datetime.timedelta(days=1)"},
      // Years below 1000 keep four digits.
      {"0800-06-01 12:00:00", "%Y|%y|%j", "ok 0800|00|153"},
      {"1900-01-01 00:00:00", "%Z %z", "ok AMT -035040"},
      {"1880-01-01 00:00:00", "%Z %z", "ok LMT -035040"},
      {"2024-05-01 04:15:00", "%I %p", "ok 12 AM"},
      {"2024-05-01 16:15:00", "%I %p", "ok 12 PM"},
      {"2024-05-05 15:00:00", "%u %w %a", "ok 7 0 Sun"},
      {"2024-02-01 15:00:00", "%j", "ok 032"},
      {"2024-05-01 15:00:00", "%%d", "ok %d"},
      // Directives outside the table.
      {"2024-05-01 15:00:00", "%Q", "Tipo no imitado: directiva `%Q`"},
      {"2024-05-01 15:00:00", "%-d", "Tipo no imitado: directiva `%-`"},
      {"2024-05-01 15:00:00", "%H %", "Tipo no imitado: `%` suelto al final del formato"},
      {"2024-05-01 15:00:00", "%ñ", "Tipo no imitado: directiva `%ñ`"},
      {"2024-05-01 15:00:00", "", "ok "},
      // The text is read before the format is looked at.
      {"mañana", "%Q", "Valor time data 'mañana' does not match format '%Y-%m-%d %H:%M:%S'"},
      {"0001-01-01 00:00:00", "%Q", "Desborde date value out of range"},
      // Bytes that are not UTF-8 never break the reading.
      {"2024-05-01 10:00:0\xff", "", "Valor unconverted data remains: \xff"},
      {"2024-05-01 10:00:00", "%H\xff", "ok 06\xff"},
  };
  // The input and the format are printed on failure because several rows expect the same kind of
  // message.
  for (const auto& c : casos) EXPECT_EQ(resultado(c.texto, c.formato), c.esperado) << c.texto << " | " << c.formato;
  // The byte ff never occurs in UTF-8, and c3 opens a two-byte sequence that "T" cannot continue.
  // Only the class is checked here, not the wording.
  for (std::string_view roto : {"\xff", "2024-05-01T10:00:00\xff", "2024-05-01\xc3T10:00"}) {
    auto r = texto_fecha_py(roto, "%H");
    // Stops before error() is read from a result that holds a value.
    ASSERT_FALSE(r.ok()) << roto;
    EXPECT_EQ(r.error().clase, Clase::Valor) << roto;
  }
}

// A text without an offset counts as UTC, so adding "Z" must not move it. The other checks compare
// the UTC instant itself, with no zone or format in between.
TEST(TextoFechaPy, MismoInstanteConYSinZ) {
  EXPECT_EQ(resultado("2024-05-01T13:45:00Z", "%Y-%m-%d %H:%M:%S"),
            resultado("2024-05-01T13:45:00", "%Y-%m-%d %H:%M:%S"));
  // An ISO week date: week 1, day 1 is a Monday, and in 2024 that is 1 January.
  auto utc = leer_marca_utc("2024-W01-1T00:00");
  ASSERT_TRUE(utc.ok());
  EXPECT_EQ(texto_almacenado(*utc), "2024-01-01 00:00:00");
  // The basic form of the same kind of date: W01 followed by day 7, the Sunday six days after 1
  // January.
  EXPECT_EQ(texto_almacenado(*leer_marca_utc("2024W017T00:00")), "2024-01-07 00:00:00");
  // An offset may carry seconds and a fraction. 10:00:00 less 1:00:00.5 is 08:59:59.5, which needs
  // the text with microseconds to be seen.
  EXPECT_EQ(texto_almacenado_micro(*leer_marca_utc("2024-05-01T10:00+01:00:00.5")),
            "2024-05-01 08:59:59.500000");
  // Hour 24 carries into the next day, here across the end of a leap February, and in the next
  // line across the end of a year.
  EXPECT_EQ(texto_almacenado(*leer_marca_utc("2024-02-29T24:00:00")), "2024-03-01 00:00:00");
  EXPECT_EQ(texto_almacenado(*leer_marca_utc("2024-12-31T24:00")), "2025-01-01 00:00:00");
}

// Only the days may be negative; seconds and microseconds are counted forward from there. So -1
// microsecond is -1 day plus 86399 seconds plus 999999 microseconds, and -90000 seconds is -2 days
// (-172800) plus 82800. Parts that are zero are left out, except that a zero total is written as
// 0.
TEST(TextoFechaPy, ReprTimedelta) {
  struct Caso {
    std::int64_t micros;
    std::string texto;
  } casos[] = {
      {0, "datetime.timedelta(0)"},
      {86'400'000'000, "datetime.timedelta(days=1)"},
      {-90'000'000'000, "datetime.timedelta(days=-2, seconds=82800)"},
      {1, "datetime.timedelta(microseconds=1)"},
      {-1, "datetime.timedelta(days=-1, seconds=86399, microseconds=999999)"},
      {3'600'500'000, "datetime.timedelta(seconds=3600, microseconds=500000)"},
      {90'061'000'001, "datetime.timedelta(days=1, seconds=3661, microseconds=1)"},
  };
  for (const auto& c : casos) EXPECT_EQ(repr_timedelta(c.micros), c.texto) << c.micros;
}

// Decodes to code points, so the positions expected below count characters and not bytes: the four
// Arabic digits of a year take 0 to 4 although each is two bytes long.
std::vector<char32_t> puntos(std::string_view s) {
  std::vector<char32_t> v;
  for (size_t i = 0; i < s.size();) {
    auto c = pytexto::decodificar(s, i);
    v.push_back(c.punto);
    // The loop ends only because each decoding reports a length of at least one byte.
    i += c.largo;
  }
  return v;
}

TEST(PatronFecha, CompilaYCoincide) {
  auto completo = compilar_patron("%Y-%m-%d %H:%M:%S");
  ASSERT_TRUE(completo.has_value());
  // Six directives and five separators make 11 nodes; the date alone has three directives and two
  // dashes, so 5.
  EXPECT_EQ(completo->nodos.size(), 11u);
  auto fecha = compilar_patron("%Y-%m-%d");
  ASSERT_TRUE(fecha.has_value());
  EXPECT_EQ(fecha->nodos.size(), 5u);
  // An unknown directive and a lone "%" at the end each refuse the whole pattern, even though
  // "%Y-" before them is good.
  EXPECT_FALSE(compilar_patron("%Y-%q").has_value());
  EXPECT_FALSE(compilar_patron("%Y-%").has_value());

  // `fin` and the end of each group are exclusive. In "2024-13-01" the month cannot take "13", so
  // it falls back to "1", and then the dash meets "3" and nothing is left to try. In "2024-05- 1"
  // the day group includes the space.
  struct Caso {
    std::string texto;
    bool coincide;
    size_t fin;
    std::vector<std::pair<size_t, size_t>> grupos;
  } casos[] = {
      {"2024-05-01", true, 10, {{0, 4}, {5, 7}, {8, 10}}},
      {"2024-5-1", true, 8, {{0, 4}, {5, 6}, {7, 8}}},
      // "1" then 0-2 is tried first for the month, "3" then 0-1 for the day.
      {"2024-12-31", true, 10, {{0, 4}, {5, 7}, {8, 10}}},
      {"2024-1-3", true, 8, {{0, 4}, {5, 6}, {7, 8}}},
      // The day 32 matches "3" alone and leaves the "2".
      {"2024-01-32", true, 9, {{0, 4}, {5, 7}, {8, 9}}},
      {"2024-13-01", false, 0, {}},
      {"2024-05- 1", true, 10, {{0, 4}, {5, 7}, {8, 10}}},
      {"٢٠٢٤-05-01", true, 10, {{0, 4}, {5, 7}, {8, 10}}},
      {"202-05-01", false, 0, {}},
      {"", false, 0, {}},
  };
  for (const auto& c : casos) {
    // The temporary vector lives until the end of this statement, and the result holds positions
    // rather than a view, so it can be used afterwards.
    auto m = coincidir_patron(*fecha, puntos(c.texto), 0);
    EXPECT_EQ(m.coincide, c.coincide) << c.texto;
    // A failed match is judged by its flag alone; `fin` and `grupos` are not compared.
    if (!c.coincide) continue;
    EXPECT_EQ(m.fin, c.fin) << c.texto;
    EXPECT_EQ(m.grupos, c.grupos) << c.texto;
  }

  // White space is greedy and gives back one character at a time: the
  // second run gets the last space of the three.
  auto dos_corridas = *compilar_patron("%Y  %d");
  // The white space stands at positions 4, 5 and 6 (space, tab, U+3000) and the digit at 7. The
  // first run takes all three, then returns position 6 to the second, which leaves the day at 7 to
  // 8.
  auto espacios = coincidir_patron(dos_corridas, puntos("2024 \t\u30005"), 0);
  ASSERT_TRUE(espacios.coincide);
  EXPECT_EQ(espacios.grupos[1], (std::pair<size_t, size_t>{7, 8}));
  // Each run needs at least one character, so a single space cannot serve both.
  EXPECT_FALSE(coincidir_patron(dos_corridas, puntos("2024 5"), 0).coincide);
  auto desde = coincidir_patron(*fecha, puntos("xx2024-05-01"), 2);
  EXPECT_TRUE(desde.coincide);
  // Positions count from the start of the text, not from `inicio`: 2 skipped plus 10 matched.
  EXPECT_EQ(desde.fin, 12u);
  // A start beyond the four code points is a plain failure to match.
  EXPECT_FALSE(coincidir_patron(*fecha, puntos("2024"), 9).coincide);
}

TEST(HoraIso, Formas) {
  // A fraction is padded or cut to six digits, not rounded: ".5" is 500000 and ",1234567" is
  // 123456. Trailing characters do not always make a text invalid: "10x" reads as hour 10 with
  // sin_leer set, while "10:30:15.1x" gives no value. Separators must be used throughout or not at
  // all, so "10:3015" is refused.
  struct Caso {
    std::string texto;
    bool valida;
    HoraIso hora;
  } casos[] = {
      {"10", true, {10, 0, 0, 0, false}},
      {"10:30", true, {10, 30, 0, 0, false}},
      {"1030", true, {10, 30, 0, 0, false}},
      {"103015", true, {10, 30, 15, 0, false}},
      {"10:30:15.5", true, {10, 30, 15, 500000, false}},
      {"10:30:15,1234567", true, {10, 30, 15, 123456, false}},
      {"10:30:15.1234567x", true, {10, 30, 15, 123456, true}},
      {"10:30:15.", true, {10, 30, 15, 0, true}},
      {"10x", true, {10, 0, 0, 0, true}},
      {"10:30x", true, {10, 30, 0, 0, true}},
      {"1", false, {}},
      {"10.5", false, {}},
      {"10:3", false, {}},
      {"10:30.5", false, {}},
      {"1030.5", false, {}},
      {"10:30:15.1x", false, {}},
      {"10:3015", false, {}},
      {"", false, {}},
  };
  for (const auto& c : casos) {
    auto h = leer_hora_iso(c.texto, 0, c.texto.size());
    ASSERT_EQ(h.has_value(), c.valida) << c.texto;
    // Rows that do not parse hold a default HoraIso that is not compared.
    if (!h) continue;
    EXPECT_EQ(h->hora, c.hora.hora) << c.texto;
    EXPECT_EQ(h->minuto, c.hora.minuto) << c.texto;
    EXPECT_EQ(h->segundo, c.hora.segundo) << c.texto;
    EXPECT_EQ(h->microsegundo, c.hora.microsegundo) << c.texto;
    EXPECT_EQ(h->sin_leer, c.hora.sin_leer) << c.texto;
  }
}

}  // namespace
}  // namespace puro::tiempo
