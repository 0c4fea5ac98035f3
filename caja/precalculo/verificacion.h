// The check of stored summaries against the live rows. A stored day or month
// is recomputed exactly as it would be built (dia.h) and compared field by
// field; one that differs in anything is marked desconfiado, after which the
// readers take that period live, with one notice in resumen_avisos that
// lists the differences. Nothing is repaired: a marked row stays until a
// trigger or a wipe deletes it, and only then is the period built again.
//
// A period whose live rows no longer sum to exact whole numbers counts as
// different too (the notice "no resumible: lo vivo ya no son enteros
// exactos"): left trusted, it would keep being read from a summary that no
// longer matches, and as the latest trusted day it would stop every later
// check.
//
// A day marked desconfiado also marks its month: the month was summed from
// the day, and would otherwise keep feeding the period totals with it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "caja/precalculo/celdas.h"
#include "caja/precalculo/dia.h"
#include "nucleo/conexion.h"
#include "puro/tiempo.h"

namespace caja::precalculo {

// The detalle of a period whose live rows are not summarisable.
inline constexpr std::string_view kAvisoNoResumible = "no resumible: lo vivo ya no son enteros exactos";

// The trusted days in ascending order and the latest trusted month.
struct Confiables {
  std::vector<std::string> dias;
  std::optional<std::string> mes;
};
Res<Confiables> resumenes_confiables(const std::filesystem::path& ruta);

// The difference lines of the check, each also in the period's notice when
// there are any; none when nothing was stored for the period.
using ResultadoVerificacion = std::optional<std::vector<std::string>>;

Res<ResultadoVerificacion> verificar_dia(const std::filesystem::path& ruta, puro::tiempo::Fecha fecha);
// Against every day of the month recomputed from the live rows; the stored
// day rows play no part.
Res<ResultadoVerificacion> verificar_mes(const std::filesystem::path& ruta, std::string_view mes);

// The check of a run: the latest trusted day, the trusted day at position
// `nanos` modulo their number (once when it is the same day), both in
// ascending order, then the latest trusted month. The first error ends it:
// a day text that does not read as a date is one.
Res<puro::Nada> verificar_muestra(const std::filesystem::path& ruta, uint32_t nanos);

// A stored day (`tabla` "resumen_dia", `columna` "dia") or month
// ("resumen_mes", "mes"): its seven totals and its detail rows, without the
// bounds; none when the period has no row.
// REQUIRES: `tabla` and `columna` are one of those two pairs.
Res<std::optional<ResumenCalculado>> leer_resumen_guardado(nucleo::ConexionBd& conexion, std::string_view tabla,
                                                           std::string_view columna, std::string_view clave);

// The month of its computed days: totals and keyed entries summed, per
// product the latest name (the earlier on a tie), no bounds.
Res<ResumenCalculado> sumar_dias(const std::vector<ResumenCalculado>& dias);

// The difference lines, the stored side first: the totals, then plato,
// nombre, turno and mov, each group's keys in the byte order of their texts.
std::vector<std::string> comparar_resumenes(const ResumenCalculado& guardado, const ResumenCalculado& ventas);

// The seven totals as a Python dict: "{'cobros': 2, 'total_cent': 700, ...}".
std::string texto_de_totales(const std::array<int64_t, 7>& totales);

// Within the session's write transaction (begun here when it is not yet):
// the notice (periodo, the first 2000 characters of detalle) and the mark on
// the period; a day's mark also falls on its month. The caller rolls back
// after an error, so the notice and the mark go together.
// REQUIRES: `tabla` is "resumen_dia" or "resumen_mes".
Res<puro::Nada> marcar_desconfiado(nucleo::ConexionBd& conexion, std::string_view periodo, std::string_view tabla,
                                   std::string_view detalle);

}  // namespace caja::precalculo
