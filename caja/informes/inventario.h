// The two stock metrics of the registry: what the approved counts corrected
// and what the recipes say the sales took out. Quantities are shown in each
// ingredient's own unit (base units over the unit's factor, as floats).
#pragma once

#include <filesystem>

#include "caja/informes/metricas.h"

namespace caja::informes {

// Per ingredient counted in a count approved in the period (by its review
// time): {id_ingrediente, ingrediente, unidad, conteos, desvio_aplicado},
// the sum of the adjustments the applied lines wrote, largest deviation
// first (a shortage and a surplus of one size by name). Approved lines that
// were never applied, because a later observation displaced them, are
// excluidas.
Res<ResultadoMetrica> desvios_de_conteo(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo);

// Per ingredient, the 'venta' movements of the period net of the
// 'devolucion' ones: {id_ingrediente, ingrediente, unidad, uso_total,
// dias_con_uso, uso_por_dia_con_uso}, most used first, ingredients whose
// returns make up for their sales left out. Days the summaries cover come
// from resumen_dia_mov, the rest from the movements themselves.
Res<ResultadoMetrica> uso_teorico_por_ingrediente(const std::filesystem::path& ruta_bd,
                                                  const PeriodoConsulta& periodo);

}  // namespace caja::informes
