// Support of the restore tests: an installation (data folder with pos.db
// and kelp.db, host folder with acceso.db) whose data say "viejo", and a
// copy of the same program whose data say "nuevo", to tell afterwards which
// one the live files hold.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "acceso/kelpdb.h"
#include "base/nueva.h"
#include "nucleo/cerrojos.h"
#include "pruebas/apoyo.h"
#include "pruebas/bases.h"

namespace servidor::respaldo::apoyo {

namespace fs = std::filesystem;

// The business database of the served version once per test binary,
// copied for every use (building it from the contract is the slow part).
inline const fs::path& base_modelo() {
  static const pruebas::CarpetaTemporal carpeta;
  static const fs::path ruta = [] {
    const fs::path r = carpeta / "pos.db";
    if (!base::nueva::crear_desde_contrato(r)) ADD_FAILURE() << "no se creó la base modelo";
    return r;
  }();
  return ruta;
}

// A pos.db and kelp.db in `carpeta` saying `lado`: a table `lado` in pos.db
// and the cut-off date of kelp.db (2020-01-01 for "viejo", 2024-05-05
// otherwise).
inline void par_de_bases(const fs::path& carpeta, const std::string& lado) {
  fs::create_directories(carpeta);
  fs::copy_file(base_modelo(), carpeta / "pos.db", fs::copy_options::overwrite_existing);
  pruebas::ejecutar_en_base(carpeta / "pos.db", "CREATE TABLE lado (x TEXT); INSERT INTO lado VALUES ('" + lado + "');");
  auto kelp = acceso::kelpdb::asegurar_kelpdb(carpeta / "pos.db");
  if (!kelp) ADD_FAILURE() << kelp.error();
  kelp->cerrar();
  pruebas::ejecutar_en_base(carpeta / "kelp.db", std::string("UPDATE kelp_corte SET fecha = '") +
                                                     (lado == "viejo" ? "2020-01-01" : "2024-05-05") + "';");
}

// The first cell of a query as text, or "<the error>".
inline std::string celda(const fs::path& ruta, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string r;
  if (sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
      const auto* t = sqlite3_column_text(s, 0);
      r = t ? reinterpret_cast<const char*>(t) : "";
    } else {
      r = std::string("<") + sqlite3_errmsg(db) + ">";
    }
    sqlite3_finalize(s);
  } else {
    r = "<no abre>";
  }
  sqlite3_close(db);
  return r;
}

// Which side a pair of live databases is: "viejo", "nuevo", or both halves
// when they differ.
inline std::string lado_de(const fs::path& ruta_pos) {
  const std::string pos = celda(ruta_pos, "SELECT x FROM lado");
  const std::string fecha = celda(ruta_pos.parent_path() / "kelp.db", "SELECT fecha FROM kelp_corte");
  const std::string kelp = fecha == "2020-01-01" ? "viejo" : fecha == "2024-05-05" ? "nuevo" : fecha;
  return pos == kelp ? pos : "pos.db " + pos + " y kelp.db " + kelp;
}

class Instalacion {
 public:
  Instalacion() {
    par_de_bases(datos(), "viejo");
    fs::create_directories(host());
    par_de_bases(copia(), "nuevo");
  }
  ~Instalacion() {
    // A restore that stopped half way marks the process's data lock.
    nucleo::CerrojoDeDatos::Escritura(nucleo::cerrojo_de_datos()).datos_fuera_de_uso() = false;
  }

  fs::path datos() const { return t_ / "data"; }
  fs::path host() const { return t_ / "host"; }
  fs::path copia() const { return t_ / "copia"; }
  fs::path pos() const { return datos() / "pos.db"; }
  fs::path acceso_db() const { return host() / "acceso.db"; }
  const pruebas::CarpetaTemporal& t() const { return t_; }

 private:
  pruebas::CarpetaTemporal t_;
};

}  // namespace servidor::respaldo::apoyo
