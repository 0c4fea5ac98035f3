// The reasons log: every reason staff wrote down in a period for cancelling
// a line, proposing a cancellation, giving, changing or removing a
// discount, not refunding an undelivered item and closing the cash, in one
// list, newest first.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <vector>

#include "caja/informes/metricas.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/tiempo.h"
#include "puro/tiempo_periodos.h"

namespace caja::informes {

// The rows of the five kinds over [desde, hasta) (UTC texts), in the order
// cancellations, proposals, discounts, no-refunds, closings, each kind by
// its record's id, read on one connection of its own.
Res<std::array<std::vector<nucleo::FilaPy>, 5>> filas_de_motivos(const std::filesystem::path& ruta_bd,
                                                                 const puro::tiempo::RangoUtc& rango);

// One {accion, hora, motivo, persona, rol, origen, referencia} per reason,
// sorted by hora newest first, equal hours in the order above. The period is
// desde..hasta when both are given, else the last 30 days. A discount record
// whose operacion is not aplicar, modificar or eliminar fails the whole
// with Interno "KeyError: '<operacion>'".
Res<nucleo::ValorRespuesta> registro_de_motivos(const std::filesystem::path& ruta_bd,
                                                std::optional<puro::tiempo::Fecha> desde,
                                                std::optional<puro::tiempo::Fecha> hasta);

}  // namespace caja::informes
