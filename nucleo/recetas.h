// Recipe lines: what goes into one unit of a product or of a prepared item.
// A line has one owner (a product or a prepared item) and one component
// (an ingredient or a prepared item used as a sub-preparation); its
// quantity is the exact ratio cantidad_base / por_base of base units, and
// its waste is kept in basis points. One line per owner and component: a
// second one replaces the first in place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo {

// The owner of a recipe: exactly one of the two is set for a valid line.
struct DuenoReceta {
  std::optional<int64_t> id_producto;
  std::optional<int64_t> id_preparado;
};

// A line as the request body gave it; a null cantidad_necesaria,
// merma_porcentaje, merma_bruto or merma_neto is absent.
struct LineaRecetaLeida {
  std::optional<int64_t> id_ingrediente;
  std::optional<int64_t> id_subreceta;
  std::optional<puro::ValorPy> cantidad_necesaria;
  std::optional<puro::ValorPy> merma_porcentaje;
  std::optional<puro::ValorPy> notas;  // the empty text when the key is absent
  std::optional<puro::ValorPy> unidad;
  std::optional<puro::ValorPy> merma_bruto;
  std::optional<puro::ValorPy> merma_neto;
  std::optional<puro::ValorPy> merma_unidad;
};

// Reads the body without the database: "cantidad_necesaria es
// obligatorio", the integer messages of a_entero under "El ingrediente" /
// "La subreceta" (the ingredient wins when truthy), "Falta id_ingrediente o
// id_subreceta".
puro::Resultado<LineaRecetaLeida, ErrorNegocio> leer_linea_receta(const puro::ValorPy& cuerpo);

// The owner's name and unit: a product's nombre_plato and vendido_por, a
// prepared item's nombre and unidad_medida (a cell that is not text reads
// as ""). "El producto {} no existe" / "El preparado {} no existe".
puro::Resultado<std::pair<std::string, std::string>, ErrorNegocio> leer_componente_receta(Conexion& conexion,
                                                                                         const DuenoReceta& dueno);

// Every prepared item that `id_preparado` uses, directly or below, each
// once; ends on a cycle already stored.
puro::Resultado<std::vector<int64_t>, ErrorNegocio> dependencias_de_preparado(const Conexion& conexion,
                                                                             int64_t id_preparado);

// Checks the line against its owner, component and units and stores it on
// the caller's session (which it leaves writing; the caller commits or
// rolls back). The write lock is taken before the nesting check, so two
// additions can never store a cycle between them.
puro::Resultado<puro::Nada, ErrorNegocio> guardar_linea_receta(ConexionBd& sesion, const DuenoReceta& dueno,
                                                              const LineaRecetaLeida& linea);

// guardar_linea_receta on a session of its own, committed on success.
puro::Resultado<puro::Nada, ErrorNegocio> agregar_linea_receta(const std::filesystem::path& ruta,
                                                              const DuenoReceta& dueno, const LineaRecetaLeida& linea);

// The owner's lines in id order: {id_linea, tipo, nombre, unidad,
// cantidad_necesaria (per display unit of the owner, in the component's
// display unit), merma_porcentaje (basis points / 100, exact), notas}.
puro::Resultado<ValorRespuesta, ErrorNegocio> listar_receta(const std::filesystem::path& ruta,
                                                           const DuenoReceta& dueno);

// "Línea de receta {} no existe" when nothing was deleted.
puro::Resultado<puro::Nada, ErrorNegocio> quitar_linea_receta(const std::filesystem::path& ruta, int64_t id_linea);

}  // namespace nucleo
