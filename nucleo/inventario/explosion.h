// A product or a prepared item taken down through its recipe, and through
// the recipes of the prepared items it uses, to the raw ingredients a
// quantity of it consumes. Quantities stay exact fractions of each
// ingredient's base unit; whoever turns them into stock rounds them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/inventario/costeo.h"
#include "puro/fraccion.h"
#include "puro/resultado.h"

namespace nucleo::inventario {

// One ingredient and how much of it is needed, in its base units.
struct NecesidadIngrediente {
  int64_t id_ingrediente;
  puro::fraccion::FraccionPy cantidad;
  friend bool operator==(const NecesidadIngrediente&, const NecesidadIngrediente&) = default;
};

// Adds to `acumulador` what `multiplicador` (in the owner's base units) of
// the owner needs: one entry per ingredient, in the order each was first
// met (depth first, lines in id order), later lines adding to it exactly.
// The owner is the prepared item when one is given, else the product.
// `camino` holds the prepared items being exploded above this one; waste
// counts only `con_merma`. A product without lines adds nothing. Each
// prepared item is exploded once per call, however many lines and branches
// use it.
// Refusals: Valor "Ciclo de preparados detectado (id={id}): un preparado no
// puede contenerse a sí mismo, ni directa ni indirectamente"; Valor "El
// preparado '{nombre}' no tiene receta cargada: no se puede vender un plato
// que lo usa" (its id when it has no name); Interno "sin dueño de receta".
// On failure `acumulador` holds part of the result: drop it.
puro::Resultado<puro::Nada, ErrorNegocio> explotar_receta(Conexion& conexion, std::optional<int64_t> id_producto,
                                                         std::optional<int64_t> id_preparado,
                                                         const puro::fraccion::FraccionPy& multiplicador,
                                                         std::vector<NecesidadIngrediente>& acumulador,
                                                         const std::vector<int64_t>& camino, bool con_merma);

// explotar_receta's work on lines already read, of an owner whose prepared
// item (if any) is already on `camino`.
puro::Resultado<puro::Nada, ErrorNegocio> explotar_lineas(Conexion& conexion,
                                                         const std::vector<LineaRecetaLeidaBd>& lineas,
                                                         const puro::fraccion::FraccionPy& multiplicador,
                                                         std::vector<NecesidadIngrediente>& acumulador,
                                                         const std::vector<int64_t>& camino, bool con_merma);

}  // namespace nucleo::inventario
