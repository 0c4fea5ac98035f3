// The one operation that replaces the live pos.db and kelp.db with a chosen
// copy, built so that a power cut, a crash or a failure at any moment leaves
// either the live databases untouched or a pending-restore mark with the
// complete materials of the copy beside them, from which the restore is
// finished at once or at the next start.
//
// In the data folder (the folder of pos.db): the staging folder
// "restaurar-pendiente.nuevo", the materials "restaurar-pendiente" (the
// pos.db and kelp.db whose digests the mark holds, or kelp.db alone when
// the mark says "solo": "kelp.db"), the mark
// "restaurar-pendiente.json" and its temporary "restaurar-pendiente.json.tmp",
// and "backups", which keeps the safety copy of the data as they were. The
// restore is committed by the rename of the temporary mark; every file
// operation goes through plataforma::archivos, and each one whose effect
// the commit relies on is flushed to disk (file, then folder) before it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "puro/resultado.h"
#include "servidor/respaldo/origen.h"

namespace servidor::respaldo {

enum class TipoErrorRestauracion {
  Rechazo,  // the copy was refused before anything was done (the callers')
  Falla,    // the live databases were not touched and no mark is in place
  AMedias,  // the mark was in place when finishing failed
};

struct ErrorRestauracion {
  TipoErrorRestauracion tipo;
  std::string texto;
  // A write the restore needed that the machine refused, the copy not at
  // fault. Falla: nothing was touched, and the same restore works once the
  // cause is gone. AMedias: the materials had passed their digest check,
  // so a new start finishes the restore once the cause is gone; without
  // it, how far the finish got is not known.
  std::optional<EscrituraFallida> escritura = std::nullopt;
  // A live file another program holds. Falla: nothing was touched. AMedias:
  // the materials had passed their digest check and no live file was
  // written, so a new start finishes the restore once that program lets go.
  std::optional<ArchivoTomado> tomado = std::nullopt;
};

struct ResultadoRestauracion {
  std::filesystem::path ruta_salvaguarda;  // the safety copy
  std::vector<std::string> avisos;         // of bringing acceso.db in line
};

// Raises the count of copies in progress, takes the data lock exclusively
// and then the copy lock; stages and checks the copy (a plain pos.db goes
// with the live kelp.db, or with a new empty one when there is none); makes
// the safety copy backups/{prefijo}.tar ("-2", "-3"... when taken) or, of
// live data the check finds damaged, keeps their files byte for byte in
// the folder backups/{prefijo}_base_ilegible (never offered back); writes
// and commits the mark; and finishes (terminar_restauracion). With
// `origen.solo_kelp` only kelp.db is staged, kept aside (byte for byte: it
// is the damaged one) and replaced, and the mark says so. An existing
// mark refuses the restore unless `permitir_marca_previa`. A failure in the
// finish sets the data lock's flag `datos_fuera_de_uso`, calls
// `avisar_inconclusa` with its reason and is AMedias; a success clears the
// flag. `trabajo_posterior` and `avisar_inconclusa` run with both locks
// held: they must not take the data lock.
puro::Resultado<ResultadoRestauracion, ErrorRestauracion> restaurar_con_marca(
    const std::filesystem::path& ruta_base, const std::filesystem::path& ruta_acceso,
    const OrigenRestauracion& origen, std::string_view prefijo, bool permitir_marca_previa,
    const std::function<void()>& trabajo_posterior, const std::function<void(const MotivoDeFalla&)>& avisar_inconclusa);

// Brings the live databases to the materials the mark names: checks their
// digests, replaces pos.db and then kelp.db, or kelp.db alone when the mark
// says so (the pools of both and of acceso.db emptied first), brings
// acceso.db in line with the restored users (not after kelp.db alone), runs
// `trabajo_posterior` (when given), deletes the mark and then the
// materials. Each live file is written through SQLite's online backup, the
// write locks of all of them taken before any is written, waiting while
// another program holds one; only a file the check finds damaged, which
// has no header for the online backup to write into, is replaced as a
// file. A file that stays held leaves every live file as it was. Any step
// may be repeated from the same materials. Gives the notices of acceso.db,
// or the text of the step that failed.
puro::Resultado<std::vector<std::string>, std::string> terminar_restauracion(
    const std::filesystem::path& ruta_base, const std::filesystem::path& ruta_acceso,
    const std::function<void()>& trabajo_posterior);

// Copies those of `originales` that exist, byte for byte and flushed with
// their folder, into a new folder `carpeta`/{nombre}{fin} ("-2", "-3"...
// after the name when it is taken), `carpeta` made with its parents when
// missing: files SQLite cannot use kept as they are, for whoever can look
// into them. The new folder, or the failure's text (the new folder then
// removed).
puro::Resultado<std::filesystem::path, std::string> guardar_tal_cual(
    const std::filesystem::path& carpeta, std::string_view nombre, std::string_view fin,
    const std::vector<std::filesystem::path>& originales);

// At start-up, before the business database is opened: what a restore cut
// before its commit left is deleted; a committed one is finished. None when
// nothing was pending; the notices of a finished one; or the message of one
// that could not be finished (the server then starts in recovery), with
// the write that failed when its materials passed their digest check.
puro::Resultado<std::optional<std::vector<std::string>>, MotivoDeFalla> terminar_restauracion_pendiente(
    const std::filesystem::path& ruta_base, const std::filesystem::path& ruta_acceso);

// The folder of a committed restore's materials, beside `ruta_base`.
std::filesystem::path carpeta_de_materiales(const std::filesystem::path& ruta_base);

// Whether the committed restore beside `ruta_base` installs kelp.db alone,
// as its mark says; false without a mark that can be read.
bool pendiente_solo_de_kelp(const std::filesystem::path& ruta_base);

// Whether a restore is pending beside the database at `ruta_base` (its mark
// is there).
bool hay_restauracion_pendiente(const std::filesystem::path& ruta_base);

// Tests only: a live file held by another program is waited for about a
// tenth of a second instead of about half a minute.
void esperar_poco_a_los_tomados_para_pruebas(bool poco);

// Replaces the content of the database `destino` with that of `origen`
// through SQLite's online backup in one transaction, waiting up to 30 s
// while it is busy, and leaves it in WAL mode.
puro::ResultadoNada<std::string> reemplazar_base(const std::filesystem::path& origen,
                                                 const std::filesystem::path& destino);

// The SHA-256 of a file read in pieces of 256 KiB, in lower-case hex.
puro::Resultado<std::string, std::string> sha256_de_archivo(const std::filesystem::path& ruta);

}  // namespace servidor::respaldo
