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

#include "puro/resultado.h"
#include "servidor/main/estado.h"

namespace servidor::main {

// What SQLite replays of the -wal beside a database.
struct LecturaDelRegistro {
  enum class Estado {
    // No -wal, or one SQLite takes nothing from (a header it ignores), or
    // one it replays whole: every committed transaction of this pass of the
    // log, a last one left unfinished by a cut and frames of an earlier pass
    // (other salts) being normal and not replayed.
    Normal,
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
  // SQLite rebuilds the index from what it can check in the -wal (a log it
  // cannot use); it then folds that in and removes both files.
  Rehacer,
  // Both are removed: the database opens alone (another database's log).
  Quitar,
  // Nothing: SQLite replays what it can check when the database is next
  // opened for writing (a log damaged in the middle, opened so only once
  // it was kept), or no connection of this process folds it again (a
  // database found damaged while serving).
  Dejar,
};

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

// The WARNING's first sentence for a log that is Ajeno or DanadoEnMedio,
// naming the -wal file of `ruta`.
std::string por_que_no_sirve(const std::string& ruta, const LecturaDelRegistro& lectura);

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
