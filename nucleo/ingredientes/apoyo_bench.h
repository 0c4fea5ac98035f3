// What the ingredient benchmarks share: a business database made from the
// contract in a folder of its own and filled by one batch of SQL.
#pragma once

#include <filesystem>
#include <string>

#include "base/nueva.h"
#include "nucleo/conexion.h"
#include "pruebas/apoyo.h"

namespace nucleo::ingredientes::apoyo {

struct BaseDeBench {
  pruebas::CarpetaTemporal dir;
  std::filesystem::path ruta = dir / "pos.db";
  bool lista = false;

  // `lote` runs inside one transaction, then the log is folded into the file.
  explicit BaseDeBench(const std::string& lote) {
    if (!base::nueva::crear_desde_contrato(ruta)) return;
    auto s = abrir_conexion(ruta);
    lista = s && s->conexion.ejecutar_lote("BEGIN;" + lote + "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);").ok() &&
            cerrar_conexion(std::move(s).valor(), true).ok();
  }
};

}  // namespace nucleo::ingredientes::apoyo
