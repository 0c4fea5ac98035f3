// The copies of the business database that the recovery may offer to
// restore: the safety copies a restore kept ("pre_destructiva_", a plain
// database or a backup package) and the copies taken before an update of
// the earlier edition ("pre-migracion-v"), in the backups folder beside the
// database. A copy is offered only once it was prepared exactly as a
// restore would prepare it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace servidor::recuperacion {

enum class ClaseCopia { Salvaguarda, PreMigracion };

struct CopiaRecuperacion {
  ClaseCopia clase;
  std::int64_t version_destino = 0;  // of a copy taken before an update
  std::filesystem::path ruta;
  std::int64_t version = 0;
  std::filesystem::file_time_type modificada;
};

// The schema version of a database file (COALESCE(MAX(version), 0) of
// schema_version); none on any failure. `copia`: a file nothing else uses,
// opened immutable so that nothing is left beside it; otherwise a plain
// read-only open (the live database).
std::optional<std::int64_t> esquema_de_base(const std::filesystem::path& ruta, bool copia = true);

// The copies taken before an update, by version and then modification time.
std::vector<CopiaRecuperacion> copias_pre_migracion(const std::filesystem::path& ruta_backups);

// The file names that a recovery replaced (descartadas-por-recuperacion.txt,
// lines trimmed, empty ones skipped); empty when it cannot be read.
std::vector<std::string> leer_descartadas(const std::filesystem::path& ruta_backups);

inline constexpr const char* kArchivoDescartadas = "descartadas-por-recuperacion.txt";

// The newest copy (by version, then modification time) that satisfies
// `condicion`, was not discarded by a recovery and prepares for a restore
// at its own schema version; safety copies take part only with
// `con_salvaguardas`.
std::optional<CopiaRecuperacion> buscar_copia(const std::filesystem::path& ruta_base,
                                              const std::filesystem::path& ruta_backups,
                                              const std::function<bool(const CopiaRecuperacion&)>& condicion,
                                              bool con_salvaguardas);

}  // namespace servidor::recuperacion
