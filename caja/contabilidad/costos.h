// The cost of goods sold and the income statement of a period of local
// days. The real cost of an ingredient is what its first and last approved
// counts of the period show was used (first count + purchases - last
// count), set beside what the sales took out of stock in the same window;
// each dish gets the theoretical cost of its recipe and a real cost scaled
// by those usage ratios; the income statement puts sales, refunds,
// commissions, the theoretical cost of the sold lines, expenses by kind and
// the margins together. Everything only reads, and values quantities at
// today's average cost of each ingredient (the answer's no_mide says so).
//
// Sales and movement totals come from the summaries of caja::precalculo
// where whole days and months are covered; their readers open the read
// transaction that the caller's session ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "caja/py.h"
#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/tiempo.h"
#include "puro/tiempo_periodos.h"

namespace caja::precalculo {
struct VentaPlato;
}

namespace caja::contabilidad::costos {

using Ruta = std::filesystem::path;
using puro::tiempo::Fecha;
template <class T>
using Res = puro::Resultado<T, nucleo::ErrorNegocio>;

// The data cut-off date kept in kelp.db, and the UTC text of its local
// midnight.
struct CorteDeDatos {
  Fecha fecha;
  std::string utc;
};

// id_ingrediente -> real use over theoretical use, for every ingredient
// with two approved counts in the period; none when nothing was sold of it.
using RazonesDeUso = std::map<int64_t, std::optional<double>>;

struct CostoRealPeriodo {
  std::optional<py::NumeroExacto> cmv_real;  // rounded to 2 decimals; none without counted ingredients
  nucleo::ValorRespuesta respuesta;          // the answer Dict
  int64_t sin_dos_conteos = 0;
  int64_t con_dos_conteos = 0;
  std::optional<CorteDeDatos> corte;  // as read for the answer's fecha_corte
};

// kelp.db belongs to the access subsystem, which sits above the cash desk:
// the program hands in its reader of the cut-off date once at start-up
// (acceso::kelpdb::fecha_de_corte), tests a stand-in. Its text failure
// becomes Interno; until a reader is handed in, corte_de_datos fails.
using LectorDeCorte =
    std::function<puro::Resultado<std::optional<Fecha>, std::string>(const std::filesystem::path& ruta_base)>;
void usar_lector_de_corte(LectorDeCorte lector);

Res<std::optional<CorteDeDatos>> corte_de_datos(const Ruta& ruta_bd);

// While one lives, on its thread, corte_de_datos reads each base's cut-off
// once and answers that reading again: a request that runs the report over
// many periods opens kelp.db once and sees one cut-off throughout. Scopes
// nest; each keeps its own readings.
class UnCortePorPedido {
 public:
  UnCortePorPedido();
  ~UnCortePorPedido();
  UnCortePorPedido(const UnCortePorPedido&) = delete;
  UnCortePorPedido& operator=(const UnCortePorPedido&) = delete;

 private:
  friend Res<std::optional<CorteDeDatos>> corte_de_datos(const Ruta& ruta_bd);
  UnCortePorPedido* anterior_;
  std::map<Ruta, Res<std::optional<CorteDeDatos>>> leidos_;
};

// DD/MM/YYYY, or Null.
nucleo::ValorRespuesta fecha_a_texto(const std::optional<Fecha>& fecha);

// The current local month, from its first day to its last.
Res<puro::tiempo::RangoUtc> periodo_mes_en_curso();

// The real-cost report of desde..hasta (both or neither: the current
// month), losses included: "la fecha 'desde' (...) es posterior a 'hasta'
// (...)", "el período no puede superar 366 días".
Res<nucleo::ValorRespuesta> costo_real_del_periodo(const Ruta& ruta_bd, std::optional<Fecha> desde,
                                                   std::optional<Fecha> hasta);

// On the caller's session, over the UTC bounds of a period. The answer's
// ingredient rows carry merma_declarada and diferencia_de_conteo only with
// `incluir_mermas`.
// `ventas`: the period's per-dish sales (precalculo::ventas_por_plato)
// when the caller already read them on this session; else read here.
// Without `con_platos` the answer's "platos" is the empty list, for callers
// that read only the ingredients and the totals: the per-dish part is the
// report's dearest.
Res<CostoRealPeriodo> calcular_costo_real(nucleo::ConexionBd& conexion, std::string_view desde, std::string_view hasta,
                                          bool incluir_mermas,
                                          const std::vector<precalculo::VentaPlato>* ventas = nullptr,
                                          bool con_platos = true);

// One Dict per dish sold in the period, in byte order of its name.
// `con_merma_de_receta` counts each recipe line's waste; `ventas` as above.
Res<nucleo::ValorRespuesta::Lista> costo_real_por_plato(nucleo::ConexionBd& conexion, std::string_view desde,
                                                        std::string_view hasta, const RazonesDeUso& razones,
                                                        bool con_merma_de_receta,
                                                        const std::vector<precalculo::VentaPlato>* ventas = nullptr);

// The income statement of desde..hasta when both are given, else of the
// last `dias` days ending today; periodo_dias answers `dias` as given.
Res<nucleo::ValorRespuesta> estado_de_resultados(const Ruta& ruta_bd, int64_t dias, std::optional<Fecha> desde,
                                                 std::optional<Fecha> hasta);

Res<nucleo::ValorRespuesta> calcular_estado_de_resultados(const puro::tiempo::RangoUtc& periodo, int64_t dias,
                                                          nucleo::ConexionBd& conexion);

// a over b in percent, round(a / b * 100.0, 2) as Calculado; Int 0 when b is
// zero.
Res<nucleo::ValorRespuesta> porcentaje_de(const py::NumeroExacto& a, const py::NumeroExacto& b);

}  // namespace caja::contabilidad::costos
