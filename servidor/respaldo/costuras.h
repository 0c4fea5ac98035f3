// The parts of a backup upload that the backup and restore issue has not
// built yet: the multipart form reader and the restore of the uploaded copy.
// The middleware streams and hashes the upload already; until these land a
// body is never read as a form (so no file part ever arrives) and a restore
// only answers its missing-file refusal.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "puro/resultado.h"
#include "servidor/app/respuesta.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::respaldo {

// The state of a multipart form being read: the running SHA-256 of the raw
// body, the open temporary file and the parser.
class LectorMultipart {};

// A reader when the Content-Type is "multipart/form-data" (any case) with a
// boundary; none otherwise. It takes over the open file. Now: always none.
std::optional<LectorMultipart> iniciar_lectura_multipart(std::optional<std::string_view> tipo_contenido,
                                                         int descriptor);
// Hashes a piece of the raw body and writes the file part's bytes.
puro::ResultadoNada<std::string> leer_trozo_multipart(LectorMultipart& lector, std::string_view trozo);
// Flushes and closes the file: the SHA-256 of the whole raw body in lower-case
// hexadecimal, and whether the form held a file part.
puro::Resultado<std::pair<std::string, bool>, std::string> terminar_lectura_multipart(LectorMultipart& lector);

// Restores the uploaded copy. Without a file: 400 {"error": "Falta el archivo
// .db a restaurar"}. With one, until restores exist: not found.
app::Respuesta restaurar_copia_subida(const main::EstadoServidor& estado,
                                      const std::optional<std::filesystem::path>& archivo);

}  // namespace servidor::respaldo
