// The owner's download of the response metrics: the daily files of the last
// 14 days and an explanation, packed into one ZIP in a temporary folder while
// the meter is held, so that no row lands in a file being packed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "acceso/paquete.h"
#include "puro/resultado.h"
#include "puro/tiempo.h"
#include "servidor/metricas/medidor.h"

namespace servidor::metricas {

// The explanation packed first, as "LEEME.txt" (39 lines, each ending in a
// line feed).
extern const std::string_view kLeeme;

struct ZipMetricas {
  std::filesystem::path zip;                // "metricas-respuesta.zip" inside `carpeta`
  acceso::paquete::CarpetaTemporal carpeta;  // deleted when it goes
};

// Waits up to 5 s for the meter (failing with "el medidor está ocupado"),
// then packs the files that archivos_diarios lists for `hoy` (deleting
// none). Nothing to pack (no daily file) gives none; any failure after the
// temporary folder exists deletes it and gives the failure's text.
puro::Resultado<std::optional<ZipMetricas>, std::string> armar_zip_metricas(MedidorRespuesta& medidor,
                                                                           puro::tiempo::Fecha hoy);

}  // namespace servidor::metricas
