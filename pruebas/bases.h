// Database files as a crash or another program leaves them, for the tests
// that check that a file is left exactly as it was found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

struct sqlite3;

namespace pruebas {

// Writes at `ruta` a database in write-ahead mode: the statements `sql` are
// folded into the file, those of `en_log` are only in its -wal, which the
// writer left behind with the -shm file (as after a crash, or a program that
// never folds its log in). Throws when SQLite fails.
void base_con_log_pendiente(const std::filesystem::path& ruta, std::string_view sql, std::string_view en_log);

// Runs the statements on the database at `ruta` (created when missing) on a
// connection of its own. Throws when SQLite fails.
void ejecutar_en_base(const std::filesystem::path& ruta, std::string_view sql);

// Runs the statements on the database at `ruta` on a connection of its own
// that never folds the log into the file (no checkpoint after a commit, nor
// when it closes): what they commit stays in the -wal, as another program's
// work left beside a running one. Throws when SQLite fails.
void confirmar_sin_plegar(const std::filesystem::path& ruta, std::string_view sql);

// Another program holding the database at `ruta` as a database browser or
// a sync tool can, for as long as the object lives: its lock taken for good
// (locking_mode EXCLUSIVE) and a write transaction open, so that no other
// connection reads or writes the file; or, `Toma::Escritura`, only a write
// transaction open (a browser with unsaved edits), so that others read but
// none writes. Closing it rolls that transaction back. Throws when SQLite
// fails.
class BaseTomada {
 public:
  enum class Toma { Exclusiva, Escritura };
  explicit BaseTomada(const std::filesystem::path& ruta, Toma toma = Toma::Exclusiva);
  ~BaseTomada();
  BaseTomada(const BaseTomada&) = delete;
  BaseTomada& operator=(const BaseTomada&) = delete;
  // Runs `sql` on its connection ("INSERT ...; COMMIT; BEGIN IMMEDIATE").
  void ejecutar(std::string_view sql);
  // Lets the file go before the object does.
  void soltar();

 private:
  sqlite3* db_ = nullptr;
};

// How a database file is found spoiled (a power cut while writing, a
// failing disk, another program's output written over it).
enum class Dano {
  Texto,            // text where the database was, nothing beside it
  UnaPagina,        // the root page of one table overwritten; the rest sound
  PrimerasPaginas,  // the pages after the first (the first tables' roots)
};
inline constexpr Dano kDanos[] = {Dano::Texto, Dano::UnaPagina, Dano::PrimerasPaginas};
const char* nombre_de_dano(Dano dano);

// Spoils the database at `ruta` as `dano` says, its log folded in first so
// that what SQLite reads is the damage. `tabla`: the table whose root page
// UnaPagina overwrites. Throws when SQLite fails.
void danar_base(const std::filesystem::path& ruta, Dano dano, std::string_view tabla = "ventas");

// Writes `bytes` bytes of noise (the same on every call) over the -wal of the
// database at `ruta`, as a failing disk or another program leaves it: a log
// whose header SQLite does not recognise. The -shm, when there is one, stays.
void pisar_log_con_ruido(const std::filesystem::path& ruta, std::size_t bytes = 64 * 1024);

// Writes noise (the same on every call) over every byte of the -wal of the
// database at `ruta` after its 32-byte header, as a failing disk leaves it
// under a running program: the header still reads as the log's, and the
// index in the -shm still points at frames that no longer hold what was
// written.
void pisar_marcos_con_ruido(const std::filesystem::path& ruta);

// Writes over the first frame after the first commit of the -wal beside
// the database at `ruta`: the second transaction of the log is damaged, and
// the ones after it were committed later. False when the log holds fewer
// than three transactions.
bool danar_en_medio_del_log(const std::filesystem::path& ruta);

// Makes the header of the -wal beside the database at `ruta` name the log
// format version `formato` (SQLite writes and reads only 3007000), its
// checksum written anew as SQLite's writer would: a header SQLite takes up
// to that version, and then refuses the database with.
void nombrar_otro_formato_en_el_log(const std::filesystem::path& ruta, std::uint32_t formato = 3021000);

// The first row of PRAGMA integrity_check on the database file at `ruta`
// alone, whatever log lies beside it (read immutable: its -wal and -shm
// unread); SQLite's message when it cannot be read.
std::string integridad_sin_el_log(const std::filesystem::path& ruta);

// The files of the database at `ruta` (the file, its -wal, -shm and
// -journal) that exist, by name, with their size and SHA-256 sum.
std::map<std::string, std::string> archivos_de_base(const std::filesystem::path& ruta);

}  // namespace pruebas
