// What the purchases of a period say: the two purchase metrics of the
// registry (price change per ingredient, usual supplier per ingredient) and
// the administration's summary of the purchases of a period. Purchases are
// placed in a period by compras.fecha_compra alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "caja/informes/metricas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/tiempo.h"

namespace caja::informes {

// Per ingredient bought at least twice ({id_ingrediente, ingrediente,
// compras, precio_primera, precio_ultima, variacion_pct}): the unit price
// (per kg, litro or unidad) of its earliest purchase line against that of
// its latest, largest rise first. Ingredients bought once are excluidas.
Res<ResultadoMetrica> inflacion_por_ingrediente(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo);

// Per ingredient bought ({id_ingrediente, ingrediente, compras,
// con_proveedor, id_proveedor, proveedor, veces, cobertura}), by name: the
// supplier of most of its lines, the one of the latest line among ties.
// Lines of purchases without a supplier are excluidas.
Res<ResultadoMetrica> proveedor_mas_frecuente_por_ingrediente(const std::filesystem::path& ruta_bd,
                                                              const PeriodoConsulta& periodo);

// "de " + compras + " compras, " + con_proveedor + " con proveedor".
std::string texto_cobertura_de_compras(int64_t compras, int64_t con_proveedor);

// {"total": the summed total of the period's purchases, "compras": how
// many} for desde..hasta, or the last `dias` days ending today.
Res<nucleo::ValorRespuesta> totales_de_compras(const std::filesystem::path& ruta_bd, int64_t dias,
                                               const std::optional<puro::tiempo::Fecha>& desde,
                                               const std::optional<puro::tiempo::Fecha>& hasta);

// [{"id", "nombre"}] of every ingredient bought in the same period, once
// each, by name.
Res<nucleo::ValorRespuesta> ingredientes_comprados(const std::filesystem::path& ruta_bd, int64_t dias,
                                                   const std::optional<puro::tiempo::Fecha>& desde,
                                                   const std::optional<puro::tiempo::Fecha>& hasta);

}  // namespace caja::informes
