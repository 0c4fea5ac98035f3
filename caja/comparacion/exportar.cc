/*
 * Turns a view of the comparison, chosen by tab and optional cut, into rows of one common shape
 * and writes them as CSV. exportar_comparacion asks filas_de_vista for the rows; that function
 * picks a dedicated builder or looks the pair up in VISTAS_DE_CORTES, whose entries may join
 * several cuts. Each builder runs the matching comparison and flattens it to one row per figure.
 * Labels that start with names from the data are marked while the rows are built, because the CSV
 * step can no longer tell them from the program's own words.
 */
#include "caja/comparacion/exportar.h"

#include "caja/comparacion/costo_ingrediente.h"
#include "caja/comparacion/ganancia.h"
#include "caja/comparacion/margen.h"
#include "caja/comparacion/platos.h"
#include "caja/comparacion/resumen.h"
#include "caja/comparacion/textos.h"
#include "caja/informes/csv.h"
#include "caja/informes/valores.h"
#include "caja/py.h"
#include "nucleo/claves.h"

namespace caja::comparacion {
namespace {

using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;
using Dict = ValorRespuesta::Dict;
using Lista = ValorRespuesta::Lista;

constexpr std::string_view kSeparador = " · ";

// A label that begins with a name from the data, kept from running as a
// formula.
std::string de_personas(std::string etiqueta) {
  // The leading apostrophe makes a spreadsheet read the cell as text; labels that don't look like
  // a formula are returned unchanged.
  return informes::parece_formula(etiqueta) ? "'" + etiqueta : etiqueta;
}

// Edits the row in place. It needs a dict whose "fila" is a text, as both are dereferenced without
// a check.
void marcar_de_personas(ValorRespuesta& fila) {
  for (auto& e : *fila.si_dict())
    if (e.clave == "fila") e.valor = ValorRespuesta::texto(de_personas(*e.valor.si_texto()));
}

// The summary's row dicts carry every figure of the export row.
ValorRespuesta fila_del_resumen(const Dict& fila) {
  // Shortens the lookups below; it returns a reference into fila, so nothing is copied until the
  // new row is built.
  const auto de = [&](std::string_view clave) -> const ValorRespuesta& { return informes::valor_de_clave(fila, clave); };
  const std::string* etiqueta = de("etiqueta").si_texto();
  // A label that is not a text becomes an empty one, and the row is still exported.
  std::string texto = etiqueta ? *etiqueta : std::string();
  // Dishes and ingredients ("vendido:7", "desvio:3"...) are labelled by
  // their names; the period's own figures by the program's words.
  if (const std::string* clave = de("clave").si_texto(); clave && clave->find(':') != std::string::npos)
    texto = de_personas(std::move(texto));
  // The export column "motivo" is filled from the summary's "motivo_sin_pct"; the other figures
  // keep their key.
  return ValorRespuesta::dict({
      {"fila", ValorRespuesta::texto(std::move(texto))},
      {"a", de("a")},
      {"b", de("b")},
      {"dif", de("dif")},
      {"var_pct", de("var_pct")},
      {"metodo", de("metodo")},
      {"motivo", de("motivo_sin_pct")},
  });
}

Res<Lista> filas_de_ganancia(const std::filesystem::path& ruta_bd, const ParametrosComparacion& p) {
  const GananciaComparada g = PROBAR(comparar_ganancia(ruta_bd, p));
  Lista r;
  r.reserve(g.lineas.size());
  for (const LineaComparada& l : g.lineas) r.push_back(variacion_a_fila(l.etiqueta, l.variacion));
  return r;
}

Res<Lista> filas_del_resumen(const std::filesystem::path& ruta_bd, const ParametrosComparacion& p) {
  const ResultadoResumen resumen = PROBAR(armar_resumen(ruta_bd, p));
  Lista r;
  // Groups are flattened in order and the group's name is not exported.
  for (const auto& [grupo, filas] : resumen.grupos)
    for (const ValorRespuesta& f : filas) r.push_back(fila_del_resumen(*f.si_dict()));
  return r;
}

Res<Lista> filas_de_platos(const std::filesystem::path& ruta_bd, std::string_view pestana,
                           const ParametrosComparacion& p) {
  // The same data is loaded whatever the tab; pestana only matters when the export rows are made
  // from the compared dishes.
  const DatosPorPlato datos = PROBAR(cargar_platos_de_ambos_periodos(ruta_bd, p));
  Lista r = filas_de_exportacion_por_plato(PROBAR(comparar_platos_por_margen(datos)), pestana);
  for (ValorRespuesta& f : r) marcar_de_personas(f);
  return r;
}

Res<Lista> filas_de_ingredientes(const std::filesystem::path& ruta_bd, const ParametrosComparacion& p) {
  const CostoIngredienteComparado c = PROBAR(calcular_costo_ingrediente(ruta_bd, p));
  Lista r;
  // Six is the number of values per ingredient. It only sizes the reservation, so a different
  // count would cost a reallocation, not rows.
  r.reserve(c.filas.size() * 6);
  // Gives one row per ingredient and value, such as "Tomate · uso_real". The mark is applied to
  // the joined label, which begins with the ingredient's name.
  for (const FilaCostoIngrediente& f : c.filas)
    for (const auto& [valor, v] : f.valores)
      r.push_back(variacion_a_fila(de_personas(f.ingrediente + std::string(kSeparador) + valor), v));
  return r;
}

Res<Lista> filas_de_cortes(const std::filesystem::path& ruta_bd, const VistaDeCortes& vista,
                           const ParametrosComparacion& p) {
  Lista r;
  // A view with several cuts lists all the rows of the first, then those of the next, in the order
  // of the table.
  for (std::string_view clave : vista.cortes) {
    const DefinicionCorte* corte = buscar_corte(clave);
    // The key comes from the table below and not from the request, so a miss means the table and
    // the cut definitions disagree; hence an internal error and not an unknown view.
    if (!corte) return puro::falla(ErrorNegocio::Interno("KeyError: '" + std::string(clave) + "'"));
    for (ValorRespuesta& f : filas_de_corte_para_exportar(*corte, PROBAR(comparar_corte(ruta_bd, *corte, p))))
      r.push_back(std::move(f));
  }
  return r;
}

std::string repr(std::string_view t) { return py::repr_o_marcador(puro::ValorPy::Str(std::string(t))); }

}  // namespace

// Maps a tab and cut to the keys of the cuts it exports. Each key must be known to buscar_corte,
// and the array size has to grow with the rows. Pairs that filas_de_vista handles before its
// search, such as "costo" with "ingrediente", would have no effect here.
const std::array<VistaDeCortes, 14> VISTAS_DE_CORTES{{
    {"costo", "tiempo", {"costo-semanal"}},
    {"costo", "estacion", {"costo-estacion"}},
    {"ventas", "mesa", {"ventas-mesa"}},
    {"ventas", "turno", {"ventas-turno"}},
    {"ventas", "tiempo", {"ventas-semanal"}},
    {"ventas", "persona", {"ventas-persona"}},
    {"ventas", "estacion", {"ventas-estacion"}},
    {"ganancia", "turno", {"ganancia-turno"}},
    {"ganancia", "estacion", {"ganancia-estacion"}},
    {"rendimiento", "mesa", {"permanencia-mesa", "llamados-mesa"}},
    {"rendimiento", "turno", {"rendimiento-turno"}},
    {"rendimiento", "plato", {"agotados", "tardanza", "apuros"}},
    {"rendimiento", "persona", {"llamado-atendido", "listo-entregado"}},
    {"rendimiento", "estacion", {"rendimiento-estacion"}},
}};

std::vector<ValorRespuesta> filas_de_corte_para_exportar(const DefinicionCorte& corte,
                                                         const CorteComparado& comparado) {
  // Static so that base can refer to it when a pair has neither row; its columns then count as
  // missing.
  static const Dict kVacia;
  std::vector<ValorRespuesta> r;
  for (const ParCorte& par : comparado.pares) {
    // A's row supplies the label and B's is used only when A has none, so a group seen only in B
    // still gets its name.
    const Dict& base = par.fila_a ? *par.fila_a : par.fila_b ? *par.fila_b : kVacia;
    std::string etiqueta;
    for (size_t i = 0; i < corte.columnas.size(); ++i) {
      if (i) etiqueta += ' ';
      // A missing column is an empty text, a null one "None".
      etiqueta += texto_de_valor(nucleo::valor_en(base, corte.columnas[i]));
    }
    // Grouping columns hold names from the data; the metric's nombre is the
    // program's own.
    const bool de_columnas = !etiqueta.empty();
    // A cut without columns, or whose only column is missing or empty, is labelled by the metric's
    // name, and that label is not marked.
    if (!de_columnas) etiqueta = texto_de_valor(&comparado.nombre);
    // One row per measure, each with the pair's label in front. etiqueta is copied, not moved,
    // because the next measure needs it again.
    for (const auto& [medida, v] : par.medidas) {
      std::string fila = etiqueta + std::string(kSeparador) + medida;
      r.push_back(variacion_a_fila(de_columnas ? de_personas(std::move(fila)) : std::move(fila), v));
    }
  }
  return r;
}

Res<std::variant<Lista, VistaDesconocida>> filas_de_vista(const std::filesystem::path& ruta_bd,
                                                          std::string_view pestana,
                                                          const std::optional<std::string>& corte,
                                                          const ParametrosComparacion& p) {
  // The order of these checks matters. "ganancia" has a view of its own only without a cut, while
  // "resumen" ignores the cut altogether. "plato" under "rendimiento" is left to the table, where
  // it means "agotados", "tardanza" and "apuros" instead of the per-dish rows.
  if (pestana == "ganancia" && !corte) return PROBAR(filas_de_ganancia(ruta_bd, p));
  if (pestana == "resumen") return PROBAR(filas_del_resumen(ruta_bd, p));
  if (pestana != "rendimiento" && corte == "plato") return PROBAR(filas_de_platos(ruta_bd, pestana, p));
  if (pestana == "costo" && corte == "ingrediente") return PROBAR(filas_de_ingredientes(ruta_bd, p));
  if (corte)
    for (const VistaDeCortes& vista : VISTAS_DE_CORTES)
      if (vista.pestana == pestana && vista.corte == *corte) return PROBAR(filas_de_cortes(ruta_bd, vista, p));
  // An unknown view is returned as a value, not as an error, so the caller can tell a wrong
  // request from a failed computation. An absent cut is written as None without quotes.
  return VistaDesconocida{"vista desconocida: pestana=" + repr(pestana) + " corte=" + (corte ? repr(*corte) : "None")};
}

Res<ComparacionExportada> exportar_comparacion(const std::filesystem::path& ruta_bd, std::string_view pestana,
                                               const std::optional<std::string>& corte,
                                               const ParametrosComparacion& p) {
  // Errors from the comparisons leave here; what remains is either rows or an unknown view.
  auto filas = PROBAR(filas_de_vista(ruta_bd, pestana, corte, p));
  // The flag says how to read the text beside it: true for the unknown-view message, false for the
  // CSV.
  if (auto* desconocida = std::get_if<VistaDesconocida>(&filas)) return ComparacionExportada{true, desconocida->mensaje};
  // The labels were already kept from running as formulas row by row: the
  // "fila" column mixes names from the data with the program's own words.
  return ComparacionExportada{false, PROBAR(informes::escribir_csv(std::get<Lista>(filas), {}))};
}

}  // namespace caja::comparacion
