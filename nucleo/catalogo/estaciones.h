// Kitchen and bar stations with their printers, which receive the
// products' tickets.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/catalogo/comun.h"
#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/registros.h"
#include "nucleo/valor_respuesta.h"
#include "puro/entero.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo::catalogo {

// A station's printer columns under the keys of a printer description, in
// its order: nombre_impresora, ip, puerto, tipo, nombre_windows, ancho_mm,
// sin_tildes, mac. Every answer that shows a station's printer reads it so.
inline constexpr std::string_view VISTA_IMPRESORA =
    "nombre_impresora, ip, puerto, impresora_tipo AS tipo, impresora_windows AS nombre_windows, "
    "impresora_ancho_mm AS ancho_mm, impresora_sin_tildes AS sin_tildes, impresora_mac AS mac";

enum class FiltroEstaciones {
  Todas,
  Activas,  // WHERE activo = 1
};
// {id, nombre_interno, the printer view, activo} rows by name (NOCASE).
Res<ValorRespuesta> listar_estaciones(const std::filesystem::path& ruta, FiltroEstaciones filtro);

// On the caller's connection: "Estación {id} no existe" / "Producto {id} no
// existe"; archived rows count as existing.
Res<puro::Nada> exigir_estacion(const Conexion& conexion, int64_t id);
Res<puro::Nada> exigir_producto(const Conexion& conexion, int64_t id);

// The name by (x or '').strip(): "Falta el nombre de la estación"; "Ya
// existe una estación «{nombre}»" for a name in use (ASCII case ignored).
Res<int64_t> crear_estacion(const std::filesystem::path& ruta, const puro::ValorPy& nombre);
Res<int64_t> insertar_estacion(const std::filesystem::path& ruta, const std::string& nombre);
// {"id", "nombre_interno"} after the change; a station may take its own
// name in another case.
Res<ValorRespuesta> renombrar_estacion(const std::filesystem::path& ruta, const puro::Entero& id_estacion,
                                       const puro::ValorPy& nombre);
Res<ValorRespuesta> guardar_nombre_estacion(const std::filesystem::path& ruta, int64_t id, const std::string& nombre);

// list(ids or []) with each element through a_entero under "El producto".
Res<std::vector<int64_t>> ids_de_productos(const puro::ValorPy& ids);
// Moves the products to the active station (none: off any station) and
// answers how many rows changed; unknown ids are passed over. "No hay
// productos para asignar", and comprobar_estacion's refusals, also for a
// station archived between the check and the write.
Res<int64_t> asignar_estacion(const std::filesystem::path& ruta, const puro::ValorPy& ids,
                              const puro::ValorPy& id_estacion);
Res<int64_t> guardar_estacion_de_productos(const std::filesystem::path& ruta, std::optional<int64_t> id_estacion,
                                           const std::vector<int64_t>& ids);

// None without the station; else {"id", "borrado": true}, or, when a row
// still names it, {"id", "archivado": true, "platos_sin_estacion": n}
// after archiving it and taking its n products off it, in one transaction.
Res<std::optional<ValorRespuesta>> retirar_estacion(const std::filesystem::path& ruta, int64_t id);
// None without the station; else its whole row, active again.
Res<std::optional<ValorRespuesta>> restaurar_estacion(const std::filesystem::path& ruta, int64_t id);

// The printer body (campos_de_impresora) written to the station's columns:
// {"id", "nombre_interno", the printer view}. A changed ip forgets the mac.
Res<ValorRespuesta> configurar_impresora_estacion(const std::filesystem::path& ruta, const puro::Entero& id_estacion,
                                                  const puro::DictPy& cuerpo);
// `campos` under the column names.
Res<ValorRespuesta> guardar_impresora_estacion(const std::filesystem::path& ruta, int64_t id, CamposCuerpo campos);

// The station the staff session chose at login, by the token's SHA-256 in
// hexadecimal (what sesiones_usuario.token holds, never the token itself);
// none without the session or a chosen station.
Res<std::optional<int64_t>> leer_mi_estacion(const std::filesystem::path& ruta, const std::string& resumen_token);

}  // namespace nucleo::catalogo
