// The write-ahead log beside a database (its -wal, with the log's index in
// its -shm): what SQLite would make of it, read from its bytes as SQLite
// reads them when it rebuilds the index, and what this system does with a
// log SQLite must not take as it is. Such a log is first kept aside byte for
// byte in the data's backups folder, the log saying where and why; only
// then is anything of it touched, and when it cannot be kept nothing is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "acceso/paquete.h"
#include "puro/resultado.h"
#include "servidor/main/estado.h"

namespace servidor::main {

// What SQLite replays of the -wal beside a database.
struct LecturaDelRegistro {
  enum class Estado {
    // No -wal (or nothing past its header), or one SQLite replays whole:
    // every committed transaction of this pass of the log, a last one left
    // unfinished by a cut and frames of an earlier pass (other salts) being
    // normal and not replayed.
    Normal,
    // Bytes past a header SQLite ignores (no log's mark, a page size it
    // cannot use, a header checksum that fails): it takes nothing from it.
    Ilegible,
    // A header SQLite takes but for the format version it names (`formato`,
    // not the one SQLite writes): it refuses to open the database with it,
    // read-only or for writing.
    OtroFormato,
    // Committed transactions of pages of another size than the database's:
    // the log of another database (one in write-ahead mode cannot change
    // its page size), which SQLite would read as this one's content.
    Ajeno,
    // Replay stops at a frame that fails its checksum, and a transaction
    // that began after the one holding that frame was committed later in
    // this pass of the log: SQLite drops committed data. A damaged frame of
    // the last transaction alone is not told from a cut (whose writes may
    // reach the disk in any order before they are synced) and is Normal.
    DanadoEnMedio,
  };
  Estado estado = Estado::Normal;
  std::uint32_t pagina = 0;            // the log's page size, 0 without a header SQLite takes
  std::uint32_t formato = 0;           // the format version its header names, 0 without a header
  std::uint32_t pagina_de_la_base = 0;  // the database's, 0 when its header does not say
  std::uint64_t transacciones = 0;     // committed transactions SQLite replays
  // The frame (counted from 1) that fails and stops replay, 0 when none
  // does; where it begins in the -wal; and the commits of this pass of the
  // log from it on, itself included.
  std::uint64_t marco = 0;
  std::uint64_t posicion = 0;
  std::uint64_t confirmadas_despues = 0;
  // Why SQLite stops at that frame: the first of its tests, in SQLite's
  // order, that it fails.
  enum class Falla {
    Ninguna,
    OtraSal,        // its salts are not the header's
    PaginaCero,     // it names page 0
    SumaDeControl,  // its checksum is not the one carried on
  };
  Falla falla = Falla::Ninguna;
};

// Reads the -wal beside the database file at `ruta` (and that file's page
// size). Never fails: what cannot be read counts as no log.
LecturaDelRegistro leer_registro(const std::string& ruta);

// Whether a reader that builds the log's index in private memory (the
// read-only version probe) can never start on the -wal at `ruta_wal`: SQLite
// ignores a log whose header lacks the log's mark or a page size it can use,
// and such a reader then finds the salt of the index it built (zero) unlike
// the file's, retries for about ten seconds and ends with "locking
// protocol". Known from the header, the same answer comes without the wait.
bool registro_que_no_deja_leer(const std::string& ruta_wal);

// What is done with the log files once they are kept aside.
enum class Arreglo {
  // Both are removed: the database opens alone (a log that is not its own).
  Quitar,
  // Nothing: SQLite replays what it can check when the database is next
  // opened for writing (a log damaged in the middle, opened so only once
  // it was kept), or no connection of this process folds it again (a
  // database found damaged while serving).
  Dejar,
};

// What the log beside a database file is to it: one rule for every
// database of the system, the same at start, where it decides what the
// first connection reads, and while serving, where it tells whether a
// reopening is the way out of damage a request met.
struct JuicioDelRegistro {
  enum class Veredicto {
    // None, or the file's own: SQLite reads the file through it.
    Suyo,
    // The file's own, damaged in the middle (LecturaDelRegistro): kept
    // aside, then SQLite replays what it can check of it.
    DanadoEnMedio,
    // Not the file's own, by its bytes (another page size, a header SQLite
    // ignores or one naming another format) or by its reading: read through
    // it, the file fails the whole check, or is of another kind than alone
    // (a table, index, trigger or view of the file gone or changed, a row
    // that marks where the file was made changed, an AUTOINCREMENT counter
    // gone back or behind its table's rows: nothing a database's own later
    // state shows), while the file alone passes the whole check. Kept aside
    // and removed: the file opens alone.
    NoEsSuyo,
    // SQLite cannot use it (by its bytes), and the file alone fails the
    // whole check too: the trouble is the file's, judged by itself, and the
    // log stays beside it as it is.
    ConArchivoDanado,
  };
  Veredicto veredicto = Veredicto::Suyo;
  LecturaDelRegistro lectura;
  // DanadoEnMedio and NoEsSuyo: the WARNING's first sentence, what is
  // wrong with it, naming the -wal file; and how the folder it is kept in
  // ends ("_registro_danado", "_registro_ajeno", "_registro_ilegible").
  std::string porque;
  std::string fin;
  // The whole check the judgement ran of what the file's next opening
  // reads while the log stays beside it, so that nothing runs it again:
  // the file read through the log (Suyo and DanadoEnMedio, when SQLite
  // replays committed transactions of it and the check could run), or the
  // file alone (ConArchivoDanado). None otherwise, NoEsSuyo included.
  std::optional<acceso::paquete::Integridad> revision;
};

// Judges the log beside the database file at `ruta`, only reading: from the
// -wal's bytes first, and only when SQLite would replay committed
// transactions of it, from the file read through it and alone (read-only
// both, writing nothing of the file or its log, so that what the start
// judges keeps every byte it had). A check that cannot run (a lock another
// program holds) leaves the log Suyo: whatever opens the file next meets
// the same trouble and tells it.
JuicioDelRegistro juzgar_registro(const std::string& ruta);

// The same judgement from the -wal's bytes alone, never from the file read
// through it: for a file about to be replaced whole by a restore, whose
// own unfinished write left in the log reads as another database (the
// copy's), and whose reading no longer matters.
JuicioDelRegistro juzgar_registro_por_sus_bytes(const std::string& ruta);

// Whether the data the next start opens from the database at `ruta`, which
// passed the whole check alone, pass it too: the file alone when its log
// is not its own, else the file read through the log as SQLite replays it
// (up to a frame damaged in the middle). Only reads.
bool sano_al_volver_a_abrir(const std::string& ruta);

// The folder the log files of the database at `ruta` are kept aside in:
// backups beside the data.
std::filesystem::path carpeta_de_copias(const std::string& ruta);

// Keeps the -wal and -shm beside the database at `ruta` (those there) aside
// byte for byte in backups/{prefijo}_{fecha}{fin} beside the data ("-2",
// "-3"... after the date when taken), then mends them as `arreglo` says; a
// WARNING of logger "__main__" tells `porque` (a sentence: what is wrong),
// where they went and what was done. The answer is the folder they were
// kept in (none without log files). When they cannot be kept (a full disk,
// a folder that refuses them) nothing is touched, and the failure's text
// (the operating system's, as the backups tell a file failure) is the
// answer and goes into the WARNING. `copias`: the folder they go in, when
// not the one beside the data (a database kept outside the data folder,
// whose copies go with the data's all the same).
puro::Resultado<std::optional<std::filesystem::path>, std::string> apartar_registro(
    const std::string& ruta, std::string_view prefijo, std::string_view fin, const std::string& porque,
    Arreglo arreglo, const std::optional<std::filesystem::path>& copias = std::nullopt);

// The WARNING's first sentence for a log whose bytes are not Normal,
// naming the -wal file of `ruta`.
std::string por_que_no_sirve(const std::string& ruta, const LecturaDelRegistro& lectura);

// At start, before anything opens the database at `ruta`, its log as
// `juicio` says: DanadoEnMedio and NoEsSuyo are kept aside as
// apartar_registro keeps them, in backups/arranque_{fecha}{fin} (NoEsSuyo
// then removed, DanadoEnMedio left for SQLite to replay), the WARNING
// starting with `juicio.porque`; nothing for the rest. When the log could
// not be kept (then untouched), the failure's text.
std::optional<std::string> apartar_al_arrancar(const std::string& ruta, const JuicioDelRegistro& juicio,
                                               const std::optional<std::filesystem::path>& copias = std::nullopt);

// A database found damaged while serving, protected already and its open
// connections not closed yet (nucleo::proteger_base): none of them folds its
// log into it any more, so the log stays beside it as it is, and is kept
// aside (backups/danada_{fecha}_registro, Dejar), `informe` saying what is
// damaged. The folder it was kept in; none when the -wal holds no frame and
// was not cut short (registro_cortado), or it could not be kept. `copias`
// as for apartar_registro.
std::optional<std::filesystem::path> apartar_registro_de_base_danada(
    const std::string& ruta, const std::string& informe,
    const std::optional<std::filesystem::path>& copias = std::nullopt);

// Whether the -wal beside the database at `ruta` was cut short under the
// index that served it: the index in its -shm (whole, and of this pass of
// the log when the log's header is still there) names frames that the -wal
// no longer holds (it ends before them, or a write after the cut left them
// a hole of zeros). How many of the frames the index names it still holds,
// and how many it names; none for any other log, or without an index.
std::optional<RegistroCortado> registro_cortado(const std::string& ruta);

// The log files beside the database at `ruta` that are there, by name
// ("pos.db-wal, pos.db-shm"); empty when there are none.
std::string nombres_del_registro(const std::string& ruta);

// The name SQLite opens the file at `ruta` by: SQLite is built to read
// "file:" names as URIs, so a relative one that looks like one is spelled
// "./...", and a plain name stays a plain name.
std::string nombre_para_sqlite(const std::string& ruta);

}  // namespace servidor::main
