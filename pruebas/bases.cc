/*
 * Puts SQLite databases into the states that a crash, another program or a failing disk leaves,
 * and describes what then lies on disk. Where transactions or locks are needed it goes through
 * SQLite; where bytes are to be spoiled it reads the whole file or its -wal, changes the copy and
 * writes it back. The edits to the log rely on its layout: a 32-byte header, then frames made of a
 * 24-byte header and one page each.
 */
#include "pruebas/bases.h"

#include <openssl/sha.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "pruebas/apoyo.h"

namespace pruebas {
namespace {

// Throws SQLite's message when `sql` fails, closing `db` first unless it
// outlives the failure (`cerrar_si_falla` false).
void ejecutar(sqlite3* db, std::string_view sql, bool cerrar_si_falla = true) {
  char* error = nullptr;
  if (sqlite3_exec(db, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    // The message is copied before SQLite's own is freed. Closing db before the throw is what lets
    // most callers do without cleanup.
    std::string texto = error ? error : "?";
    sqlite3_free(error);
    if (cerrar_si_falla) sqlite3_close(db);
    throw std::runtime_error("SQLite: " + texto);
  }
}

// The 32-bit word at `i` of `b`, big-endian or, `grande` false,
// little-endian.
std::uint32_t palabra(const std::string& b, std::size_t i, bool grande = true) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data() + i);
  return grande ? std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3]
                : std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

}  // namespace

void ejecutar_en_base(const std::filesystem::path& ruta, std::string_view sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open(ruta.c_str(), &db) != SQLITE_OK) {
    // A failed open usually still leaves a handle that must be closed; closing null does nothing.
    sqlite3_close(db);
    throw std::runtime_error("no se pudo abrir " + ruta.string());
  }
  ejecutar(db, sql);
  sqlite3_close(db);
}

void base_con_log_pendiente(const std::filesystem::path& ruta, std::string_view sql, std::string_view en_log) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "unix") != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("no se pudo crear " + ruta.string());
  }
  ejecutar(db, "PRAGMA journal_mode = WAL");
  ejecutar(db, sql);
  // Folds in what sql wrote and empties the log, so that afterwards the -wal holds only the work
  // of en_log.
  ejecutar(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  // Without this, closing the last connection would fold the log in and delete the -wal and -shm
  // files.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // Automatic checkpoints are still on here, so en_log must keep the log under their threshold
  // (1000 pages by default) to stay out of the file.
  ejecutar(db, en_log);
  sqlite3_close(db);
}

void confirmar_sin_plegar(const std::filesystem::path& ruta, std::string_view sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READWRITE, "unix") != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("no se pudo abrir " + ruta.string());
  }
  // Waits up to five seconds for a lock held by another connection before failing as busy.
  sqlite3_busy_timeout(db, 5000);
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // This stops the checkpoints after commits, the setting above the one at close; both are needed
  // to keep the work in the log.
  ejecutar(db, "PRAGMA wal_autocheckpoint = 0");
  ejecutar(db, sql);
  sqlite3_close(db);
}

BaseTomada::BaseTomada(const std::filesystem::path& ruta, Toma toma) {
  if (sqlite3_open_v2(ruta.c_str(), &db_, SQLITE_OPEN_READWRITE, "unix") != SQLITE_OK) {
    sqlite3_close(db_);
    throw std::runtime_error("no se pudo abrir " + ruta.string());
  }
  sqlite3_busy_timeout(db_, 5000);
  // The locking mode comes before BEGIN so that the transaction's locks are taken under it. If
  // this fails, the helper closes db_, and since the constructor throws, the destructor does not
  // run to close it again.
  pruebas::ejecutar(db_, toma == Toma::Exclusiva ? "PRAGMA locking_mode = EXCLUSIVE; BEGIN IMMEDIATE" : "BEGIN IMMEDIATE");
}

// The connection stays the object's to close.
void BaseTomada::ejecutar(std::string_view sql) { pruebas::ejecutar(db_, sql, /*cerrar_si_falla=*/false); }

BaseTomada::~BaseTomada() { soltar(); }

void BaseTomada::soltar() {
  // Closing null does nothing, so the destructor may follow an earlier call to soltar.
  sqlite3_close(db_);
  db_ = nullptr;
}

const char* nombre_de_dano(Dano dano) {
  switch (dano) {
    case Dano::Texto: return "texto";
    case Dano::UnaPagina: return "una página dañada";
    case Dano::PrimerasPaginas: return "las primeras páginas dañadas";
  }
  return "?";
}

void danar_base(const std::filesystem::path& ruta, Dano dano, std::string_view tabla) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READWRITE, "unix") != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("no se pudo abrir " + ruta.string());
  }
  // Out of write-ahead mode: everything is in the file, and nothing beside it.
  ejecutar(db, "PRAGMA journal_mode = DELETE");
  sqlite3_stmt* s = nullptr;
  // One row carries all three numbers. A table that does not exist gives a NULL root page, read
  // below as 0, which pisar refuses.
  const std::string sql =
      "SELECT (SELECT page_size FROM pragma_page_size), (SELECT page_count FROM pragma_page_count), "
      "(SELECT rootpage FROM sqlite_master WHERE name = '" + std::string(tabla) + "')";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK || sqlite3_step(s) != SQLITE_ROW) {
    sqlite3_finalize(s);
    sqlite3_close(db);
    throw std::runtime_error("no se pudo leer " + ruta.string());
  }
  const std::int64_t pagina = sqlite3_column_int64(s, 0), paginas = sqlite3_column_int64(s, 1),
                     raiz = sqlite3_column_int64(s, 2);
  // The statement goes first, since sqlite3_close refuses a connection that still has one. Only
  // then are the bytes read, with this connection gone.
  sqlite3_finalize(s);
  sqlite3_close(db);
  std::string bytes = leer_archivo(ruta);
  const auto pisar = [&](std::int64_t n) {
    // Pages count from 1, and page 1, with the file header and the schema, is never overwritten
    // this way. With 4096-byte pages, page 3 is bytes 8192 to 12287.
    if (n < 2 || n > paginas) throw std::runtime_error("no hay página " + std::to_string(n));
    bytes.replace(static_cast<std::size_t>((n - 1) * pagina), static_cast<std::size_t>(pagina),
                  static_cast<std::size_t>(pagina), '\xA5');
  };
  switch (dano) {
    case Dano::Texto: bytes = "Esto no es una base de datos: lo escribió otro programa encima.\n"; break;
    case Dano::UnaPagina: pisar(raiz); break;
    case Dano::PrimerasPaginas:
      // At most the eight pages 2 to 9; a file of five pages loses 2 to 5.
      for (std::int64_t n = 2; n <= std::min<std::int64_t>(9, paginas); ++n) pisar(n);
      break;
  }
  escribir_archivo(ruta, bytes);
}

namespace {

std::string ruido(std::size_t bytes) {
  // The generator's sequence is fixed by the C++ standard, so the constant seed repeats the same
  // bytes.
  std::mt19937 azar(7);
  std::string r(bytes, '\0');
  for (char& c : r) c = static_cast<char>(azar() & 0xFF);
  return r;
}

}  // namespace

void pisar_log_con_ruido(const std::filesystem::path& ruta, std::size_t bytes) {
  escribir_archivo(ruta.string() + "-wal", ruido(bytes));
}

void pisar_marcos_con_ruido(const std::filesystem::path& ruta) {
  const std::filesystem::path wal = ruta.string() + "-wal";
  std::string log = leer_archivo(wal);
  if (log.size() <= 32) throw std::runtime_error("no hay marcos en " + wal.string());
  // The log keeps its length, so the frames' positions still fall inside it.
  log.replace(32, log.size() - 32, ruido(log.size() - 32));
  escribir_archivo(wal, log);
}

bool danar_en_medio_del_log(const std::filesystem::path& ruta) {
  const std::filesystem::path wal = ruta.string() + "-wal";
  std::string b = leer_archivo(wal);
  if (b.size() < 32) return false;
  // The header's word at 8 is the page size: with 4096, a frame takes 4120 bytes and the second
  // one starts at 4152.
  const std::size_t marco = 24 + palabra(b, 8);
  std::vector<std::size_t> confirmaciones;
  // A frame's word at 4 is non-zero only when the frame ends a transaction. An incomplete frame at
  // the end is not looked at.
  for (std::size_t desde = 32; desde + marco <= b.size(); desde += marco)
    if (palabra(b, desde + 4) != 0) confirmaciones.push_back(desde);
  if (confirmaciones.size() < 3) return false;
  // Skips the first commit frame, the next frame's header and 100 bytes of its page. With
  // 4096-byte pages and a first commit at 32, that is bytes 4276 to 4475, which no longer match
  // the frame's checksum.
  b.replace(confirmaciones.front() + marco + 24 + 100, 200, 200, '\xA5');
  escribir_archivo(wal, b);
  return true;
}

void nombrar_otro_formato_en_el_log(const std::filesystem::path& ruta, std::uint32_t formato) {
  const std::filesystem::path wal = ruta.string() + "-wal";
  std::string b = leer_archivo(wal);
  if (b.size() < 32) throw std::runtime_error("no hay cabecera en " + wal.string());
  const auto poner = [&](std::size_t i, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[i + k] = static_cast<char>(v >> (24 - 8 * k));
  };
  // The format lies within the 24 bytes summed below, so it must be in place before the sum.
  poner(4, formato);
  // The header's checksum: its first 24 bytes as pairs of words, in the
  // byte order the low bit of the log's mark names.
  const bool grande = (palabra(b, 0) & 1) != 0;
  std::uint32_t s1 = 0, s2 = 0;
  // The order counts: s2 takes in the s1 just updated, and both wrap at 32 bits.
  for (std::size_t i = 0; i < 24; i += 8) {
    s1 += palabra(b, i, grande) + s2;
    s2 += palabra(b, i + 4, grande) + s1;
  }
  // The sums are stored big-endian even when the words were added as little-endian.
  poner(24, s1);
  poner(28, s2);
  escribir_archivo(wal, b);
}

std::string integridad_sin_el_log(const std::filesystem::path& ruta) {
  sqlite3* db = nullptr;
  const std::string uri = "file:" + std::filesystem::absolute(ruta).string() + "?immutable=1";
  std::string r;
  sqlite3_stmt* s = nullptr;
  // Whichever step fails first, db still holds its message, so it is read before closing. A sound
  // file gives "ok".
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, "unix") == SQLITE_OK &&
      sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    r = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  else
    r = sqlite3_errmsg(db);
  sqlite3_finalize(s);
  sqlite3_close(db);
  return r;
}

std::map<std::string, std::string> archivos_de_base(const std::filesystem::path& ruta) {
  std::map<std::string, std::string> r;
  // The empty ending is the database file itself. Missing files get no entry, so comparing two
  // results also shows files that appeared or vanished.
  for (std::string fin : {"", "-wal", "-shm", "-journal"}) {
    std::filesystem::path p = ruta.string() + fin;
    if (!std::filesystem::exists(p)) continue;
    const std::string bytes = leer_archivo(p);
    unsigned char suma[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), suma);
    std::string hex;
    for (unsigned char b : suma) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
    r[p.filename().string()] = std::to_string(bytes.size()) + " bytes, sha256 " + hex;
  }
  return r;
}

}  // namespace pruebas
