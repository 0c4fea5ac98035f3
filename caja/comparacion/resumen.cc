/*
 * Builds the summary of a comparison: which changes between periods A and B stand out from the
 * usual variation, and how many do not. armar_resumen measures A, B and a run of earlier windows
 * in one call, and filas_candidatas turns the measurements, dish margins and price estimates into
 * candidate rows. A row's change is then held against the band that its own key shows across the
 * earlier windows; those that exceed it are grouped and sorted, the others only counted.
 * resumen_comparado wraps the result as the answer's dictionary. A failure in any step ends the
 * whole summary.
 */
#include "caja/comparacion/resumen.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "caja/comparacion/descomposicion.h"
#include "caja/comparacion/impacto.h"
#include "caja/comparacion/margen.h"
#include "caja/comparacion/ruido.h"
#include "caja/comparacion/textos.h"
#include "caja/configuracion/ajustes.h"
#include "caja/contabilidad/costos.h"
#include "caja/errores.h"
#include "caja/ordenes.h"
#include "caja/precalculo/cobertura.h"
#include "caja/py/filas.h"
#include "caja/py/sentencias.h"
#include "nucleo/registros.h"

namespace caja::comparacion {
namespace {

using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

// Goes in a row's "marca" when the earlier windows give no deviation, so the reader knows the
// change was listed without a measured band.
constexpr std::string_view kSinHistoria = "sin historia para medir el ruido";
constexpr std::string_view kFuenteDeVentas = "ventas.total (sin propina, D109)";

// A listed row with what its group is sorted by.
struct Entrada {
  // Kept beside the finished row so that sorting works on exact numbers: `impacto` orders the
  // first two groups, `dif` and `ruido` the third.
  std::optional<NumeroExacto> dif, impacto, ruido;
  ValorRespuesta fila;
};

// The ingredient of a "desvio:" key: the digits after the prefix as a
// 64-bit integer, 0 when they are not one.
int64_t id_de_desvio(std::string_view clave) {
  // The prefix is cut off by length, without checking it, so the key must really start with it:
  // "desvio:12" gives 12. A key shorter than the prefix would make substr throw.
  return puro::a_i64(entero_de_texto(clave.substr(std::string_view("desvio:").size()))).value_or(0);
}

// Changes the sign and leaves a missing number missing. A float is negated directly; other numbers
// are subtracted from 0 to stay exact, a step that can fail.
Res<std::optional<NumeroExacto>> opuesto(const std::optional<NumeroExacto>& x) {
  if (!x) return std::optional<NumeroExacto>();
  if (const double* f = x->como_float()) return std::optional(NumeroExacto::Float(-*f));
  return std::optional(PROBAR(py::restar_numeros(NumeroExacto::Int(0), *x)));
}

// Lists every row that could appear, before any noise test. Each `clave` has a second use:
// armar_resumen looks the same key up in the earlier windows, so it must match the one the
// measurements use, or the row finds no history.
Res<std::vector<FilaDelResumen>> filas_candidatas(const MedicionPeriodo& a, const MedicionPeriodo& b,
                                                  const std::vector<FilaMargenPlato>& platos,
                                                  const std::vector<EstimacionIngrediente>& precios,
                                                  const std::map<int64_t, ValorSql>& nombres) {
  std::vector<FilaDelResumen> filas;
  const auto observada = [&](std::string_view clave, bool faltante_es_cero, std::string unidad,
                             std::string fuente) -> Res<Variacion> {
    const auto [va, vb] = valores_de_ambos_periodos(&a.mapa, &b.mapa, clave, faltante_es_cero);
    return variacion(va, vb, std::move(unidad), "observado", std::move(fuente));
  };

  // A period without a charge reads its sales and charges as 0, unless it
  // is B: then there is nothing to compare them with, and the rows carry no
  // difference (neither listed nor counted as within the noise).
  const bool faltante_es_cero = b.hay_cobros;
  Variacion ventas = PROBAR(observada("ventas", faltante_es_cero, "Gs.", std::string(kFuenteDeVentas)));
  // Copied before the push_back because a braced list is evaluated left to right: by the time the
  // second element is read, `ventas` has already been moved from.
  std::optional<NumeroExacto> impacto_ventas = ventas.dif;
  filas.push_back({std::move(ventas), impacto_ventas, "observados", "ventas", "tiempo", "ventas", "Ventas del período"});
  // The average charge of a period without charges is unknown rather than 0, so it is never filled
  // in. Rows of "otras" carry no impact; their group is sorted by relative change instead.
  filas.push_back({PROBAR(observada("ticket", false, "Gs.", "reportes.ticket_promedio_por_cobro")), std::nullopt,
                   "otras", "ventas", "tiempo", "ticket", "Ticket promedio"});
  filas.push_back({PROBAR(observada("cobros", faltante_es_cero, "u", "ventas (cantidad de cobros)")), std::nullopt, "otras",
                   "ventas", "tiempo", "cobros", "Cobros"});

  for (const FilaMargenPlato& p : platos) {
    const std::string nombre = texto_de_valor(&p.plato);
    // What a dish sold is already money, so its change is also its impact.
    filas.push_back({p.vendido, p.vendido.dif, "observados", "ventas", "plato",
                     clave_con_id("vendido:", p.id_producto), nombre + " · vendido"});
    // The change here is in percentage points, which cannot be ranked against guaraníes; the
    // margin effect supplies the amount. One too large for 128 bits fails the summary instead of
    // being cut.
    filas.push_back({p.margen_pct, PROBAR(entero_grande_a_i128(p.efecto_margen)), "observados", "ganancia", "plato",
                     clave_con_id("margen:", p.id_producto), nombre + " · margen"});
  }

  for (const EstimacionIngrediente& e : precios) {
    // An ingredient without an estimated impact keeps its row; the impact stays empty and sorts as
    // 0.
    std::optional<NumeroExacto> impacto;
    if (e.impacto) impacto = PROBAR(entero_grande_a_i128(*e.impacto));
    filas.push_back({e.precio_compra, impacto, "estimaciones", "costo", "ingrediente",
                     clave_con_id("precio_compra:", e.id_ingrediente), e.nombre + " · precio de compra"});
  }

  // std::unique only drops neighbours, so the sort must come first; otherwise a deviation present
  // in both periods could give two rows. The order is that of text: "desvio:10" comes before
  // "desvio:9".
  std::vector<std::string_view> desvios = claves_de_desvio(a.mapa, b.mapa);
  std::sort(desvios.begin(), desvios.end());
  desvios.erase(std::unique(desvios.begin(), desvios.end()), desvios.end());
  for (std::string_view clave : desvios) {
    // A deviation missing from one period is not taken as 0, which would pass for an exact count.
    Variacion v = PROBAR(observada(clave, false, "Gs.", std::string(kFuenteCostoReal)));
    // A deviation that grew more negative is a loss: its effect has the
    // opposite sign of its change.
    std::optional<NumeroExacto> impacto = PROBAR(opuesto(v.dif));
    const int64_t id = id_de_desvio(clave);
    const auto nombre = nombres.find(id);
    // An ingredient with no name in the table is labelled by its number.
    const std::string texto = nombre != nombres.end() ? py::celda_a_str(nombre->second) : i64_a_texto_decimal(id);
    filas.push_back({std::move(v), std::move(impacto), "observados", "costo", "ingrediente", std::string(clave),
                     texto + " · desvío de conteo"});
  }
  return filas;
}

// `ruido` arrives already rounded for display, while `banda` tells whether there was a deviation
// at all. The variation's own fields are spliced in between the group and the impact, so the row
// stays one flat dictionary.
ValorRespuesta fila_a_dict(const FilaDelResumen& f, const std::optional<NumeroExacto>& ruido,
                           const BandaDeRuido& banda) {
  ValorRespuesta::Dict d{{"clave", ValorRespuesta::texto(f.clave)},
                         {"etiqueta", ValorRespuesta::texto(f.etiqueta)},
                         {"grupo", ValorRespuesta::texto(std::string(f.grupo))}};
  ValorRespuesta v = variacion_a_dict(f.variacion);
  for (auto& e : *v.si_dict()) d.push_back(std::move(e));
  d.push_back({"impacto_gs", numero_opcional_a_valor(f.impacto_gs)});
  d.push_back({"ruido", numero_opcional_a_valor(ruido)});
  d.push_back({"ventanas_con_datos", ValorRespuesta::entero(banda.ventanas_con_datos)});
  d.push_back({"marca", banda.desvio ? ValorRespuesta::nulo() : ValorRespuesta::texto(std::string(kSinHistoria))});
  d.push_back({"ver_en_detalle", ValorRespuesta::dict({{"pestana", ValorRespuesta::texto(std::string(f.pestana))},
                                                       {"corte", ValorRespuesta::texto(std::string(f.corte))}})});
  return ValorRespuesta::dict(std::move(d));
}

// By |impacto_gs|, the largest first, a missing impact as 0.
void ordenar_por_impacto(std::vector<Entrada>& entradas) {
  // The absolute values are worked out once, because the comparison receives positions in
  // `entradas`, not rows. A loss of 30,000 thus goes ahead of a gain of 20,000.
  std::vector<NumeroExacto> claves;
  claves.reserve(entradas.size());
  for (const Entrada& e : entradas) claves.push_back(e.impacto ? valor_absoluto(*e.impacto) : NumeroExacto::Int(0));
  entradas = ordenes::sacar_en_orden(entradas, [&](size_t x, size_t y) {
    // Strictly greater: two equal impacts must both compare false, as an ordering requires.
    return py::comparar_numeros(claves[x], claves[y]) == py::Orden::Mayor;
  });
}

}  // namespace

// The names stay as raw cells and become text only when a row is labelled.
Res<std::map<int64_t, ValorSql>> nombres_de_ingredientes(const std::filesystem::path& ruta_bd) {
  return nucleo::en_sesion(ruta_bd, [](nucleo::ConexionBd& c) -> Res<std::map<int64_t, ValorSql>> {
    std::map<int64_t, ValorSql> r;
    for (const nucleo::FilaPy& f :
         PROBAR(py::consultar_todas_las_filas(c.conexion, "SELECT id, nombre FROM ingredientes", {})))
      r.insert_or_assign(py::fila_entero(f, "id"), f.celda("nombre"));
    return r;
  });
}

// Adapts a function that measures one period to the overload that takes them all. Periods are
// measured in the order given, and the first failure stops the rest.
Res<ResultadoResumen> armar_resumen(const std::filesystem::path& ruta_bd, const ParametrosComparacion& p,
                                    const MedirPeriodo& medir) {
  return armar_resumen(ruta_bd, p, [&](const std::filesystem::path& ruta, const std::vector<PeriodoComparado>& periodos)
                                       -> Res<std::vector<MedicionPeriodo>> {
    std::vector<MedicionPeriodo> r;
    for (const PeriodoComparado& periodo : periodos) r.push_back(PROBAR(medir(ruta, periodo)));
    return r;
  });
}

Res<ResultadoResumen> armar_resumen(const std::filesystem::path& ruta_bd, const ParametrosComparacion& p,
                                    const MedirPeriodos& medir) {
  // Every period's real-cost report asks for the cut-off date: one reading serves them all.
  const contabilidad::costos::UnCortePorPedido un_corte;
  // Each period's readers ask for its coverage over and over: once serves them.
  const precalculo::UnaCoberturaPorPedido una_cobertura;
  const AjustesDeRuido ajustes = PROBAR(ajustes_de_ruido(PROBAR(configuracion::cargar_configuracion(ruta_bd))));
  // The settings' CHECK keeps the count within 4 to 52; a row that slipped
  // past it still ends in an error of the calendar, not in a huge list.
  const auto n = static_cast<int64_t>(
      std::clamp<puro::i128>(ajustes.ventanas, 0, std::numeric_limits<int64_t>::max()));
  // A and B must stay in the first two places: the results are told apart by position alone.
  std::vector<PeriodoComparado> periodos{p.a, p.b};
  auto anteriores = ventanas_anteriores(p, n);
  if (!anteriores) {
    // A's and B's own failures come before the calendar's.
    PROBAR(medir(ruta_bd, periodos));
    return puro::falla(std::move(anteriores).error());
  }
  periodos.insert(periodos.end(), anteriores->begin(), anteriores->end());
  std::vector<MedicionPeriodo> medidos = PROBAR(medir(ruta_bd, periodos));
  // Guards the indexing below: a `medir` that returned fewer maps would be read past its end, and
  // one that returned more would add windows nobody asked for.
  if (medidos.size() != periodos.size()) return puro::falla(ErrorNegocio::Interno("un mapa por período"));
  const MedicionPeriodo a = std::move(medidos[0]);
  const MedicionPeriodo b = std::move(medidos[1]);
  // Starts at the third element, since the first two have just been moved from.
  std::vector<MedicionPeriodo> ventanas(std::make_move_iterator(medidos.begin() + 2),
                                        std::make_move_iterator(medidos.end()));

  const DatosPorPlato datos = PROBAR(cargar_platos_de_ambos_periodos(ruta_bd, p));
  const std::vector<FilaMargenPlato> platos = PROBAR(comparar_platos_por_margen(datos));
  const CambioDeUtilidad cambio = PROBAR(descomponer_cambio_utilidad(datos.ventas_a, datos.ventas_b));
  // Needs the cost effect from the decomposition, so that one has to run first.
  const ImpactoEstimado estimado = PROBAR(estimar_impacto_de_precios(ruta_bd, p, datos, cambio.efecto_costo));
  const auto nombres = PROBAR(nombres_de_ingredientes(ruta_bd));
  const std::vector<FilaDelResumen> filas =
      PROBAR(filas_candidatas(a, b, platos, estimado.ingredientes, nombres));

  ResultadoResumen r;
  std::vector<Entrada> grupos[std::size(kGruposDelResumen)];
  // Shared by all rows to save allocations; the loop below rewrites every slot for each row, so
  // nothing carries over from the previous one.
  std::vector<std::optional<NumeroExacto>> valores(ventanas.size());
  for (const FilaDelResumen& f : filas) {
    // Also what allows `dif` to be dereferenced further down.
    if (!f.variacion.dif) continue;
    for (size_t k = 0; k < ventanas.size(); ++k) valores[k] = valor_en_ventana(ventanas[k], f.clave);
    const BandaDeRuido banda = PROBAR(banda_de_ruido(valores));
    // The test uses the band as measured; the rounding to four decimals comes afterwards and
    // cannot tip a row to the other side.
    if (!supera_el_ruido(*f.variacion.dif, banda, ajustes.factor)) {
      ++r.dentro_del_ruido;
      continue;
    }
    std::optional<NumeroExacto> ruido;
    if (banda.desvio) ruido = NumeroExacto::Float(py::redondear_decimales(*banda.desvio, 4));
    // The position in kGruposDelResumen is the index into `grupos`. A name not in the list would
    // index past the array, hence the internal error.
    const auto grupo = std::find(std::begin(kGruposDelResumen), std::end(kGruposDelResumen), f.grupo);
    if (grupo == std::end(kGruposDelResumen)) return puro::falla(ErrorNegocio::Interno("grupo conocido"));
    grupos[grupo - std::begin(kGruposDelResumen)].push_back({f.variacion.dif, f.impacto_gs, ruido,
                                                             fila_a_dict(f, ruido, banda)});
  }

  // The order of kGruposDelResumen decides the sorting: the first two groups go by impact, the
  // third by change relative to its noise. Reordering that list means changing these three calls
  // too.
  ordenar_por_impacto(grupos[0]);
  ordenar_por_impacto(grupos[1]);
  ordenes::orden_por_cambio_relativo(grupos[2], [](const Entrada& e) { return std::pair(e.dif, e.ruido); });
  // A group without rows is still added, with an empty list, so the answer has the same keys
  // whatever the data.
  for (size_t g = 0; g < std::size(kGruposDelResumen); ++g) {
    ValorRespuesta::Lista lista;
    lista.reserve(grupos[g].size());
    // The rows are moved out, so this has to follow the sorting.
    for (Entrada& e : grupos[g]) lista.push_back(std::move(e.fila));
    r.grupos.emplace_back(kGruposDelResumen[g], std::move(lista));
  }
  r.regla = regla_del_ruido(ajustes);
  return r;
}

// Each group becomes a key of its own at the top level, next to the periods, the rule applied and
// the count of rows left out as noise.
Res<ValorRespuesta> resumen_comparado(const std::filesystem::path& ruta_bd, const ParametrosComparacion& p) {
  ResultadoResumen r = PROBAR(armar_resumen(ruta_bd, p));
  ValorRespuesta::Dict d{{"periodos", describir_periodos(p)}, {"regla", std::move(r.regla)}};
  for (auto& [nombre, filas] : r.grupos) d.push_back({std::string(nombre), ValorRespuesta::lista(std::move(filas))});
  d.push_back({"dentro_del_ruido", ValorRespuesta::entero(r.dentro_del_ruido)});
  d.push_back({"aviso_estimaciones",
               ValorRespuesta::texto("las estimaciones van aparte: no se suman a lo observado")});
  return ValorRespuesta::dict(std::move(d));
}

}  // namespace caja::comparacion
