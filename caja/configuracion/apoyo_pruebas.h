// Support of the settings tests only: a new business database of its own in
// a temporary folder, and one-line reads and writes on it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/nueva.h"
#include "caja/py/sentencias.h"
#include "nucleo/conexion.h"
#include "pruebas/apoyo.h"

namespace caja::configuracion::apoyo {

class BaseDePrueba {
 public:
  BaseDePrueba() : ruta_(carpeta_ / "datos" / "pos.db") {
    std::filesystem::create_directories(ruta_.parent_path());
    auto r = base::nueva::crear_desde_contrato(ruta_);
    if (!r) ADD_FAILURE() << "no se creó la base de prueba";
  }

  const std::filesystem::path& ruta() const { return ruta_; }
  const pruebas::CarpetaTemporal& carpeta() const { return carpeta_; }

  // Runs a batch; "" on success, else the error's text.
  std::string ejecutar(const std::string& sql) const {
    auto s = nucleo::abrir_conexion(ruta_);
    if (!s) return s.error().mensaje;
    auto r = s->conexion.ejecutar_lote(sql);
    return r ? "" : r.error().texto;
  }

  // The first cell of the first row.
  nucleo::ValorSql celda(const std::string& sql) const {
    auto s = nucleo::abrir_conexion(ruta_);
    if (!s) return nucleo::ValorSql::texto("<" + s.error().mensaje + ">");
    auto v = py::consultar_escalar(s->conexion, sql, {});
    return v ? std::move(v).valor() : nucleo::ValorSql::texto("<" + v.error().mensaje + ">");
  }

 private:
  pruebas::CarpetaTemporal carpeta_;
  std::filesystem::path ruta_;
};

}  // namespace caja::configuracion::apoyo
