// How much of the change in cost may come from what the restaurant paid for
// its ingredients: each ingredient that today's recipes use for the dishes
// sold in period A, its average purchase price in A against B, and that
// difference valued at its theoretical use in A. An estimate on two stated
// assumptions (today's recipe, each period's average price), answered apart
// from the observed split of the gross-profit change and never added to it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "caja/comparacion/fraccion.h"
#include "caja/comparacion/periodos.h"
#include "caja/comparacion/platos.h"
#include "caja/comparacion/variacion.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/entero.h"
#include "puro/tiempo_periodos.h"

namespace caja::comparacion {

struct DatosDeImpacto {
  std::map<int64_t, Fraccion> precios_a, precios_b;  // per unit of measure
  // Per ingredient, in the order first met: its use in A in base units.
  std::vector<std::pair<int64_t, Fraccion>> usos;
  // {"id_producto", "plato", "motivo"} per dish whose recipe was refused.
  nucleo::ValorRespuesta::Lista platos_sin_receta;
  std::map<int64_t, nucleo::ValorSql> nombres;  // the ingredients' nombre cells
  std::map<int64_t, std::string> unidades;      // their unidad_medida
};

struct EstimacionIngrediente {
  Variacion precio_compra;
  std::string nombre;
  int64_t id_ingrediente = 0;
  std::optional<puro::Entero> impacto;  // rounded; none without both prices
};

struct ImpactoEstimado {
  std::vector<EstimacionIngrediente> ingredientes;  // in row order
  nucleo::ValorRespuesta respuesta;
};

// On one session: both periods' average purchase prices, then every dish
// sold in A taken down through today's recipes for what it sold (with each
// line's waste when A ends at or before the cut-off's UTC text), then the
// ingredients' names and units. A recipe the explosion refuses (a cycle, a
// prepared item without recipe) lists its dish and adds nothing; any other
// failure ends the read.
Res<DatosDeImpacto> datos_para_impacto(const std::filesystem::path& ruta_bd, const puro::tiempo::RangoUtc& a,
                                       const puro::tiempo::RangoUtc& b, const std::optional<std::string>& corte_utc,
                                       const PlatosDelPeriodo& ventas_a);

// The per-ingredient estimate beside the split's exact cost effect,
// `efecto_costo` (descomponer_cambio_utilidad of the same data). Rows by
// the ingredients' names, byte by byte. An ingredient unit outside the
// unit table is Valor "Unidad desconocida: ...".
Res<ImpactoEstimado> estimar_impacto_de_precios(const std::filesystem::path& ruta_bd, const ParametrosComparacion& p,
                                                const DatosPorPlato& datos, const Fraccion& efecto_costo);

// The estimate of data already read, with the cut-off date its answer
// shows.
Res<ImpactoEstimado> estimar_con_datos(DatosDeImpacto d, const Fraccion& efecto_costo,
                                       const std::optional<puro::tiempo::Fecha>& corte);

// GET /api/admin/comparacion/impacto: {"periodos", "observado":
// {"total_local", "por_plato"}, "estimaciones": {"por_ingrediente"}}.
Res<nucleo::ValorRespuesta> impacto_de_precios(const std::filesystem::path& ruta_bd, const ParametrosComparacion& p);

}  // namespace caja::comparacion
