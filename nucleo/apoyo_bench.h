// What the benchmarks of the core and of the cash desk share: a business
// database made from the contract in a folder of its own.
#pragma once

#include <filesystem>
#include <string>

#include "base/nueva.h"
#include "nucleo/conexion.h"
#include "pruebas/apoyo.h"

namespace nucleo::apoyo {

// A new business database in a folder of its own, filled by one batch.
struct BaseArmada {
  pruebas::CarpetaTemporal dir;
  std::filesystem::path ruta = dir / "pos.db";
  bool lista = false;
  std::string error = "no se armó la base";

  explicit BaseArmada(const std::string& lote) {
    if (!base::nueva::crear_desde_contrato(ruta)) return;
    auto s = abrir_conexion(ruta);
    if (!s) return;
    auto r = s->conexion.ejecutar_lote(lote);
    if (!r) error = r.error().texto;
    lista = r.ok() && cerrar_conexion(std::move(s).valor(), true).ok();
  }
};

}  // namespace nucleo::apoyo
