// Stock counts up to their review: a session opens with one line per
// ingredient to count, its counter records lines while it is "en_curso",
// reads the sheet, and closes it ("pendiente_revision"), which links each
// counted line with the next observation of its ingredient. Also the
// notions the review, the detail and the adjustments share: when a line is
// overtaken by a later observation, and a line's result.
//
// Every transition's guard (expected state, expected person) stands in the
// UPDATE that performs it; when no row changes, the current state is read
// only to word the refusal.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/entero.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo::conteos {

template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

// A user id of 0 is no user.
inline std::optional<int64_t> usuario_dado(std::optional<int64_t> id) {
  return id && *id != 0 ? id : std::nullopt;
}

// A path identifier: an Int within 64 bits; FueraDeRango beyond, Interno
// "id {repr}" for a value of another kind.
Res<int64_t> id_ruta_a_entero(const puro::ValorPy& id);

// "EXISTS (...)": the line aliased `l` has a later observation of its
// ingredient (counted later, or at the same time with a greater id) in a
// session whose estado is among `estados` (an SQL list such as
// "'aprobada'"). A line without fecha_conteo is never overtaken.
// REQUIRES: `estados` is a constant of the program.
std::string sql_superada(std::string_view estados);
// The line result over a line aliased `l`: sin_contar, aplicada,
// desplazada, espera_posterior or efectiva.
const std::string& sql_resultado_linea();
// The explanation beside a result, Null for those without one.
ValorRespuesta motivo_de_resultado(std::string_view resultado);

// Opens a session on the caller's connection (beginning its write
// transaction): one line for the one active ingredient given, or for every
// active ingredient. {"id_sesion", "lineas"}. A repeated key breaks the
// unique index (Interno, "constraint failed").
Res<ValorRespuesta> crear_sesion_conteo(ConexionBd& sesion, std::optional<int64_t> id_usuario,
                                        std::optional<std::string> nota, std::optional<int64_t> id_ingrediente,
                                        std::optional<std::string> idempotency_key);
// crear_sesion_conteo over every active ingredient on a connection of its
// own; an empty nota is stored as NULL.
Res<ValorRespuesta> abrir_conteo(const std::filesystem::path& ruta, std::optional<int64_t> id_usuario,
                                 std::optional<std::string> nota);

// The close on the caller's connection: {"id_sesion", "estado":
// "pendiente_revision", "contadas", "total"}.
Res<ValorRespuesta> enviar_a_revision(ConexionBd& sesion, int64_t id_sesion, std::optional<int64_t> id_usuario);
// enviar_a_revision on a connection of its own.
Res<ValorRespuesta> cerrar_sesion_conteo(const std::filesystem::path& ruta, int64_t id_sesion,
                                         std::optional<int64_t> id_usuario);
// The close as the route asks it: the user first, then the id.
Res<ValorRespuesta> cerrar_conteo(const std::filesystem::path& ruta, const puro::ValorPy& id_sesion,
                                  std::optional<int64_t> id_usuario);

// Records the counted quantity of one line: {"id_linea", "id_sesion",
// "id_ingrediente", "cantidad_observada"}. `id_sesion` is the session the
// request names (none skips that check).
Res<ValorRespuesta> guardar_cantidad_contada(const std::filesystem::path& ruta, int64_t id_linea,
                                             const puro::Entero* id_sesion, std::optional<int64_t> id_usuario,
                                             const puro::ValorPy& cantidad);
Res<ValorRespuesta> anotar_linea_conteo(const std::filesystem::path& ruta, const puro::ValorPy& id_linea,
                                        const puro::ValorPy& cantidad, std::optional<int64_t> id_usuario,
                                        const puro::ValorPy& id_sesion);

// The counter's sheet, in every state of the session; anybody else gets the
// answer of a session that does not exist (and a warning in the log).
Res<ValorRespuesta> leer_planilla_conteo(const std::filesystem::path& ruta, int64_t id_sesion,
                                         std::optional<int64_t> id_usuario);
Res<ValorRespuesta> planilla_conteo(const std::filesystem::path& ruta, const puro::ValorPy& id_sesion,
                                    std::optional<int64_t> id_usuario);

// The tray: the 100 most recently opened sessions of any state, the larger
// id first within one opening time, each with its counter ("conto"), its
// reviewer ("reviso", NULL until reviewed) and its lines' "total",
// "contadas" and "superadas" (counted, not applied, and observed again
// later in a session pending review or approved). Cells keep their kinds.
Res<std::vector<FilaPy>> bandeja_conteos(const std::filesystem::path& ruta);

// The review screen's reading of one session: its row and its line rows.
struct DetalleLeido {
  FilaPy sesion;
  std::vector<FilaPy> lineas;
};
Res<DetalleLeido> leer_detalle_conteo(const std::filesystem::path& ruta, int64_t id_sesion);
// The detail answer: the session, "lineas" (quantities in each unit, the
// cost left out with `ocultar_costos`), "total" and "contadas".
Res<ValorRespuesta> detalle_conteo(const std::filesystem::path& ruta, const puro::ValorPy& id_sesion,
                                   bool ocultar_costos);

}  // namespace nucleo::conteos
