// What the administration handlers read before they let the role gerencia
// see costs or change anything: one column of the local settings row.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "puro/resultado.h"

namespace nucleo::atender {

// The two settings that limit the role gerencia, the only columns this
// reader takes: the statement is built from a fixed name, never from text
// that came with a request.
enum class ColumnaGerencia {
  PuedeModificar,  // gerencia_puede_modificar
  VeCostos,        // gerencia_ve_costos
};

// The column of the settings row (id 1) by Python's truth rule, read on a
// connection of its own: no row or NULL is false. A failure to open, or of
// SQLite while reading, is its ErrorNegocio (Interno with SQLite's text).
puro::Resultado<bool, ErrorNegocio> leer_config_local(const std::filesystem::path& ruta_base, ColumnaGerencia columna);

// id_estacion_elegida of the staff session whose token column holds
// `resumen_token`; none without the row or for NULL.
puro::Resultado<std::optional<int64_t>, ErrorNegocio> fila_estacion_elegida(const Conexion& conexion,
                                                                          std::string_view resumen_token);

}  // namespace nucleo::atender
