// Every dish sold in period A or in period B compared between the two:
// what it sold, its units, its average price and theoretical cost, its
// gross profit and margin, its real profit, and its change of gross profit
// split into volume, price and cost. The margin effect (price plus cost,
// leaving out selling more or fewer units) picks the dishes whose margin
// fell. Each answer reads the per-dish data once and only computes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "caja/comparacion/fraccion.h"
#include "caja/comparacion/periodos.h"
#include "caja/comparacion/platos.h"
#include "caja/comparacion/variacion.h"
#include "nucleo/valor_respuesta.h"
#include "puro/entero.h"

namespace caja::comparacion {

struct FilaMargenPlato {
  int64_t id_producto = 0;
  nucleo::ValorRespuesta plato;  // A's name when the dish sold in A, else B's
  Variacion vendido, margen_pct, costo_teorico_medio, utilidad_bruta;
  Variacion utilidad_bruta_real;     // its reason also explains a missing real cost
  puro::Entero efecto_margen;        // rounded price effect + rounded cost effect
  Fraccion efecto_margen_exacto;     // exact price effect + exact cost effect
  nucleo::ValorRespuesta respuesta;  // the row's dict
};

// One row per dish of either period, ascending by id. A dish with 0 units
// in a period it sold in is Interno "ZeroDivisionError: Fraction(n, 0)"; a
// sale unit other than "kg" and "unidad" Interno "KeyError: '<unit>'".
Res<std::vector<FilaMargenPlato>> comparar_platos_por_margen(const DatosPorPlato& datos);

// One export row per dish, in order: its name as str() with its gross
// profit ("ganancia"), its average theoretical cost ("costo") or what it
// sold (any other tab).
std::vector<nucleo::ValorRespuesta> filas_de_exportacion_por_plato(const std::vector<FilaMargenPlato>& filas,
                                                                   std::string_view pestana);

// GET /api/admin/comparacion/plato: {"periodos", "filas" (each row with
// its average real cost, "costo_real_medio"), "sin_gastos_operativos"}.
Res<nucleo::ValorRespuesta> comparar_platos(const std::filesystem::path& ruta_bd, const ParametrosComparacion& p);
// The same answer of data already loaded.
Res<nucleo::ValorRespuesta> comparar_platos_cargados(const DatosPorPlato& datos, const ParametrosComparacion& p);

// GET /api/admin/menu/margen-en-baja: {"periodos", "cantidad", "filas"}, the
// dishes whose exact margin effect is below 0, the largest fall first
// (equal effects by ascending id).
Res<nucleo::ValorRespuesta> platos_con_margen_en_baja(const std::filesystem::path& ruta_bd,
                                                      const ParametrosComparacion& p);
Res<nucleo::ValorRespuesta> margen_en_baja_cargado(const DatosPorPlato& datos, const ParametrosComparacion& p);

}  // namespace caja::comparacion
