// The copies of the business database that the recovery may offer to
// restore: the safety copies a restore kept ("pre_destructiva_", a plain
// database or a backup package) and the copies taken before an update of
// the earlier edition ("pre-migracion-v"), in the backups folder beside the
// database; for damaged data also the program's own dated backup archives.
// A copy is offered only once it was prepared exactly as a restore would
// prepare it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "servidor/respaldo/origen.h"

namespace servidor::recuperacion {

// Respaldo: one of the dated backup archives the program writes.
enum class ClaseCopia { Salvaguarda, PreMigracion, Respaldo };

struct CopiaRecuperacion {
  ClaseCopia clase;
  std::int64_t version_destino = 0;  // of a copy taken before an update
  std::filesystem::path ruta;
  std::int64_t version = 0;
  std::filesystem::file_time_type modificada;  // the file's last modification
  // Only the kelp.db of this backup goes in, beside the live pos.db, which
  // stays as it is (a damaged kelp.db beside a sound pos.db).
  bool solo_kelp = false;
  // A dated backup's moment as its name gives it; none when the name holds
  // no readable date.
  std::optional<std::filesystem::file_time_type> fechada = std::nullopt;
  // With `solo_kelp`: the cut-off date of reports this kelp.db brings may
  // not be the live data's, because the data were replaced after this
  // backup, its name holds no date to tell, it carries another name, or
  // it is a safety copy.
  bool corte_incierto = false;
  // A dated backup under another restaurant's name than the settings':
  // one taken before the restaurant was named or renamed, or another
  // restaurant's that shares the folder.
  bool otro_nombre = false;
};

// The moment whose data the copy holds, which orders and dates it: a dated
// backup's from its name (a file copied in from a pendrive is modified
// when it was copied), none when the name holds no date; for any other copy
// its file's last modification.
std::optional<std::filesystem::file_time_type> momento_de(const CopiaRecuperacion& copia);

// Where the program's dated backups lie and how they are named, as far as
// the settings of the business database can still be read: the folder
// "backups" beside it, then the folder of backup_dir when that is another;
// the archives' prefix (the restaurant's slug and "_"), none when
// nombre_local cannot be read; whether the settings could be read at all
// (when not, a folder they name was not searched).
struct LugarDeRespaldos {
  std::vector<std::filesystem::path> carpetas;
  std::optional<std::string> prefijo;
  bool ajustes_leidos = false;
  // The settings not read because another program holds the database: no
  // search can say what there is until it lets go.
  std::optional<respaldo::ArchivoTomado> tomado = std::nullopt;
};
LugarDeRespaldos lugar_de_respaldos(const std::filesystem::path& ruta_base,
                                    const std::filesystem::path& ruta_backups);

// The dated backup archives in those folders (of the prefix, or any
// "…_{AAAA-MM-DD}_{HH}h{MM}.tar" without one), expected at this program's
// schema version, which only their preparation proves, each dated by its
// name; `solo_kelp` as given.
std::vector<CopiaRecuperacion> respaldos_fechados(const LugarDeRespaldos& lugar, bool solo_kelp = false);

// The dated backups in those folders under any other name than the
// prefix's ("…_{AAAA-MM-DD}_{HH}h{MM}.tar"), `otro_nombre`, each dated by
// its name; none without a prefix, when respaldos_fechados takes them all.
std::vector<CopiaRecuperacion> respaldos_de_otro_nombre(const LugarDeRespaldos& lugar, bool solo_kelp = false);

// The safety copies an administrator's restore left as packages in the
// backups folder ("pre_destructiva_….tar", not the recovery's own), each
// as a source of its kelp.db alone (`solo_kelp`), at this program's
// schema version, dated by its file's time.
std::vector<CopiaRecuperacion> salvaguardas_para_kelp(const std::filesystem::path& ruta_backups);

// The moment of the newest replacement of the data that the recovery did
// not make, from what a restore left in the backups folder (a name
// beginning "pre_destructiva_", package or folder, but not the recovery's
// own "pre_destructiva_recuperacion_"): after it, the data's kelp.db is
// no longer the one the older backups hold. Each entry is dated by the
// time its name carries, as backups are (a folder copied back from a
// pendrive keeps its names, not its files' times), or by its file's time
// when the name carries none.
std::optional<std::filesystem::file_time_type> ultima_restauracion(const std::filesystem::path& ruta_backups);

// The copy as its restore prepares it, in `carpeta` (which the caller
// removes): by its name, as any copy chosen on the recovery screen; with
// `solo_kelp`, the package's kelp.db alone, unpacked and checked, to go
// beside the live pos.db, which is not read (origen.solo_kelp). A package that could not be unpacked into
// `carpeta` is no refusal of the copy: the failure says which write failed.
puro::Resultado<respaldo::OrigenRestauracion, respaldo::MotivoDeFalla> preparar_copia(
    const CopiaRecuperacion& copia, const std::filesystem::path& carpeta, const std::filesystem::path& ruta_base);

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

// What a search found. When the candidate it came to could not be checked
// because the machine refused a write (its unpacking in the system's
// temporary folder: a full disk, a folder that takes no writes), the
// search stops there, `frenada` by that write, and offers nothing:
// that candidate may be the newest sound copy, and an older one would
// lose what it holds.
struct CopiaBuscada : std::optional<CopiaRecuperacion> {
  std::optional<respaldo::EscrituraFallida> frenada;
};

// The newest copy (by version, then momento_de) that satisfies
// `condicion`, was not discarded by a recovery and prepares for a restore
// at its own schema version; safety copies take part only with
// `con_salvaguardas`, and `respaldos` (dated backups) beside the copies of
// the backups folder.
CopiaBuscada buscar_copia(const std::filesystem::path& ruta_base, const std::filesystem::path& ruta_backups,
                          const std::function<bool(const CopiaRecuperacion&)>& condicion, bool con_salvaguardas,
                          const std::vector<CopiaRecuperacion>& respaldos = {});

}  // namespace servidor::recuperacion
