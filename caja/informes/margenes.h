// Dishes whose theoretical margin over a period looks wrong: 90 % or more
// (the recipe seems to cost nothing) or 10 % or less (a wrong price or an
// overloaded recipe), from the paid sale lines and their frozen costs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/tiempo.h"

namespace caja::informes {

// The query's rows per dish and unit of sale over [desde, hasta) (UTC
// texts), `cantidad` the SQL of the quantity in the unit of sale.
puro::Resultado<std::vector<nucleo::FilaPy>, nucleo::ErrorNegocio> datos_margenes_por_plato(
    const std::filesystem::path& ruta_bd, const std::string& cantidad, const std::string& desde,
    const std::string& hasta);

// The suspicious rows: the query's columns, then alerta, margen and
// margen_pct. The period is desde..hasta when both are given, else the last
// `dias` days.
puro::Resultado<nucleo::ValorRespuesta::Lista, nucleo::ErrorNegocio> margenes_sospechosos(
    const std::filesystem::path& ruta_bd, int64_t dias, std::optional<puro::tiempo::Fecha> desde,
    std::optional<puro::tiempo::Fecha> hasta);

}  // namespace caja::informes
