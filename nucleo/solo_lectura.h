// Database files this process must leave exactly as they are. A file the
// start-up refused (another schema version, another program's database,
// something that is not a database) stays byte for byte as it was, its -wal
// and -shm included, whatever asks for it afterwards: the settings read, the
// backup, the health, jobs, pages. That is decided here, once, and not by
// each caller: every SQLite connection of the process goes through the
// file-system layer below, which opens such a file read-only and never
// writes, creates or deletes anything of it. A read of a write-ahead log
// builds its index in private memory instead of the -shm file, and no
// connection to such a file ever folds the log into the database: neither
// one opened afterwards nor one that was open already (a file found damaged
// while serving), however and whenever it closes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

struct sqlite3;
struct sqlite3_vfs;

namespace nucleo {

// From now on, until the process ends, every connection this process opens
// to the database file at `ruta` only reads (its first write fails with
// SQLite's "attempt to write a readonly database"), whatever path names the
// file: the file itself is recognised, and kept open so that its identity
// cannot pass to another file. Another file put at the path later (a
// restored copy) is not covered. A path that names no file is ignored.
// Connections opened before keep their handle until they close, but from
// now on write nothing either: a write fails as on a read-only file, and no
// checkpoint runs, so their log stays beside the file as it is when the last
// of them closes. Then `antes_de_cerrarlas` runs (the caller keeps the log
// files aside there, before any of those connections closes), and the
// connections to the file idle in a pool are closed; one lent out is closed
// when it comes back (nucleo::vaciar_conexiones). The read-only ones opened
// from now on are never pooled, and opening one notes damage met on the
// opening thread (nucleo::tomar_dano_visto): it reads the file with its log's
// index built from the log's bytes alone, which is not the data as served.
// Nothing of this is done again for a file protected now.
void proteger_base(const std::filesystem::path& ruta, const std::function<void()>& antes_de_cerrarlas = {});

// Lets connections opened from now on write the protected file at `ruta`
// again: for the restore, which replaces its content while it holds the
// data lock exclusively (no connection to it is in use then). Whether it was
// protected; proteger_base puts the protection back.
bool levantar_proteccion(const std::filesystem::path& ruta);

// Whether connections to the file at `ruta` only read.
bool base_protegida(const std::filesystem::path& ruta);

// How many times a file became protected (proteger_base) since the process
// began: what was decided of the files so far is known up to that count.
std::uint64_t protecciones_hechas();

// Whether SQLite refused a write on `db` because its main file is protected:
// opened after the protection (SQLite's "attempt to write a readonly
// database" without asking the file), or before it, its log's writer lock
// refused since. A file read-only on disk refuses the same way and is not.
// A connection of a layer built on this one sees the file through its own,
// and never is.
bool escritura_protegida(sqlite3* db);

// Whether a reader that builds the write-ahead log's index in private
// memory (every connection to a protected file) can never begin on a -wal
// of `tamano` bytes (at least 32) whose header is `cabecera` (its first 32
// bytes): SQLite ignores a log whose header lacks the log's mark or a page
// size it can use, and such a reader then finds the salt of the index it
// built (zero) unlike the file's, retries for about ten seconds and ends
// with "locking protocol". Such a log is refused when it is opened, with
// that same answer and without the wait.
bool registro_sin_indice_propio(const unsigned char* cabecera, std::uint64_t tamano);

// The words of a write-ahead log's header as SQLite reads them: the log's
// mark (its low bit names the checksums' byte order), a 32-bit word stored
// big-endian, and a page size SQLite takes.
inline constexpr std::uint32_t kMarcaDelRegistro = 0x377f0682;
std::uint32_t grande_de(const unsigned char* b);
bool pagina_de_registro_valida(std::uint32_t pagina);

// A layer for connections that only look at a file nobody else writes (the
// version probe of a file not judged yet): every database it opens is
// treated as protected, and it deletes nothing. Not for a database in use,
// whose readers must share the -shm file with its writers.
const char* nombre_vfs_solo_lectura();

// The guarding layer over SQLite's own: made the process's default on the
// first call (thread-safe), so that connections opened without naming a
// layer are guarded too; the other layers of the system are built on it.
// Null if SQLite has no default layer to build on.
sqlite3_vfs* vfs_guardia();

}  // namespace nucleo
