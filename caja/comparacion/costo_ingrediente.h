// Ingredient by ingredient, how much was used and what it cost in period A
// and in period B: theoretical (from the recipes of what sold), real (from
// two approved counts inside the period), the declared waste and the count
// difference, all from the real-cost report run once per period.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "caja/comparacion/periodos.h"
#include "caja/comparacion/platos.h"
#include "caja/comparacion/variacion.h"
#include "nucleo/valor_respuesta.h"
#include "puro/tiempo.h"

namespace caja::comparacion {

inline constexpr std::string_view kNoMideCostoIngrediente =
    "el uso/costo real vale sólo para ingredientes con dos conteos aprobados en el período elegido"
    "; el teórico siempre se sabe";

// One ingredient of the export: its name ("" when it is not a text) and
// its six compared values in answer order.
struct FilaCostoIngrediente {
  std::string ingrediente;
  std::vector<std::pair<std::string, Variacion>> valores;
};

struct CostoIngredienteComparado {
  nucleo::ValorRespuesta respuesta;  // {"periodos", "filas", "no_mide"}
  std::vector<FilaCostoIngrediente> filas;
};

// The report's "ingredientes" of A and then of B by id_ingrediente, on one
// session.
Res<std::pair<IndiceDeCosto, IndiceDeCosto>> costos_de_ingredientes(const std::filesystem::path& ruta_bd,
                                                                    const puro::tiempo::RangoUtc& a,
                                                                    const puro::tiempo::RangoUtc& b);

// The comparison of two indexes already read.
Res<CostoIngredienteComparado> comparar_indices_de_ingredientes(const IndiceDeCosto& a, const IndiceDeCosto& b,
                                                                const ParametrosComparacion& p);

// The answer and the export rows, by ingredient name (equal names by id).
Res<CostoIngredienteComparado> calcular_costo_ingrediente(const std::filesystem::path& ruta_bd,
                                                          const ParametrosComparacion& p);

// GET /api/admin/comparacion/costo-ingrediente.
Res<nucleo::ValorRespuesta> comparar_costo_ingrediente(const std::filesystem::path& ruta_bd,
                                                       const ParametrosComparacion& p);

}  // namespace caja::comparacion
