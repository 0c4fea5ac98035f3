// The cancellations report: who cancelled what in a period, what it was
// worth at list price and the reasons given, per person, dish and unit of
// sale, the largest amount first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "caja/informes/metricas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/tiempo.h"

namespace caja::informes {

// One {id_usuario, actor, id_producto, producto, vendido_por, lineas,
// cantidad, monto, motivos} per (person, dish, unit) of the lines cancelled
// in the period (desde..hasta when both are given, else the last `dias`
// days). The person is who cancelled the line, else who proposed its
// approved cancellation ("Sin actor" without either); a reason is the
// approved proposal's, else the one after the note's last "CANCELADO: ".
// Equal amounts keep the order of their first cancellation.
Res<nucleo::ValorRespuesta> reporte_anulaciones(const std::filesystem::path& ruta_bd, int64_t dias,
                                                std::optional<puro::tiempo::Fecha> desde,
                                                std::optional<puro::tiempo::Fecha> hasta);

}  // namespace caja::informes
