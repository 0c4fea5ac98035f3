// The recovery screen and its four actions. An action is applied only for a
// request of this computer that says it carries JSON, only for a way out
// offered at that moment, and only once per run of the program; the lock of
// the actions makes two presses apply one way out at most.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "plataforma/archivos.h"
#include "puro/valor_py.h"
#include "servidor/acceso_http/lugar.h"
#include "servidor/app/pedido_entrante.h"
#include "servidor/app/respuestas.h"
#include "servidor/recuperacion/salidas.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::recuperacion {

// GET "/recuperacion": the screen, 404 {"error": "no encontrado"} outside
// recovery mode.
app::Respuesta mostrar_pantalla_recuperacion(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                             const acceso_http::OrigenPedido& origen);

// POST on "/recuperacion/volver", "/recuperacion/restaurar",
// "/recuperacion/restaurar-y-volver" and "/recuperacion/volver-a-actualizar".
app::Respuesta atender_accion_recuperacion(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                           const acceso_http::OrigenPedido& origen, std::string_view ruta);

// What an action gives: its answer (200), a refusal (409) or a failure (500).
struct Rechazo {
  std::string texto;
};
struct Fallo {
  std::string texto;
};
using ResultadoAccion = std::variant<app::ValorJson, Rechazo, Fallo>;

ResultadoAccion aplicar_volver(const main::EstadoServidor& estado, const EstadoRecuperacion& r,
                               const std::optional<puro::ValorPy>& version);
ResultadoAccion aplicar_restaurar(const main::EstadoServidor& estado, const EstadoRecuperacion& r);
ResultadoAccion aplicar_restaurar_y_volver(const main::EstadoServidor& estado, const EstadoRecuperacion& r,
                                           const std::optional<puro::ValorPy>& version);

// The offered version the request chose, or the refusal.
Salida<std::string> elegir_version(const std::optional<puro::ValorPy>& version,
                                   const std::vector<std::string>& ofrecidas);

// Restores `copia` (prepared as preparar_copia does, at `esperada`) over
// the business data, keeping a safety copy; its path, or the failure text.
// A write the machine refused (a full disk, a folder that takes no writes),
// or a live file another program holds, is told as that, also in the log:
// before the commit nothing was touched and the press can be repeated;
// after it the next start finishes the restore. A kelp.db put in beside
// the live pos.db is told as that: only kelp.db is written, and the texts
// speak of it. It alone is told in the log on success, with the backup's
// date and where the damaged one was kept.
Salida<std::filesystem::path> restaurar_copia(const main::EstadoServidor& estado, const EstadoRecuperacion& r,
                                              const CopiaRecuperacion& copia, std::int64_t esperada);

// The copy's moment (momento_de) as the screen shows it, "dd/mm/aaaa
// HH:MM" in Paraguay; none when it has none or lies outside the calendar.
std::optional<std::string> fecha_de_copia(const CopiaRecuperacion& copia);

// Writes the version text (no line end) as the launcher's active version:
// a temporary flushed to disk, renamed over the file, the folder flushed.
std::optional<plataforma::archivos::ErrorSo> escribir_version_activa(const main::EstadoServidor& estado,
                                                                     std::string_view version);

}  // namespace servidor::recuperacion
