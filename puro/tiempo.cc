/*
 * Turns dates into day counts and seconds from 1970-01-01 and back, and does the zone and calendar
 * work on those integers. A UTC instant becomes a Paraguay wall time by finding its period in the
 * zone table and adding that period's offset; the way back tries the zone's known offsets and
 * keeps one that was really in force. Day counts past the calendar's ends are refused in
 * fecha_de_dias, and the callers pass that error up with PROBAR. The only state that changes is
 * the thread's fixed time, which the system clock consults first.
 */
#include "puro/tiempo.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <vector>

#include "puro/tiempo_zona.h"

namespace puro::tiempo {
namespace {

constexpr std::int64_t kSegundosPorDia = 86400;
// 0001-01-01 and 9999-12-31 as days since 1970-01-01.
constexpr std::int64_t kPrimerDia = -719162;
constexpr std::int64_t kUltimoDia = 2932896;

// Written by HoraFijaDelHilo and read by RelojSistema::ahora; while it is empty the thread sees
// the real clock.
thread_local std::optional<FechaHora> hora_fija;

// Rounds toward minus infinity, where C++ division rounds toward zero, so that the remainder a - q
// * b is never negative for a positive b. Second -1 is thus in day -1, not in day 0. b must not be
// 0.
std::int64_t dividir_hacia_abajo(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool es_bisiesto(std::int64_t anio) { return anio % 4 == 0 && (anio % 100 != 0 || anio % 400 == 0); }

// Days of a month of a year, for months 1 to 12.
int dias_en(std::int64_t anio, std::int64_t mes) {
  static constexpr std::array<int, 12> kDias = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // mes must already be 1 to 12: it indexes the table unchecked.
  return mes == 2 && es_bisiesto(anio) ? 29 : kDias[static_cast<size_t>(mes - 1)];
}

// Valid only for days between kPrimerDia and kUltimoDia.
Fecha civil_de_dias(std::int64_t z) {
  // Counts from 0000-03-01 instead of 1970-01-01. With years that start in March the leap day
  // comes last, so month lengths follow one formula. Day 0 becomes 719468: era 4, day 135080 of
  // the era, year 369 of the era, day 306 of the year, which is 1 January, and so 1970.
  z += 719468;
  const std::int64_t era = dividir_hacia_abajo(z, 146097);
  const std::int64_t doe = z - era * 146097;
  // The corrections take out the leap days passed so far, so that dividing by 365 gives the year
  // of the era, 0 to 399.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February end the March-based year, so they belong to the next civil year.
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return {static_cast<std::int32_t>(y), static_cast<std::int32_t>(m), static_cast<std::int32_t>(d)};
}

const tiempo_zona::Periodo& periodo_en(std::int64_t segundos_utc) {
  auto p = tiempo_zona::periodos();
  // Finds the first period that starts after the instant; the one before it is in force. An
  // instant equal to a start therefore gets the period that starts there.
  auto it = std::upper_bound(p.begin(), p.end(), segundos_utc,
                             [](std::int64_t s, const tiempo_zona::Periodo& x) { return s < x.desde; });
  // The first period starts at INT64_MIN, so `it` is never the first.
  return *std::prev(it);
}

// The distinct offsets the zone has ever used.
const std::vector<std::int32_t>& desfases_de_la_zona() {
  // Built once, on first use. Periods share offsets, so dropping repeats leaves
  // desfase_de_hora_local few candidates to try.
  static const std::vector<std::int32_t> desfases = [] {
    std::vector<std::int32_t> v;
    for (const auto& p : tiempo_zona::periodos()) {
      if (std::find(v.begin(), v.end(), p.desfase) == v.end()) v.push_back(p.desfase);
    }
    return v;
  }();
  return desfases;
}

class RelojSistema final : public Reloj {
 public:
  FechaHora ahora() const override {
    if (hora_fija) return *hora_fija;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    // Rounding down keeps the nanoseconds at 0 to 999,999,999 before 1970 too: -1 ns is second -1
    // plus 999,999,999 ns.
    std::int64_t s = dividir_hacia_abajo(ns, 1'000'000'000);
    auto t = fecha_hora_de_segundos(s, static_cast<std::int32_t>(ns - s * 1'000'000'000));
    // A system clock outside years 1 to 9999 is not a state this program
    // supports; answer the epoch rather than an invalid date.
    return t.ok() ? *t : FechaHora{{1970, 1, 1}, 0, 0};
  }
};

// Python's limit of timedelta(days=n).
ResultadoNada<ErrorCantidad> magnitud_de_dias(std::int64_t n) {
  // Checked before the sum or subtraction, which also keeps that arithmetic far from 64-bit
  // overflow.
  if (n <= -1'000'000'000 || n >= 1'000'000'000) {
    return falla(ErrorCantidad::Desborde("days=" + std::to_string(n) + "; must have magnitude <= 999999999"));
  }
  return {};
}

}  // namespace

ErrorCantidad fuera_de_rango() { return ErrorCantidad::Desborde("date value out of range"); }

// Never destroyed: detached job threads may read the time while the process
// ends.
const Reloj& reloj_sistema() {
  static const RelojSistema* reloj = new RelojSistema;
  return *reloj;
}

// The previous value is saved before it is overwritten. Objects must end in reverse order of
// creation and on the thread that made them, or the wrong time is restored.
HoraFijaDelHilo::HoraFijaDelHilo(FechaHora fija) : anterior_(hora_fija) { hora_fija = fija; }
HoraFijaDelHilo::~HoraFijaDelHilo() { hora_fija = anterior_; }
std::optional<FechaHora> hora_fija_del_hilo() { return hora_fija; }

std::int64_t dias_desde_epoca(Fecha f) {
  // Howard Hinnant's days_from_civil, in 64 bits so that any field values
  // give a defined (if meaningless) result.
  std::int64_t y = f.anio, m = f.mes, d = f.dia;
  // The inverse of civil_de_dias, with the same March-based year: January and February count in
  // the year before. For 2000-03-01 era is 5 and doe is 0, which gives 730485 - 719468 = day
  // 11017.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = dividir_hacia_abajo(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The second modulo is for days before 1970, where % can be negative: day -4 gives -1, then 6, a
// Sunday.
int dia_de_la_semana(Fecha f) {
  // 1970-01-01 was a Thursday (3 counting from Monday 0).
  return static_cast<int>(((dias_desde_epoca(f) + 3) % 7 + 7) % 7);
}

int dia_del_anio(Fecha f) {
  return static_cast<int>(dias_desde_epoca(f) - dias_desde_epoca({f.anio, 1, 1}) + 1);
}

Resultado<Fecha, ErrorCantidad> fecha_de_dias(std::int64_t dias) {
  if (dias < kPrimerDia || dias > kUltimoDia) return falla(fuera_de_rango());
  return civil_de_dias(dias);
}

std::int64_t segundos_desde_epoca(const FechaHora& t) {
  return dias_desde_epoca(t.fecha) * kSegundosPorDia + t.segundos;
}

Resultado<FechaHora, ErrorCantidad> fecha_hora_de_segundos(std::int64_t segundos, std::int32_t nanos) {
  // Second -1 gives day -1 and a remainder of 86399, that is 1969-12-31 23:59:59.
  std::int64_t dias = dividir_hacia_abajo(segundos, kSegundosPorDia);
  Fecha f = PROBAR(fecha_de_dias(dias));
  return FechaHora{f, static_cast<std::int32_t>(segundos - dias * kSegundosPorDia), nanos};
}

Resultado<HoraParaguay, ErrorCantidad> utc_a_paraguay(const FechaHora& utc) {
  const std::int64_t s = segundos_desde_epoca(utc);
  const auto& p = periodo_en(s);
  FechaHora local = PROBAR(fecha_hora_de_segundos(s + p.desfase, utc.nanos));
  return HoraParaguay{local, p.desfase, p.abreviatura};
}

std::int64_t desfase_paraguay(const FechaHora& utc) { return periodo_en(segundos_desde_epoca(utc)).desfase; }

std::int64_t desfase_de_hora_local(const FechaHora& local) {
  // The wall time counted as if it were UTC; subtracting the right offset gives the real instant.
  const std::int64_t pared = segundos_desde_epoca(local);
  std::optional<std::int64_t> elegido;
  std::optional<std::int64_t> instante;
  for (std::int32_t d : desfases_de_la_zona()) {
    const std::int64_t u = pared - d;
    // A candidate counts only if the zone really had offset d at the instant that d leads to. When
    // clocks go back from -10800 to -14400, a repeated 23:30 passes with both, and -10800 wins
    // because its instant is an hour earlier.
    if (periodo_en(u).desfase != d) continue;
    // Two instants share the wall time when the hour repeats: the earlier
    // one (the offset before the change) wins.
    if (!instante || u < *instante) {
      instante = u;
      elegido = d;
    }
  }
  if (elegido) return *elegido;
  // No offset fits, so the clocks skipped this wall time. A day earlier the old offset still
  // holds: if 00:30 is skipped by a change from -14400 to -10800, it becomes 04:30 UTC, which
  // reads as 01:30 local.
  return periodo_en(pared - kSegundosPorDia).desfase;
}

Resultado<FechaHora, ErrorCantidad> local_a_utc(const FechaHora& local) {
  return fecha_hora_de_segundos(segundos_desde_epoca(local) - desfase_de_hora_local(local), local.nanos);
}

Resultado<FechaHora, ErrorCantidad> ahora_paraguay(const Reloj& reloj) {
  HoraParaguay h = PROBAR(utc_a_paraguay(reloj.ahora()));
  return h.local;
}

Resultado<Fecha, ErrorCantidad> hoy_paraguay(const Reloj& reloj) {
  FechaHora t = PROBAR(ahora_paraguay(reloj));
  return t.fecha;
}

Resultado<std::string, ErrorCantidad> fecha_local_a_utc_texto(Fecha fecha) {
  FechaHora utc = PROBAR(local_a_utc({fecha, 0, 0}));
  return texto_almacenado(utc);
}

Resultado<std::string, ErrorCantidad> local_a_utc_texto_micro(Fecha fecha) {
  // The last microsecond of the day, in nanoseconds; texto_almacenado_micro prints it as .999999.
  FechaHora utc = PROBAR(local_a_utc({fecha, 86399, 999'999'000}));
  return texto_almacenado_micro(utc);
}

// Hours are not reduced modulo 24, so segundos should stay below 86400: 86399 gives 23:59:59.
std::string fecha_hora_texto(Fecha f, std::int64_t segundos) {
  char b[64];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d %02lld:%02lld:%02lld", f.anio, f.mes, f.dia,
                static_cast<long long>(segundos / 3600), static_cast<long long>(segundos / 60 % 60),
                static_cast<long long>(segundos % 60));
  return b;
}

std::string texto_almacenado(const FechaHora& t) { return fecha_hora_texto(t.fecha, t.segundos); }

std::string texto_almacenado_micro(const FechaHora& t) {
  char b[16];
  // Cuts to microseconds without rounding, so 999,999,999 ns stays .999999 and never needs a
  // seventh digit.
  std::snprintf(b, sizeof b, ".%06d", t.nanos / 1000);
  return texto_almacenado(t) + b;
}

std::string fecha_dd_mm_aaaa(Fecha f) {
  char b[40];
  std::snprintf(b, sizeof b, "%02d/%02d/%04d", f.dia, f.mes, f.anio);
  return b;
}

// The order of the checks matters: dias_en needs a valid month, and the narrowing casts at the end
// rely on all three ranges.
Resultado<Fecha, ErrorCantidad> fecha_py(std::int64_t anio, std::int64_t mes, std::int64_t dia) {
  if (anio < 1 || anio > 9999) {
    return falla(ErrorCantidad::Valor("year must be in 1..9999, not " + std::to_string(anio)));
  }
  if (mes < 1 || mes > 12) {
    return falla(ErrorCantidad::Valor("month must be in 1..12, not " + std::to_string(mes)));
  }
  const int tope = dias_en(anio, mes);
  if (dia < 1 || dia > tope) {
    return falla(ErrorCantidad::Valor("day " + std::to_string(dia) + " must be in range 1.." +
                                      std::to_string(tope) + " for month " + std::to_string(mes) +
                                      " in year " + std::to_string(anio)));
  }
  return Fecha{static_cast<std::int32_t>(anio), static_cast<std::int32_t>(mes), static_cast<std::int32_t>(dia)};
}

Resultado<Fecha, ErrorCantidad> sumar_dias(Fecha fecha, std::int64_t n) {
  // Used only for its early return on failure; the value it yields is dropped.
  PROBAR(magnitud_de_dias(n));
  return fecha_de_dias(dias_desde_epoca(fecha) + n);
}

Resultado<Fecha, ErrorCantidad> restar_dias(Fecha fecha, std::int64_t n) {
  PROBAR(magnitud_de_dias(n));
  return fecha_de_dias(dias_desde_epoca(fecha) - n);
}

int dias_del_mes(std::int64_t anio, std::int64_t mes) {
  // Must come before dias_en, whose table has no entry for months such as 0 or 13.
  if (mes < 1 || mes > 12 || anio < 1 || anio > 9999) return 31;
  return dias_en(anio, mes);
}

Fecha primer_dia_del_mes(Fecha f) { return {f.anio, f.mes, 1}; }

}  // namespace puro::tiempo
