/*
 * Stands in for the form reader and the restore with fixed results: opening a reader yields none,
 * both reading calls fail with the same text, and a restore ends in a 400 or a not-found answer.
 */
#include "servidor/respaldo/costuras.h"

#include "servidor/app/respuestas.h"

namespace servidor::respaldo {

std::optional<LectorMultipart> iniciar_lectura_multipart(std::optional<std::string_view>, int) {
  return std::nullopt;
}

puro::ResultadoNada<std::string> leer_trozo_multipart(LectorMultipart&, std::string_view) {
  return puro::falla(std::string("sin lector de formularios"));
}

puro::Resultado<std::pair<std::string, bool>, std::string> terminar_lectura_multipart(LectorMultipart&) {
  return puro::falla(std::string("sin lector de formularios"));
}

app::Respuesta restaurar_copia_subida(const main::EstadoServidor& estado,
                                      const std::optional<std::filesystem::path>& archivo) {
  // The missing file is told before the not-found answer, so a request without a file gets its own
  // reason.
  if (!archivo) return app::respuesta_error_json(400, "Falta el archivo .db a restaurar");
  return app::responder_no_encontrado(estado, "/api/admin/backup/restaurar");
}

}  // namespace servidor::respaldo
