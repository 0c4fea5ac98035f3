// Prepared items: sauces, doughs, stocks that the kitchen makes and uses in
// other recipes. Each has a name (unique in its normalised form), the unit
// its recipe is written per, and an active mark. The unit cannot change
// once a recipe is written per it or uses it: that would silently rescale
// every quantity.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/inventario/costeo.h"
#include "nucleo/registros.h"
#include "nucleo/valor_respuesta.h"
#include "puro/entero.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo::preparados {

template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

// {id, nombre, unidad_medida, activo} rows by name, only active ones when
// `solo_activos`.
Res<ValorRespuesta> listar_preparados(const std::filesystem::path& ruta, bool solo_activos);

// "unidad_medida inválida: {}" (str() of the value); else the new id. A
// name taken in its normalised form breaks the table's UNIQUE (Interno).
Res<int64_t> crear_preparado(const std::filesystem::path& ruta, const puro::ValorPy& nombre,
                             const puro::ValorPy& unidad);
// The name stripped (a value that is not text: AttributeError), stored
// with its normalised form.
Res<int64_t> insertar_preparado(const std::filesystem::path& ruta, const puro::ValorPy& nombre,
                                const puro::ValorPy& unidad);

// Checks `datos` (keys nombre, unidad_medida, activo) and answers the
// updated row: "Nada para actualizar", "Campos no permitidos: [...]",
// "unidad_medida inválida: {}", "activo debe ser 0 o 1", "El nombre no
// puede quedar vacío", then guardar_preparado's refusals.
Res<ValorRespuesta> actualizar_preparado(const std::filesystem::path& ruta, const puro::Entero& id, CamposCuerpo datos);
// Writes checked changes (nombre_normalizado among them when the name
// changes) and reads the row back: "Preparado {} no existe", the unit that
// cannot change while lines use it, "Ya existe un preparado llamado '{}'".
Res<FilaPy> guardar_preparado(const std::filesystem::path& ruta, int64_t id, const CamposCuerpo& cambios);

// activo = 0; "Preparado {} no existe".
Res<puro::Nada> dar_de_baja_preparado(const std::filesystem::path& ruta, int64_t id);
// None without the item; else {"id", "borrado": true} (its own lines go
// with it), or {"id", "archivado": true} while a recipe uses it.
Res<std::optional<ValorRespuesta>> archivar_o_borrar_preparado(const std::filesystem::path& ruta, int64_t id);

Res<int64_t> fila_cuenta_lineas_propias(const Conexion& conexion, int64_t id_preparado);
Res<int64_t> fila_cuenta_usos_como_subreceta(const Conexion& conexion, int64_t id_preparado);

struct CostoPreparado {
  std::string nombre;
  std::string unidad;
  inventario::CostoReceta costo;
};
// The cost of one unit of the prepared item; `camino` holds the prepared
// items being costed above it: "Ciclo detectado en preparado {}" when the
// id is among them, "Preparado {} no existe". `costeados` is what the walk
// it belongs to has costed already.
Res<CostoPreparado> costear_preparado(Conexion& conexion, int64_t id, std::vector<int64_t> camino,
                                      inventario::CostosDelRecorrido& costeados);
// {"nombre", "unidad", "costo_tanda" (2 decimals), "costo_unitario" (4),
// "detalle": [{"tipo", "nombre", "cantidad_efectiva", "costo" (2)}]}.
Res<ValorRespuesta> costo_preparado(const std::filesystem::path& ruta, int64_t id);

}  // namespace nucleo::preparados
