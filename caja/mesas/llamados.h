// Waiter calls: a guest asks for more, for the bill ('cobro') or just asks.
// A pending call marks the table on the boards and keeps it open.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "caja/mesas/sesiones.h"

namespace caja::mesas {

// The kind must be exactly "pedido_nuevo", "cobro" or "consulta"; the
// answer of caja::db::registrar_llamado.
Res<nucleo::ValorRespuesta> llamar_mozo(const std::filesystem::path& ruta_bd, int64_t id_sesion,
                                        const puro::ValorPy& motivo, std::optional<int64_t> id_comensal);

// Why a call can no longer be attended: "Ese llamado ({id}) no existe", "...
// se cerró solo: ...", "Ese llamado ya lo atendió {nombre}" (or "otro
// mozo"), "Ese llamado ya no está pendiente".
Res<std::string> explicar_llamado_cerrado(const nucleo::Conexion& conexion, int64_t id_llamado);

}  // namespace caja::mesas
