/*
 * Cuts the requested range at today to make period A, derives B from it, writes both as the
 * answer's block and walks back from B to the earlier windows. armar_periodos fills the
 * ParametrosComparacion that describir_periodos and ventanas_anteriores read, so it comes before
 * them. Nothing is kept between calls, but the clock matters: it decides where A is cut and where
 * the current week or month begins.
 */
#include "caja/comparacion/periodos.h"

#include <algorithm>

#include "caja/reloj.h"

namespace caja::comparacion {
namespace {

using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;

// The difference plus one, since both ends count: 10 and 16 March 2025 lie 6 days apart and give
// 7.
int64_t dias_de(Fecha desde, Fecha hasta) {
  return puro::tiempo::dias_desde_epoca(hasta) - puro::tiempo::dias_desde_epoca(desde) + 1;
}

}  // namespace

Res<ParametrosComparacion> armar_periodos(Fecha desde, Fecha hasta, std::string tipo, std::string modo,
                                          std::optional<Fecha> c_desde, std::optional<Fecha> c_hasta) {
  ParametrosComparacion p;
  const auto [fin, despues_de_hoy] = PROBAR(puro::tiempo::limitar_a_hoy(hasta, reloj::reloj_caja()));
  p.en_curso = despues_de_hoy;
  // Called for its errors alone. It must precede the derivation of B, or a reversed A with an
  // unknown mode would report the mode. An A that starts after today fails here too, because fin
  // is then before desde.
  PROBAR(puro::tiempo::rango_utc_de_fechas(desde, fin));
  std::optional<std::pair<Fecha, Fecha>> elegidas;
  // One chosen date without the other counts as none, which "elegido" then refuses.
  if (c_desde && c_hasta) elegidas.emplace(*c_desde, *c_hasta);
  auto b = PROBAR(puro::tiempo::periodo_de_comparacion(desde, fin, tipo, modo, elegidas));
  PROBAR(puro::tiempo::rango_utc_de_fechas(b.desde, b.hasta));
  p.tipo = std::move(tipo);
  p.modo = std::move(modo);
  p.nota = std::move(b.nota);
  p.recortado = b.ajustado;
  p.a = {dias_de(desde, fin), desde, fin};
  p.b = {dias_de(b.desde, b.hasta), b.desde, b.hasta};
  p.largo_distinto = p.a.dias != p.b.dias;
  return p;
}

Res<std::pair<Fecha, Fecha>> inicio_del_periodo_actual(const std::string& tipo) {
  const Fecha hoy = PROBAR(reloj::hoy_local());
  if (tipo == "semana") {
    // Monday counts as 0: from Sunday 16 March 2025 this goes back 6 days, to the 10th.
    const Fecha lunes = PROBAR(puro::tiempo::restar_dias(hoy, puro::tiempo::dia_de_la_semana(hoy)));
    return std::pair{lunes, hoy};
  }
  if (tipo == "mes") return std::pair{puro::tiempo::primer_dia_del_mes(hoy), hoy};
  return puro::falla(ErrorNegocio::Valor("un período de tipo 'rango' necesita desde y hasta"));
}

ValorRespuesta fecha_a_texto(Fecha fecha) { return ValorRespuesta::texto(puro::tiempo::fecha_dd_mm_aaaa(fecha)); }

ValorRespuesta describir_periodos(const ParametrosComparacion& p) {
  const auto periodo = [](const PeriodoComparado& x) {
    return ValorRespuesta::Dict{
        {"desde", fecha_a_texto(x.desde)}, {"hasta", fecha_a_texto(x.hasta)}, {"dias", ValorRespuesta::entero(x.dias)}};
  };
  ValorRespuesta::Dict a = periodo(p.a);
  a.push_back({"en_curso", ValorRespuesta::booleano(p.en_curso)});
  return ValorRespuesta::dict({
      {"a", ValorRespuesta::dict(std::move(a))},
      {"b", ValorRespuesta::dict(periodo(p.b))},
      {"tipo", ValorRespuesta::texto(p.tipo)},
      {"modo", ValorRespuesta::texto(p.modo)},
      {"recortado", ValorRespuesta::booleano(p.recortado)},
      {"nota", p.nota ? ValorRespuesta::texto(*p.nota) : ValorRespuesta::nulo()},
      {"largo_distinto", ValorRespuesta::booleano(p.largo_distinto)},
      {"aviso", p.largo_distinto ? ValorRespuesta::texto("los períodos no tienen el mismo largo")
                                 : ValorRespuesta::nulo()},
  });
}

Res<std::vector<PeriodoComparado>> ventanas_anteriores(const ParametrosComparacion& p, int64_t n) {
  std::vector<PeriodoComparado> r;
  if (n <= 0) return r;
  r.reserve(static_cast<size_t>(std::min<int64_t>(n, 1000)));
  const int64_t largo = p.a.dias;
  // The length is A's but the anchor is B's start. With A of 7 days and B from 14 March 2025, the
  // windows are 7 to 13 March, then 28 February to 6 March.
  Fecha fin = PROBAR(puro::tiempo::restar_dias(p.b.desde, 1));
  for (int64_t i = 0; i < n; ++i) {
    const Fecha inicio = PROBAR(puro::tiempo::restar_dias(fin, largo - 1));
    r.push_back({largo, inicio, fin});
    // The day before the oldest window is only needed for another one.
    if (i + 1 < n) fin = PROBAR(puro::tiempo::restar_dias(inicio, 1));
  }
  std::reverse(r.begin(), r.end());
  return r;
}

Res<puro::tiempo::RangoUtc> rango_utc_del_periodo(const PeriodoComparado& p) {
  // PROBAR turns the date errors into ErrorNegocio as convertir_error_cantidad does.
  return PROBAR(puro::tiempo::rango_utc_de_fechas(p.desde, p.hasta));
}

}  // namespace caja::comparacion
