/*
 * Reads two income statements and turns them into one comparison, kept both as an answer and as a
 * list of lines. comparar_ganancia does the reading and comparar_estados the comparing, which
 * touches no database, so it also works on statements already at hand. The lines are built first
 * and the answer's "filas" are made from them, so both hold the same figures in the same order. A
 * missing amount stays missing all the way, with a reason beside it, and is not turned into 0
 * except for the operating expenses of the real profit.
 */
#include "caja/comparacion/ganancia.h"

#include <string>
#include <utility>

#include "caja/comparacion/textos.h"
#include "caja/contabilidad/costos.h"
#include "caja/informes/valores.h"

namespace caja::comparacion {
namespace {

using nucleo::ValorRespuesta;
using Dict = ValorRespuesta::Dict;

constexpr std::string_view kFuente = "contabilidad.estado_resultados";

// An empty result means the statement has no figure under that key, and the callers tell that
// apart from an amount of 0.
std::optional<NumeroExacto> numero(const Dict& estado, std::string_view clave) {
  return informes::monto_a_numero(informes::valor_de_clave(estado, clave));
}

// The real gross profit less the operating expenses (none counted as 0).
Res<std::optional<NumeroExacto>> antes_de_impuestos_real(const Dict& estado) {
  const auto margen = numero(estado, "margen_bruto_real");
  // Without a real margin there is no result: counting it as 0 would show expenses of 200 as a
  // loss of 200.
  if (!margen) return std::optional<NumeroExacto>();
  const NumeroExacto gastos = numero(estado, "opex_total").value_or(NumeroExacto::Int(0));
  return std::optional(PROBAR(py::restar_numeros(*margen, gastos)));
}

}  // namespace

Res<Dict> estado_resultados_como_dict(const std::filesystem::path& ruta_bd, Fecha desde, Fecha hasta) {
  ValorRespuesta estado = PROBAR(contabilidad::costos::estado_de_resultados(ruta_bd, 30, desde, hasta));
  Dict* d = estado.si_dict();
  if (!d) return puro::falla(nucleo::ErrorNegocio::Interno("estado_resultados no es un dict"));
  // The dict is moved out of the local answer, which is not used again.
  return std::move(*d);
}

Res<GananciaComparada> comparar_estados(const Dict& estado_a, const Dict& estado_b, const std::optional<Fecha>& corte,
                                        const ParametrosComparacion& p) {
  GananciaComparada r;
  // One more than the table, for the real profit before taxes appended after the loop.
  r.lineas.reserve(LINEAS_GANANCIA.size() + 1);
  for (const LineaGanancia& l : LINEAS_GANANCIA) {
    std::string etiqueta(l.etiqueta);
    // Only the refunds label depends on the cut-off date; the other labels are used as they stand
    // in the table.
    if (l.clave == "reintegros") etiqueta += sufijo_desde_corte(corte);
    const auto a = numero(estado_a, l.campo), b = numero(estado_b, l.campo);
    Variacion v = PROBAR(variacion(a, b, "Gs.", "observado", std::string(kFuente)));
    v = PROBAR(agregar_por_dia(std::move(v), p));
    // One missing side is enough to replace the reason. This comes after agregar_por_dia, so the
    // coverage text is the one the line keeps.
    if (!a || !b) {
      std::string motivo;
      if (!a) motivo = texto_de_cobertura_real("A", estado_a);
      // With only B missing the text is B's alone; with both missing it is A's, "; " and B's.
      if (!b) motivo += (motivo.empty() ? "" : "; ") + texto_de_cobertura_real("B", estado_b);
      v.motivo_sin_pct = std::move(motivo);
    }
    r.lineas.push_back({std::string(l.clave), std::move(etiqueta), std::move(v)});
  }
  // Neither the per-day figure nor the coverage text: its reason stays kSinDatos.
  const auto real_a = PROBAR(antes_de_impuestos_real(estado_a));
  const auto real_b = PROBAR(antes_de_impuestos_real(estado_b));
  r.lineas.push_back({"utilidad_antes_de_impuestos_real", "= Utilidad antes de impuestos (real)",
                      PROBAR(linea_con_base_cero(real_a, real_b, "Gs.", std::string(kFuente), std::nullopt))});

  // Shared by the theoretical and the real margin. It returns a Res, so each use in the answer
  // below has to unwrap it.
  const auto margen = [&](std::string_view clave) -> Res<ValorRespuesta> {
    return variacion_a_dict(PROBAR(linea_de_margen(numero(estado_a, clave), numero(estado_b, clave),
                                                   std::string(kFuente))));
  };
  // Built only once the last line has been appended, so the real profit is in the answer too.
  ValorRespuesta::Lista filas;
  filas.reserve(r.lineas.size());
  for (const LineaComparada& l : r.lineas) filas.push_back(linea_de_ganancia_a_valor(l));
  // The tips go under their own key and not into r.lineas, so they are not among the "filas" nor
  // in the lines kept for the export.
  const Variacion propinas =
      PROBAR(linea_con_base_cero(numero(estado_a, "propinas_no_son_ingreso"), numero(estado_b, "propinas_no_son_ingreso"),
                                 "Gs.", std::string(kFuente), std::nullopt));
  r.respuesta = ValorRespuesta::dict({
      {"periodos", describir_periodos(p)},
      {"filas", ValorRespuesta::lista(std::move(filas))},
      {"margen_bruto_pct", PROBAR(margen("margen_bruto_pct"))},
      {"margen_bruto_real_pct", PROBAR(margen("margen_bruto_real_pct"))},
      {"cobertura_real", ValorRespuesta::dict({{"a", informes::valor_de_clave(estado_a, "cmv_real_cobertura")},
                                               {"b", informes::valor_de_clave(estado_b, "cmv_real_cobertura")}})},
      {"costo_real_no_mide", informes::valor_de_clave(estado_a, "cmv_real_no_mide")},
      {"propinas_no_son_ingreso", variacion_a_dict(propinas)},
      {"impuestos", ValorRespuesta::texto("los impuestos no están en el sistema")},
  });
  return r;
}

Res<GananciaComparada> comparar_ganancia(const std::filesystem::path& ruta_bd, const ParametrosComparacion& p) {
  const Dict a = PROBAR(estado_resultados_como_dict(ruta_bd, p.a.desde, p.a.hasta));
  const Dict b = PROBAR(estado_resultados_como_dict(ruta_bd, p.b.desde, p.b.hasta));
  const auto corte = PROBAR(contabilidad::costos::corte_de_datos(ruta_bd));
  // With no cut-off the date stays empty and is passed on like that; the comparison goes ahead all
  // the same.
  std::optional<Fecha> fecha;
  if (corte) fecha = corte->fecha;
  return comparar_estados(a, b, fecha, p);
}

Res<ValorRespuesta> ganancia_comparada(const std::filesystem::path& ruta_bd, const ParametrosComparacion& p) {
  GananciaComparada g = PROBAR(comparar_ganancia(ruta_bd, p));
  // Only the answer is wanted here; the list of lines is dropped with g.
  return std::move(g.respuesta);
}

}  // namespace caja::comparacion
