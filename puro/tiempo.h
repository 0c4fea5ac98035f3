// Paraguay time: the clock through which "now" is read, the conversions
// between UTC and the wall time of America/Asuncion, the UTC texts of local
// day boundaries, and the calendar of Python's datetime (years 1 to 9999)
// with Python's error texts.
//
// Stored time stamps are UTC; every date shown or counted is Paraguay's.
// Errors are ErrorCantidad: Valor for Python's ValueError, Desborde for its
// OverflowError ("date value out of range" whenever a result leaves years
// 1 to 9999; results are never wrapped or clamped).
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "puro/error_cantidad.h"
#include "puro/resultado.h"

namespace puro::tiempo {

// A day of the proleptic Gregorian calendar.
struct Fecha {
  std::int32_t anio = 1;
  std::int32_t mes = 1;
  std::int32_t dia = 1;
  friend auto operator<=>(const Fecha&, const Fecha&) = default;
};

// A date and a time of day without zone: a UTC instant or a Paraguay wall
// time, as the function says.
struct FechaHora {
  Fecha fecha;
  std::int32_t segundos = 0;  // since midnight, 0 to 86399
  std::int32_t nanos = 0;     // 0 to 999,999,999
  friend auto operator<=>(const FechaHora&, const FechaHora&) = default;
};

// A UTC instant seen in Paraguay.
struct HoraParaguay {
  FechaHora local;              // the wall time
  std::int32_t desfase;         // seconds added to UTC, -10800 for -03
  std::string_view abreviatura; // as %Z prints it: "LMT", "AMT", "-04", "-03"
};

// Where "now" comes from. Callers hold it by reference and call ahora() once
// per need; implementations are safe on any thread.
class Reloj {
 public:
  virtual ~Reloj() = default;
  // The current instant in UTC, with nanoseconds.
  virtual FechaHora ahora() const = 0;
};

// The system clock: the operating system's current UTC time, unless the
// calling thread has a fixed time (HoraFijaDelHilo), which it then answers.
const Reloj& reloj_sistema();

// While alive, fixes the current time of the calling thread: the system
// clock answers `fija`, and so does everything that reads it (the database
// connections' current_timestamp among them). Nested objects restore the
// previous fixed time when they end. Other threads are not affected.
class HoraFijaDelHilo {
 public:
  explicit HoraFijaDelHilo(FechaHora fija);
  ~HoraFijaDelHilo();
  HoraFijaDelHilo(const HoraFijaDelHilo&) = delete;
  HoraFijaDelHilo& operator=(const HoraFijaDelHilo&) = delete;

 private:
  std::optional<FechaHora> anterior_;
};

// The calling thread's fixed time, none when it has none.
std::optional<FechaHora> hora_fija_del_hilo();

// Now and today in Paraguay, read with one call of the clock.
Resultado<FechaHora, ErrorCantidad> ahora_paraguay(const Reloj& reloj);
Resultado<Fecha, ErrorCantidad> hoy_paraguay(const Reloj& reloj);

// The wall time, offset and abbreviation in force at a UTC instant (an
// instant equal to a transition belongs to the new period). Desborde when
// the wall time leaves years 1 to 9999.
Resultado<HoraParaguay, ErrorCantidad> utc_a_paraguay(const FechaHora& utc);

// The offset in force at a UTC instant.
std::int64_t desfase_paraguay(const FechaHora& utc);

// The offset by which a wall time becomes UTC: the one offset when exactly
// one instant has that wall time; the earlier instant's (the offset before
// the change) when the hour repeats; and for a skipped wall time, the offset
// in force at the UTC instant equal to the wall time minus 24 hours.
std::int64_t desfase_de_hora_local(const FechaHora& local);

// The wall time minus desfase_de_hora_local. Desborde outside years 1 to 9999.
Resultado<FechaHora, ErrorCantidad> local_a_utc(const FechaHora& local);

// UTC texts of local day boundaries, the bounds reports compare against:
// local 00:00:00 as "YYYY-MM-DD HH:MM:SS", local 23:59:59.999999 as
// "YYYY-MM-DD HH:MM:SS.ffffff".
Resultado<std::string, ErrorCantidad> fecha_local_a_utc_texto(Fecha fecha);
Resultado<std::string, ErrorCantidad> local_a_utc_texto_micro(Fecha fecha);

// "YYYY-MM-DD HH:MM:SS" of a date and seconds since midnight.
std::string fecha_hora_texto(Fecha fecha, std::int64_t segundos);
// The stored form of a date-time, and the same with ".ffffff" microseconds.
std::string texto_almacenado(const FechaHora& t);
std::string texto_almacenado_micro(const FechaHora& t);
// "dd/mm/yyyy", the form of dates in messages.
std::string fecha_dd_mm_aaaa(Fecha fecha);

// Python's date(year, month, day), with its ValueError texts.
Resultado<Fecha, ErrorCantidad> fecha_py(std::int64_t anio, std::int64_t mes, std::int64_t dia);

// The date n days later or earlier. Desborde with Python's timedelta text
// when |n| >= 1,000,000,000, and "date value out of range" past the
// calendar's ends.
Resultado<Fecha, ErrorCantidad> sumar_dias(Fecha fecha, std::int64_t n);
Resultado<Fecha, ErrorCantidad> restar_dias(Fecha fecha, std::int64_t n);

// 28 to 31; 31 when the month is not 1 to 12 or the date cannot be formed.
int dias_del_mes(std::int64_t anio, std::int64_t mes);
Fecha primer_dia_del_mes(Fecha fecha);

// Calendar arithmetic shared with the date texts and periods. Days count
// from 1970-01-01 (day 0); a date outside 1 to 9999 is still computed.
std::int64_t dias_desde_epoca(Fecha fecha);
// Monday 0 to Sunday 6.
int dia_de_la_semana(Fecha fecha);
// 1 to 366.
int dia_del_anio(Fecha fecha);
// The date of a day count; Desborde outside years 1 to 9999.
Resultado<Fecha, ErrorCantidad> fecha_de_dias(std::int64_t dias);
// Seconds since 1970-01-01 00:00:00 of a date-time (its nanoseconds apart),
// and back; Desborde outside years 1 to 9999.
std::int64_t segundos_desde_epoca(const FechaHora& t);
Resultado<FechaHora, ErrorCantidad> fecha_hora_de_segundos(std::int64_t segundos, std::int32_t nanos);

// The Desborde "date value out of range".
ErrorCantidad fuera_de_rango();

}  // namespace puro::tiempo
