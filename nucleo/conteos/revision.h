// The review of a closed count. Rejecting it touches no stock. Approving
// it reconciles: every counted line that no later observation overtakes
// moves its ingredient's stock by what the count found, as one "ajuste" or
// "merma" movement referring to the session, net of what count movements
// made after the observation already reconciled. Pending counts whose
// every observation an approved one now overtakes become "desplazada".
// The lines that lowered the stock are handed back for the loss checks,
// which run after the commit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/valor_respuesta.h"
#include "puro/entero.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo::conteos {

// The most corrections one review may bring, one per counted line of a
// count far larger than any restaurant's: a longer list is refused before
// anything is written, so that no review holds the write lock for seconds.
inline constexpr std::size_t kCorreccionesPorRevision = 2000;

// "Conteo #{id}: estimado {t}, observado {o}", then "; el admin aprobó {a}"
// when a differs from o, then "; se aplican {±c}: el resto ya lo reconcilió
// otro conteo del mismo ingrediente" when the change is not a - t.
puro::Resultado<std::string, ErrorNegocio> nota_movimiento_conteo(int64_t id_sesion, int64_t teorico,
                                                                  int64_t observado, int64_t aprobado,
                                                                  const puro::Entero& cambio,
                                                                  std::string_view unidad);
// "ajuste" for que_paso "otro" and "correccion_conteo"; otherwise "ajuste"
// for a rise and "merma" for a fall.
std::string_view tipo_movimiento_conteo(const std::optional<std::string>& que_paso, const puro::Entero& cambio);

// The review on the caller's connection; appends to `lista_mermas` the
// applied lines whose change was negative.
puro::Resultado<ValorRespuesta, ErrorNegocio> aplicar_revision(ConexionBd& sesion, int64_t id_sesion,
                                                               std::optional<int64_t> id_revisor,
                                                               std::string_view decision,
                                                               std::span<const puro::ValorPy> correcciones,
                                                               const std::optional<std::string>& rol,
                                                               std::vector<int64_t>& lista_mermas);
// aplicar_revision on a connection of its own; the list is filled only
// when the review committed.
puro::Resultado<ValorRespuesta, ErrorNegocio> revisar_sesion_conteo(const std::filesystem::path& ruta,
                                                                    int64_t id_sesion,
                                                                    std::optional<int64_t> id_revisor,
                                                                    std::string_view decision,
                                                                    std::span<const puro::ValorPy> correcciones,
                                                                    const std::optional<std::string>& rol,
                                                                    std::vector<int64_t>& lista_mermas);
// The loss check of each line, in order; every result is dropped.
void revisar_mermas_aplicadas(const std::filesystem::path& ruta, std::span<const int64_t> ids_linea);
// The review as the route asks it: the decision, the reviewer, the id, the
// review, then the loss checks.
puro::Resultado<ValorRespuesta, ErrorNegocio> revisar_conteo(const std::filesystem::path& ruta,
                                                             const puro::ValorPy& id_sesion,
                                                             std::optional<int64_t> id_revisor,
                                                             std::string_view decision,
                                                             std::span<const puro::ValorPy> correcciones,
                                                             const std::optional<std::string>& rol);

}  // namespace nucleo::conteos
