// The paid sales of each day of a date range, for the administration's
// chart: past months' trusted daily summaries where they exist, every other
// day summed from the sales themselves, all on one connection and snapshot.
#pragma once

#include <filesystem>

#include "nucleo/error_negocio.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/tiempo.h"

namespace caja::informes {

// One {dia: "%d/%m", total} per day from desde to hasta, both included;
// empty when desde is after hasta.
puro::Resultado<nucleo::ValorRespuesta, nucleo::ErrorNegocio> ventas_por_dia(const std::filesystem::path& ruta_bd,
                                                                              puro::tiempo::Fecha desde,
                                                                              puro::tiempo::Fecha hasta);

}  // namespace caja::informes
