// The builder of a new business database from the schema contract. A build
// gives a complete database of the served version at the target path, or
// nothing: it fills a temporary sibling file in one transaction and renames
// it into place only when it is finished and closed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/contrato.h"
#include "base/error_base.h"
#include "puro/resultado.h"

namespace base::nueva {

// Builds the database at `ruta` from the built-in contract. A contract that
// cannot be read gives its ContratoIlegible; otherwise as crear_base_nueva.
puro::ResultadoNada<ErrorBase> crear_desde_contrato(const std::filesystem::path& ruta);

// Builds the database at `ruta` from `contrato`, beside it under the name
// ruta + ".nueva-" + the process id; leftovers of earlier cut-off builds
// (any process id) are deleted first. The target is changed only by the
// final rename, and only while it is absent or empty. Never creates folders.
// Errors: ContratoIlegible or NoSePudoCrear (every other failure is folded
// into NoSePudoCrear with its message); after any failure the temporary file
// and its journals are gone.
puro::ResultadoNada<ErrorBase> crear_base_nueva(const ContratoBaseNueva& contrato,
                                                const std::filesystem::path& ruta);

// The name as an SQL identifier: double quotes doubled, the whole quoted.
std::string citar_identificador(std::string_view nombre);

// Deletes the "-wal", "-shm" and "-journal" siblings of `ruta`, in that
// order; a missing one is fine. Any other failure stops with NoSePudoCrear.
puro::ResultadoNada<ErrorBase> descartar_diarios(const std::filesystem::path& ruta);

}  // namespace base::nueva
