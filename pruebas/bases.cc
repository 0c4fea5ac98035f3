#include "pruebas/bases.h"

#include <openssl/sha.h>
#include <sqlite3.h>

#include <stdexcept>

#include "pruebas/apoyo.h"

namespace pruebas {
namespace {

void ejecutar(sqlite3* db, std::string_view sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string texto = error ? error : "?";
    sqlite3_free(error);
    sqlite3_close(db);
    throw std::runtime_error("SQLite: " + texto);
  }
}

}  // namespace

void ejecutar_en_base(const std::filesystem::path& ruta, std::string_view sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open(ruta.c_str(), &db) != SQLITE_OK) {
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
  ejecutar(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  ejecutar(db, en_log);
  sqlite3_close(db);
}

std::map<std::string, std::string> archivos_de_base(const std::filesystem::path& ruta) {
  std::map<std::string, std::string> r;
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
