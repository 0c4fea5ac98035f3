// The summary comparison: which figures of the business changed from B to A
// by more than they usually move. One candidate row per figure (the sales,
// the average ticket, the charges, each dish's sales and margin, each
// ingredient's purchase price and count deviation), each measured against
// the noise of the earlier windows (ruido.h); the rows within the noise are
// only counted, the others come back in three groups, the largest first.
// Estimates stand in a group of their own and are never added to what was
// observed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "caja/comparacion/medicion.h"
#include "caja/comparacion/periodos.h"
#include "caja/comparacion/variacion.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"

namespace caja::comparacion {

// The groups, in the order the answer gives them.
inline constexpr std::string_view kGruposDelResumen[] = {"observados", "estimaciones", "otras"};

struct FilaDelResumen {
  Variacion variacion;
  std::optional<NumeroExacto> impacto_gs;  // its effect in guaraníes
  std::string_view grupo;
  std::string_view pestana, corte;  // where the administration page details it
  std::string clave;                // also its key in every window
  std::string etiqueta;
};

struct ResultadoResumen {
  // Each group's name and its row dicts, in kGruposDelResumen's order.
  std::vector<std::pair<std::string_view, nucleo::ValorRespuesta::Lista>> grupos;
  nucleo::ValorRespuesta regla;
  int64_t dentro_del_ruido = 0;  // rows left out as ordinary movement
};

using MedirPeriodo = std::function<Res<MedicionPeriodo>(const std::filesystem::path&, const PeriodoComparado&)>;
// All the periods asked, their maps in the same order.
using MedirPeriodos = std::function<Res<std::vector<MedicionPeriodo>>(const std::filesystem::path&,
                                                                      const std::vector<PeriodoComparado>&)>;

// Measures A, B and the ruido_ventanas earlier windows (oldest window
// first), all with one call of `medir`, and shares the windows among all
// rows. "otras" by |dif| / ruido, a row without history first;
// "observados" and "estimaciones" by |impacto_gs|; equal keys keep the
// order the rows were built in.
Res<ResultadoResumen> armar_resumen(const std::filesystem::path& ruta_bd, const ParametrosComparacion& p,
                                    const MedirPeriodos& medir = medir_periodos);
// The same, each period measured once with `medir`, in that order.
Res<ResultadoResumen> armar_resumen(const std::filesystem::path& ruta_bd, const ParametrosComparacion& p,
                                    const MedirPeriodo& medir);

// GET /api/admin/comparacion/resumen: {"periodos", "regla", "observados",
// "estimaciones", "otras", "dentro_del_ruido", "aviso_estimaciones"}.
Res<nucleo::ValorRespuesta> resumen_comparado(const std::filesystem::path& ruta_bd, const ParametrosComparacion& p);

// Every ingredient's nombre cell by id (an id that is not an integer reads
// 0), active or not.
Res<std::map<int64_t, nucleo::ValorSql>> nombres_de_ingredientes(const std::filesystem::path& ruta_bd);

}  // namespace caja::comparacion
