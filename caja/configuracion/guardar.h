// The settings update behind POST /api/config: only the 20 keys of the
// settings record, each tested and normalised in a fixed order (the first
// refusal is the answer and nothing is written), all written in one UPDATE
// of row 1 together with a change of service mode, then the whole record
// read back, with a warning when the chosen backup folder cannot be written.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "caja/actor.h"
#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "plataforma/carpetas.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace caja::configuracion {

// The table code's change of service mode ("mesa" or "mostrador"), run on
// the update's own session and transaction with the acting user; the route
// hands in caja::mesas::cocina::cambiar_modalidad_atencion.
using CambioDeModalidad = std::function<puro::Resultado<puro::Nada, nucleo::ErrorNegocio>(
    nucleo::ConexionBd& sesion, std::string_view modalidad, const Actor& actor)>;

// The whole update of `entradas` (the body without "_actor"). The answer is
// the record read back as a dict, plus "aviso_backup_dir" when the folder
// test failed. `posix`: the path rules by which backup_dir must be absolute.
puro::Resultado<nucleo::ValorRespuesta, nucleo::ErrorNegocio> guardar_configuracion(
    const std::filesystem::path& ruta_bd, const Actor& actor, puro::DictPy entradas,
    const CambioDeModalidad& cambiar_modalidad, bool posix = plataforma::carpetas::kRutasPosix);

// The write on its own session: "UPDATE configuracion_local SET
// {asignaciones} WHERE id = 1" when an entry remains, then the mode change
// when a mode was given; COMMIT, or ROLLBACK of both on any failure.
puro::Resultado<puro::Nada, nucleo::ErrorNegocio> escribir_configuracion(
    const std::filesystem::path& ruta_bd, const puro::DictPy& entradas, const std::string& asignaciones,
    const std::vector<nucleo::ValorSql>& parametros, const std::optional<std::string>& modalidad, const Actor& actor,
    const CambioDeModalidad& cambiar_modalidad);

}  // namespace caja::configuracion
