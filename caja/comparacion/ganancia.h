// The income statement of period A set against that of period B, line by
// line from sales down to the profit before taxes (theoretical and real),
// with the two gross margins, the coverage of the real cost, the tips and
// the note that taxes are not in the system. Every figure comes from
// caja::contabilidad::costos::estado_de_resultados; this only picks the
// lines, compares them and says why a figure is missing.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "caja/comparacion/periodos.h"
#include "caja/comparacion/variacion.h"
#include "nucleo/valor_respuesta.h"
#include "puro/tiempo.h"

namespace caja::comparacion {

struct LineaGanancia {
  std::string_view clave;     // the line's key in the answer
  std::string_view etiqueta;  // the label shown, its sign included
  std::string_view campo;     // the statement's key that holds the amount
};

inline constexpr std::array<LineaGanancia, 9> LINEAS_GANANCIA{{
    {"ventas", "Ventas (sin propina)", "ingresos_brutos"},
    {"reintegros", "− Reintegros", "reintegros"},
    {"comisiones", "− Comisiones de tarjetas", "comisiones_pasarelas"},
    {"costo_teorico", "− Costo de lo vendido (teórico, congelado al vender)", "cmv"},
    {"utilidad_bruta_teorica", "= Utilidad bruta (teórica)", "margen_bruto"},
    {"costo_real", "− Costo de lo vendido (real, entre conteos)", "cmv_real"},
    {"utilidad_bruta_real", "= Utilidad bruta (real)", "margen_bruto_real"},
    {"gastos_operativos", "− Gastos operativos (las dos puertas)", "opex_total"},
    {"utilidad_antes_de_impuestos", "= Utilidad antes de impuestos (teórica)", "utilidad_neta"},
}};

struct GananciaComparada {
  nucleo::ValorRespuesta respuesta;
  std::vector<LineaComparada> lineas;  // the ten "filas", for the export
};

// The statement of the local days desde..hasta; Interno "estado_resultados
// no es un dict" for an answer of another kind.
Res<nucleo::ValorRespuesta::Dict> estado_resultados_como_dict(const std::filesystem::path& ruta_bd, Fecha desde,
                                                              Fecha hasta);

// The comparison of two statements already read, with the cut-off date
// that labels the refunds line.
Res<GananciaComparada> comparar_estados(const nucleo::ValorRespuesta::Dict& estado_a,
                                        const nucleo::ValorRespuesta::Dict& estado_b,
                                        const std::optional<Fecha>& corte, const ParametrosComparacion& p);

// A's statement, then B's, then the cut-off date (its failure Interno).
Res<GananciaComparada> comparar_ganancia(const std::filesystem::path& ruta_bd, const ParametrosComparacion& p);

// GET /api/admin/comparacion/ganancia: the answer of comparar_ganancia.
Res<nucleo::ValorRespuesta> ganancia_comparada(const std::filesystem::path& ruta_bd, const ParametrosComparacion& p);

}  // namespace caja::comparacion
