// The archived records of every kind that retires by archiving, and the
// marks that keep a record out of the clean-up suggestions.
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

// A kind of record that retires by archiving: its key, table and the
// column that names a record.
struct Archivable {
  std::string_view tipo;
  std::string_view tabla;
  std::string_view columna;
};

// The kind of that exact key (producto, estacion, etiqueta, preparado,
// proveedor, ingrediente), or none.
const Archivable* tabla_de_archivables(std::string_view tipo);

// The archived rows of the kind, {id, nombre} by the name column under its
// collation.
Res<ValorRespuesta> listar_archivados(const std::filesystem::path& ruta, const Archivable& tipo);

// Sets (mantener) or removes the keep mark of the record; "Tipo
// desconocido: {}" with str() of a tipo that is not one of the kinds' keys.
// The record itself is not looked for.
Res<puro::Nada> marcar_mantener(const std::filesystem::path& ruta, const puro::ValorPy& tipo, int64_t id_entidad,
                                bool mantener);
Res<puro::Nada> guardar_mantener(const std::filesystem::path& ruta, const Archivable& tipo, int64_t id_entidad,
                                 bool mantener);

}  // namespace nucleo::catalogo
