// Support of the base library's tests only: a connection that closes itself
// and queries that answer text.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace base::pruebas {

class Conexion {
 public:
  explicit Conexion(const std::filesystem::path& ruta, int banderas = SQLITE_OPEN_READWRITE) {
    if (sqlite3_open_v2(ruta.c_str(), &db_, banderas, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "no se abrió " << ruta << ": " << sqlite3_errmsg(db_);
    }
    // A server under test closes connections all the time, and the last one
    // to close a file holds it alone while it checkpoints: wait for it as the
    // server's own connections do instead of failing with "database is locked".
    sqlite3_busy_timeout(db_, 5000);
  }
  ~Conexion() { sqlite3_close_v2(db_); }
  Conexion(const Conexion&) = delete;
  Conexion& operator=(const Conexion&) = delete;

  sqlite3* db() const { return db_; }

  // Runs a batch; the empty text on success, else SQLite's message.
  std::string ejecutar(const std::string& sql) const {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return "";
    std::string m = error ? error : "error sin mensaje";
    sqlite3_free(error);
    return m;
  }

  // Every row, every cell as text; NULL reads as "NULL".
  std::vector<std::vector<std::string>> filas(const std::string& sql) const {
    std::vector<std::vector<std::string>> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return out;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> fila;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const unsigned char* t = sqlite3_column_text(st, i);
        fila.push_back(t ? reinterpret_cast<const char*>(t) : "NULL");
      }
      out.push_back(std::move(fila));
    }
    sqlite3_finalize(st);
    return out;
  }

  // The first cell of the first row ("" when there is none).
  std::string uno(const std::string& sql) const {
    auto f = filas(sql);
    return f.empty() || f[0].empty() ? "" : f[0][0];
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace base::pruebas
