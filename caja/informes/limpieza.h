// Cleanup suggestions: catalogue and inventory records that look idle and
// could be retired, leaving out those the administrator marked as kept.
#pragma once

#include <cstdint>
#include <filesystem>

#include "caja/informes/metricas.h"
#include "nucleo/valor_respuesta.h"

namespace caja::informes {

// One {tipo, id, nombre, motivo} per active record that looks idle: the
// ingredients without a purchase movement, the dishes without a sale and
// the suppliers without a purchase in the last `meses` months (SQLite's
// datetime('now', '-<meses> months'); a negative `meses` makes the window
// NULL and every such record a suggestion), the prepared items no recipe
// uses, the stations without dishes and the labels no active dish carries.
// Kind by kind in that order, each by id, without the (tipo, id) pairs of
// limpieza_mantenidos.
Res<nucleo::ValorRespuesta> sugerencias_limpieza(const std::filesystem::path& ruta_bd, int64_t meses);

}  // namespace caja::informes
