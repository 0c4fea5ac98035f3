/*
 * Works out the date periods of reports and their comparison periods, and reads dates typed by a
 * user. Periods are handled as local dates with both ends included, and become UTC texts only in
 * rango_utc_de_fechas. "Today" comes from the Reloj passed in. Bad input and results outside the
 * calendar come back as ErrorCantidad, with PROBAR passing on the errors of the date functions.
 */
#include "puro/tiempo_periodos.h"

#include <array>

#include "puro/pyrepr.h"
#include "puro/pytexto.h"
#include "puro/tiempo_texto.h"

namespace puro::tiempo {
namespace {

constexpr std::array<std::string_view, 12> kMeses = {"enero",      "febrero", "marzo",     "abril",
                                                     "mayo",       "junio",   "julio",     "agosto",
                                                     "septiembre", "octubre", "noviembre", "diciembre"};
constexpr std::string_view kNotaBisiesto = "29/02 -> 28/02 del año anterior";

std::int64_t dias_entre(Fecha desde, Fecha hasta) { return dias_desde_epoca(hasta) - dias_desde_epoca(desde); }

}  // namespace

Resultado<RangoUtc, ErrorCantidad> rango_utc_de_fechas(Fecha primero, Fecha ultimo) {
  if (ultimo < primero) {
    return falla(ErrorCantidad::Valor("la fecha 'desde' (" + fecha_dd_mm_aaaa(primero) + ") es posterior a 'hasta' (" +
                                      fecha_dd_mm_aaaa(ultimo) + ")"));
  }
  if (dias_entre(primero, ultimo) >= 367) return falla(ErrorCantidad::Valor("el período no puede superar 366 días"));
  std::string desde = PROBAR(fecha_local_a_utc_texto(primero));
  // The upper bound is local midnight of the day after ultimo. Each end is converted with its own
  // offset, so a clock change inside the period is respected. An ultimo of 9999-12-31 fails here,
  // as it has no next day.
  Fecha siguiente = PROBAR(sumar_dias(ultimo, 1));
  std::string hasta = PROBAR(fecha_local_a_utc_texto(siguiente));
  return RangoUtc{std::move(desde), std::move(hasta)};
}

Resultado<std::pair<Fecha, Fecha>, ErrorCantidad> inicio_ultimos_dias(std::int64_t n, std::optional<Fecha> fecha,
                                                                      const Reloj& reloj) {
  Fecha fin = fecha ? *fecha : PROBAR(hoy_paraguay(reloj));
  // The end day counts as one of the n, hence n - 1: 7 days ending on 10 June start on 4 June. An
  // n below 2, negatives included, gives the end day alone.
  Fecha inicio = n < 2 ? fin : PROBAR(restar_dias(fin, n - 1));
  return std::pair{inicio, fin};
}

Resultado<RangoUtc, ErrorCantidad> resolver_periodo(std::optional<Fecha> primero, std::optional<Fecha> ultimo,
                                                    std::int64_t n, const Reloj& reloj) {
  // Both dates are needed; with just one, it is ignored and the last n days up to today are used.
  if (primero && ultimo) return rango_utc_de_fechas(*primero, *ultimo);
  auto [inicio, hoy] = PROBAR(inicio_ultimos_dias(n, std::nullopt, reloj));
  return rango_utc_de_fechas(inicio, hoy);
}

// The flag tells the caller whether the date was replaced by today.
Resultado<std::pair<Fecha, bool>, ErrorCantidad> limitar_a_hoy(Fecha fecha, const Reloj& reloj) {
  Fecha hoy = PROBAR(hoy_paraguay(reloj));
  if (fecha > hoy) return std::pair{hoy, true};
  return std::pair{fecha, false};
}

Resultado<Fecha, ErrorCantidad> mismo_dia_anio_anterior(Fecha fecha, std::optional<std::string>& nota) {
  auto r = fecha_py(static_cast<std::int64_t>(fecha.anio) - 1, fecha.mes, fecha.dia);
  if (r.ok()) return r;
  // For a valid date after year 1 only 29 February fails above: 29/02/2024 becomes 28/02/2023. A
  // date in year 1 also gets here, and the second fecha_py then returns the year error. nota is
  // left untouched on success.
  nota = std::string(kNotaBisiesto);
  return fecha_py(static_cast<std::int64_t>(fecha.anio) - 1, fecha.mes, 28);
}

Resultado<PeriodoComparacion, ErrorCantidad> periodo_de_comparacion(
    Fecha primero, Fecha ultimo, std::string_view tipo, std::string_view modo,
    std::optional<std::pair<Fecha, Fecha>> elegidas) {
  // Days between the two ends, one less than the days covered: 0 for a single day.
  const std::int64_t lapso = dias_entre(primero, ultimo);
  if (modo == "espejo") {
    if (tipo == "mes") {
      // The day before the first of the month is the last day of the previous month, whatever its
      // length.
      Fecha q = PROBAR(restar_dias(primer_dia_del_mes(primero), 1));
      Fecha p = primer_dia_del_mes(q);
      // The previous month is too short to match, so it is taken whole, with a note. For 1 to 31
      // March 2023 lapso is 30 but February spans 27; for 1 to 15 March the result is 1 to 15
      // February.
      if (dias_entre(p, q) < lapso) {
        std::string nota = std::string(kMeses[static_cast<std::size_t>(p.mes - 1)]) + " tiene " +
                           std::to_string(dias_del_mes(p.anio, p.mes)) + " días";
        return PeriodoComparacion{p, q, std::move(nota), true};
      }
      Fecha hasta = PROBAR(sumar_dias(p, lapso));
      return PeriodoComparacion{p, hasta, std::nullopt, false};
    }
    if (tipo == "rango") {
      // The stretch of equal length just before: 10 to 19 June is compared with 31 May to 9 June.
      Fecha hasta = PROBAR(restar_dias(primero, 1));
      Fecha desde = PROBAR(restar_dias(hasta, lapso));
      return PeriodoComparacion{desde, hasta, std::nullopt, false};
    }
    if (tipo == "semana") {
      // Moving both ends by 7 days keeps the weekdays aligned.
      Fecha desde = PROBAR(restar_dias(primero, 7));
      Fecha hasta = PROBAR(restar_dias(ultimo, 7));
      return PeriodoComparacion{desde, hasta, std::nullopt, false};
    }
    return falla(ErrorCantidad::Valor("tipo de período desconocido: " + pyrepr::repr_texto(tipo)));
  }
  if (modo == "anio_anterior") {
    std::optional<std::string> nota;
    // Both calls share nota, so an adjustment at either end marks the whole period as adjusted.
    Fecha desde = PROBAR(mismo_dia_anio_anterior(primero, nota));
    Fecha hasta = PROBAR(mismo_dia_anio_anterior(ultimo, nota));
    const bool ajustado = nota.has_value();
    return PeriodoComparacion{desde, hasta, std::move(nota), ajustado};
  }
  if (modo == "elegido") {
    // The chosen dates are returned as given, and tipo plays no part.
    if (!elegidas) return falla(ErrorCantidad::Valor("modo 'elegido' necesita las fechas de comparación"));
    return PeriodoComparacion{elegidas->first, elegidas->second, std::nullopt, false};
  }
  return falla(ErrorCantidad::Valor("modo de comparación desconocido: " + pyrepr::repr_texto(modo)));
}

Resultado<std::string, ErrorCantidad> leer_fecha_no_futura(const ValorPy& valor, const Reloj& reloj) {
  const std::string* texto = valor.como_str();
  if (texto == nullptr) return falla(ErrorCantidad::Valor("La fecha tiene que venir como aaaa-mm-dd"));
  static const PatronFecha patron = *compilar_patron("%Y-%m-%d");
  const std::vector<char32_t> puntos = puntos_de_texto(pytexto::strip(*texto)).puntos;
  Coincidencia m = coincidir_patron(patron, puntos, 0);
  // Reads a matched group as a number; call it only after m.coincide has been checked.
  auto campo = [&](std::size_t g) { return valor_de_grupo(puntos, m.grupos[g]); };
  std::optional<Fecha> fecha;
  // The match must reach the end of the text, so anything after the day is refused. fecha_py then
  // rejects days such as 31 February, and its own message gives way to the general one below.
  if (m.coincide && m.fin == puntos.size()) {
    if (auto r = fecha_py(campo(0), campo(1), campo(2)); r.ok()) fecha = *r;
  }
  if (!fecha) return falla(ErrorCantidad::Valor("La fecha no es válida: usá el formato aaaa-mm-dd"));
  Fecha hoy = PROBAR(hoy_paraguay(reloj));
  if (*fecha > hoy) {
    return falla(ErrorCantidad::Valor("La fecha no puede ser futura: hoy es " + fecha_dd_mm_aaaa(hoy) +
                                      " y pusiste " + fecha_dd_mm_aaaa(*fecha)));
  }
  if (*fecha == hoy) return texto_almacenado(reloj.ahora());
  // A past date has no known time, so local noon is stored: with offset -10800 that is 15:00:00
  // UTC, on the same date in both zones.
  FechaHora utc = PROBAR(local_a_utc({*fecha, 12 * 3600, 0}));
  return texto_almacenado(utc);
}

}  // namespace puro::tiempo
