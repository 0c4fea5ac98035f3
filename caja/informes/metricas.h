// The registry of the 24 metrics the administration asks for by URL key
// ("ventas-mesa", "apuros", ...), the period every metric receives, and the
// five-key record every metric answers.
//
// Contract of a metric (every `funcion` of the registry): it resolves its
// period (periodo_de_metrica) before it opens anything, reads pos.db on one
// connection of its own with SELECT statements only, bounds the recorded
// events' UTC time stamps as >= desde AND < hasta, closes the connection and
// answers a ResultadoMetrica whole, or an ErrorNegocio and nothing else. It
// keeps nothing between calls and may run on any thread at the same time as
// any other.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/tiempo.h"
#include "puro/tiempo_periodos.h"

namespace caja::informes {

template <class T>
using Res = puro::Resultado<T, nucleo::ErrorNegocio>;

// What the query string asks: the last `dias` days ending today, or the
// local days desde..hasta (inclusive). A metric treats a period with only
// one of the dates as having none.
struct PeriodoConsulta {
  std::optional<int64_t> dias;
  std::optional<puro::tiempo::Fecha> desde;
  std::optional<puro::tiempo::Fecha> hasta;
};

// A Dict of exactly nombre (Str: what it measures), no_mide (Str), filas
// (List of row dicts, possibly empty), excluidas (Int: source records left
// out) and motivo_exclusion (Str), in that order.
using ResultadoMetrica = nucleo::ValorRespuesta;

using FuncionMetrica = Res<ResultadoMetrica> (*)(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo);

struct MetricaRegistrada {
  std::string_view clave;   // the URL key, compared byte for byte
  std::string_view nombre;  // the operation's name
  FuncionMetrica funcion;
  uint64_t dias_por_defecto;
  // Shows costs or profits: a manager without gerencia_ve_costos is refused.
  bool muestra_costos;
  // The row columns that copy names people typed (a table, a user, a dish,
  // a supplier...): their texts are kept from running as spreadsheet
  // formulas in the CSV download (escribir_csv).
  std::span<const std::string_view> columnas_de_personas;
};

// The 24 entries in registry order.
std::span<const MetricaRegistrada> metricas_registradas();

// The entry whose clave equals `clave` exactly (no trimming, no case
// folding), or null.
const MetricaRegistrada* buscar_metrica(std::string_view clave);

// The record of a metric's answer, excluidas as an Int.
ResultadoMetrica resultado_metrica(std::string_view nombre, std::string_view no_mide,
                                   nucleo::ValorRespuesta::Lista filas, int64_t excluidas,
                                   std::string_view motivo_exclusion);

// A metric's three fixed texts: what it measures, what it does not, and
// what it leaves out and why ("ninguna: ..." when nothing).
struct TextosDeMetrica {
  std::string_view nombre, no_mide, motivo_exclusion;
};
ResultadoMetrica resultado_metrica(const TextosDeMetrica& textos, nucleo::ValorRespuesta::Lista filas,
                                   int64_t excluidas);

// The UTC bounds of a metric's period: desde..hasta when both are given,
// else the last `dias` days ending today in Paraguay (`dias_por_defecto`
// without one; today alone below 2), read from the cash desk's clock. The
// period's errors as caja::convertir_error_cantidad maps them ("el período
// no puede superar 366 días", "la fecha 'desde' (...) es posterior a
// 'hasta' (...)", FueraDeRango).
Res<puro::tiempo::RangoUtc> periodo_de_metrica(const PeriodoConsulta& periodo, int64_t dias_por_defecto);

// The rows of `sql`, whose two parameters are the period's bounds, read on
// a connection of its own. REQUIRES: `sql` is a constant of the program.
Res<std::vector<nucleo::FilaPy>> filas_del_periodo(const std::filesystem::path& ruta_bd,
                                                   const puro::tiempo::RangoUtc& rango, std::string_view sql);

// The default period of most metrics.
inline constexpr int64_t kDiasDeMetrica = 30;

}  // namespace caja::informes
