// Support of the access library's tests only: a business database of the
// whole schema in a folder of the test's own, with acceso.db beside it.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "acceso/instalacion.h"
#include "base/nueva.h"
#include "pruebas/apoyo.h"

namespace acceso::pruebas_acceso {

// The contract's database, built once per test binary and copied for each
// test (building it takes longer than copying it).
inline const std::filesystem::path& base_modelo() {
  static ::pruebas::CarpetaTemporal* carpeta = new ::pruebas::CarpetaTemporal;
  static const std::filesystem::path ruta = [] {
    const auto r = carpeta->ruta() / "pos.db";
    auto hecho = base::nueva::crear_desde_contrato(r);
    EXPECT_TRUE(hecho.ok()) << "no se creó la base modelo";
    return r;
  }();
  return ruta;
}

struct Lugar {
  ::pruebas::CarpetaTemporal t;
  std::filesystem::path base = t / "pos.db";
  std::filesystem::path acceso = t / "host" / "acceso.db";

  Lugar() {
    std::filesystem::create_directories(t / "host");
    std::filesystem::copy_file(base_modelo(), base);
  }

  nucleo::ConexionBd abrir() const {
    auto c = instalacion::abrir_base_con_acceso(base, acceso);
    EXPECT_TRUE(c.ok()) << (c.ok() ? "" : c.error().texto);
    return c.ok() ? std::move(c).valor() : nucleo::ConexionBd{};
  }

  // One value of a query on a plain connection of its own, as text ("NULL"
  // for NULL, "" for no row).
  std::string uno(const std::string& sql) const {
    sqlite3* db = nullptr;
    sqlite3_open_v2(base.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const std::string adjuntar = "ATTACH DATABASE '" + acceso.string() + "' AS acceso";
    sqlite3_exec(db, adjuntar.c_str(), nullptr, nullptr, nullptr);
    std::string r;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    } else if (sqlite3_step(s) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(s, 0);
      r = t ? reinterpret_cast<const char*>(t) : "NULL";
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return r;
  }

  void ejecutar(const std::string& sql) const {
    sqlite3* db = nullptr;
    sqlite3_open_v2(base.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const std::string adjuntar = "ATTACH DATABASE '" + acceso.string() + "' AS acceso";
    sqlite3_exec(db, adjuntar.c_str(), nullptr, nullptr, nullptr);
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) ADD_FAILURE() << sql << ": " << error;
    sqlite3_free(error);
    sqlite3_close(db);
  }
};

}  // namespace acceso::pruebas_acceso
