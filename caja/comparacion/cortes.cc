/*
 * Turns two answers of one report, one per period, into a single answer of paired rows, compared
 * measures and totals. comparar_corte runs the metric for A and then for B and hands both answers
 * to comparar_respuestas_de_corte, which pairs the rows as the cut's entry in CORTES says. Until a
 * pair is stored, rows travel as pointers into the two answers, so those answers must outlive the
 * comparison; the result holds copies. The first error from a metric, a measure or a total ends
 * the work, and no partial result is returned.
 */
#include "caja/comparacion/cortes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "caja/informes/metricas.h"
#include "caja/informes/valores.h"
#include "caja/valor_json.h"

namespace caja::comparacion {
namespace {

using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;
using Dict = ValorRespuesta::Dict;

// The last field marks a measure whose rows may be added up. An average is built with false, which
// keeps it out of the totals: adding the averages of several rows gives no meaningful figure.
MedidaCorte suma(std::string clave, std::optional<std::string> unidad) { return {std::move(clave), std::move(unidad), true}; }
MedidaCorte promedio(std::string clave, std::string unidad) { return {std::move(clave), std::move(unidad), false}; }

constexpr std::string_view kSinSemanaPar = "sin semana par en el otro período";
constexpr std::string_view kTurnoSinPar = "un turno pertenece a un solo período: no tiene par con qué compararse";

// The rows under the answer's "filas": its dict elements, in order.
std::vector<const Dict*> filas_de(const ValorRespuesta& respuesta) {
  // The pointers aim into `respuesta` and die with it. An answer that is not a dict, or whose
  // "filas" is not a list, gives no rows rather than an error.
  std::vector<const Dict*> r;
  if (const Dict* d = respuesta.si_dict())
    if (const auto* filas = informes::valor_de_clave(*d, "filas").si_lista())
      for (const ValorRespuesta& f : *filas)
        if (const Dict* fila = f.si_dict()) r.push_back(fila);
  return r;
}

// Null when the answer is not a dict, so a header field can be copied without checking the answer
// first.
ValorRespuesta copiado(const ValorRespuesta& respuesta, std::string_view clave) {
  const Dict* d = respuesta.si_dict();
  return d ? informes::valor_de_clave(*d, clave) : ValorRespuesta::nulo();
}

std::optional<Dict> copia(const Dict* fila) { return fila ? std::optional<Dict>(*fila) : std::nullopt; }

// Every row of a period, paired or not, counts in its total; a value that
// is missing, not a number or the float 0.0 counts as the integer 0.
Res<NumeroExacto> total_de(const std::vector<const Dict*>& filas, const std::string& clave) {
  std::vector<NumeroExacto> valores;
  valores.reserve(filas.size());
  for (const Dict* f : filas) {
    std::optional<NumeroExacto> n = informes::monto_a_numero(informes::valor_de_clave(*f, clave));
    // The integer 0 keeps an empty amount from making the total a float: a period whose one row
    // holds 0.0 totals 0, not 0.0.
    if (!n || (n->como_float() && *n->como_float() == 0.0)) n = NumeroExacto::Int(0);
    valores.push_back(*n);
  }
  return py::sumar_lista_de_numeros(valores);
}

}  // namespace

// Each entry holds the key, the grouping columns, the measures and the pairing. The order of
// measures is the order in which the totals come out. A sum with no unit (std::nullopt) is one
// whose rows carry their own unit, so it is compared row by row but never totalled. No columns
// with Emparejar::Clave means that all rows share one empty key, which pairs the single row of
// each period.
const std::array<DefinicionCorte, 22> CORTES{{
    {"ventas-persona", {"id_usuario"}, {suma("vendido", "Gs."), suma("cobros", "u")}, Emparejar::Clave},
    {"ventas-mesa", {"mesa"}, {suma("vendido", "Gs."), suma("cobros", "u")}, Emparejar::Clave},
    {"ventas-estacion",
     {"id_estacion"},
     {suma("vendido", "Gs."), suma("unidades", "u"), suma("kg", "kg")},
     Emparejar::Clave},
    {"ventas-turno", {"id_turno_caja"}, {suma("vendido", "Gs."), suma("cobros", "u")}, Emparejar::SinPar},
    {"ventas-semanal", {}, {suma("vendido", "Gs."), suma("cobros", "u")}, Emparejar::Orden},
    {"costo-semanal", {}, {suma("costo_teorico", "Gs.")}, Emparejar::Orden},
    {"costo-estacion", {"id_estacion"}, {suma("costo_teorico", "Gs.")}, Emparejar::Clave},
    {"ganancia-estacion",
     {"id_estacion"},
     {suma("vendido", "Gs."), suma("costo_teorico", "Gs."), suma("utilidad_bruta_teorica", "Gs.")},
     Emparejar::Clave},
    {"ganancia-turno",
     {"id_turno_caja"},
     {suma("vendido", "Gs."), suma("costo_teorico", "Gs."), suma("utilidad_bruta_teorica", "Gs.")},
     Emparejar::SinPar},
    {"rendimiento-estacion",
     {"id_estacion"},
     {suma("lineas", "u"), suma("apuros", "u"), suma("agotados", "u"), promedio("tardanza_promedio_min", "min")},
     Emparejar::Clave},
    {"rendimiento-turno",
     {"id_turno_caja"},
     {suma("apuros", "u"), promedio("llamado_atendido_promedio_min", "min")},
     Emparejar::SinPar},
    {"llamados-mesa", {"mesa"}, {suma("llamados", "u"), suma("atendidos", "u")}, Emparejar::Clave},
    {"llamado-atendido", {"id_usuario"}, {suma("cantidad", "u"), promedio("promedio_min", "min")}, Emparejar::Clave},
    {"listo-entregado", {"id_usuario"}, {suma("cantidad", "u"), promedio("promedio_min", "min")}, Emparejar::Clave},
    {"permanencia-mesa",
     {"mesa"},
     {suma("ocupaciones", "u"), promedio("permanencia_promedio_min", "min")},
     Emparejar::Clave},
    {"agotados", {"id_producto"}, {suma("veces", "u")}, Emparejar::Clave},
    {"tardanza", {"id_producto"}, {suma("lineas", "u"), promedio("promedio_min", "min")}, Emparejar::Clave},
    {"apuros", {"id_producto", "franja"}, {suma("apuros", "u")}, Emparejar::Clave},
    {"pedidos-por-franja", {"franja"}, {suma("pedidos", "u")}, Emparejar::Clave},
    {"desvios-conteo", {"id_ingrediente"}, {suma("desvio_aplicado", std::nullopt)}, Emparejar::Clave},
    {"uso-teorico", {"id_ingrediente"}, {suma("uso_total", std::nullopt)}, Emparejar::Clave},
    {"ticket-por-cobro",
     {},
     {suma("total", "Gs."), suma("cobros", "u"), promedio("ticket_promedio", "Gs.")},
     Emparejar::Clave},
}};

// The switch has no default, so a compiler can warn when a new kind of pairing is not handled;
// SinPar leaves it to reach the final return.
std::string_view texto_de_emparejar(Emparejar e) {
  switch (e) {
    case Emparejar::Clave:
      return "clave";
    case Emparejar::Orden:
      return "orden";
    case Emparejar::SinPar:
      break;
  }
  return "sin_par";
}

// The pointer aims into CORTES, so it stays valid while the program runs and the caller must not
// free it.
const DefinicionCorte* buscar_corte(std::string_view clave) {
  for (const DefinicionCorte& c : CORTES)
    if (c.clave == clave) return &c;
  return nullptr;
}

// The views point at the strings held in CORTES. Sorting must come before std::unique, which drops
// only neighbouring repeats.
std::vector<std::string_view> claves_de_cortes() {
  std::vector<std::string_view> r;
  r.reserve(CORTES.size());
  for (const DefinicionCorte& c : CORTES) r.push_back(c.clave);
  std::sort(r.begin(), r.end());
  r.erase(std::unique(r.begin(), r.end()), r.end());
  return r;
}

// The leading letter keeps kinds apart: the text "None" gives "tNone" and cannot meet a null's
// "None". The parts follow the order of `columnas`, not that of the row's entries.
std::vector<std::string> clave_de_fila(const std::vector<std::string>& columnas, const Dict& fila) {
  std::vector<std::string> r;
  r.reserve(columnas.size());
  for (const std::string& c : columnas) {
    const ValorRespuesta& v = informes::valor_de_clave(fila, c);
    if (v.tipo() == ValorRespuesta::Tipo::Null) {
      r.push_back("None");
    } else if (const std::string* t = v.si_texto()) {
      r.push_back("t" + *t);
    } else if (const auto n = informes::monto_a_numero(v)) {
      if (const auto* i = n->como_int()) {
        // Integers and whole floats must print the same digits here, since 1 and 1.0 have to give
        // the same key, "n1".
        r.push_back("n" + puro::desde_i128(*i).str());
      } else if (const double x = *n->como_float(); std::isfinite(x) && std::trunc(x) == x) {
        // The float goes through Entero because it may exceed 64 bits, as 1e20 does. Infinity
        // equals its own truncation, so isfinite has to rule it out first.
        r.push_back("n" + puro::Entero(x).str());
      } else {
        r.push_back("f" + py::numero_a_texto(*n));
      }
    } else {
      r.push_back("?" + valor_a_json(v));
    }
  }
  return r;
}

ValorRespuesta par_de_corte_a_valor(const ParCorte& par) {
  Dict d;
  d.reserve(par.medidas.size() + 3);
  if (par.orden) d.push_back({"orden", ValorRespuesta::entero(*par.orden)});
  d.push_back({"fila_a", par.fila_a ? ValorRespuesta::dict(*par.fila_a) : ValorRespuesta::nulo()});
  d.push_back({"fila_b", par.fila_b ? ValorRespuesta::dict(*par.fila_b) : ValorRespuesta::nulo()});
  for (const auto& [clave, v] : par.medidas) d.push_back({clave, variacion_a_dict(v)});
  return ValorRespuesta::dict(std::move(d));
}

Res<CorteComparado> comparar_respuestas_de_corte(const DefinicionCorte& corte, const std::string& fuente,
                                                 const ValorRespuesta& respuesta_a, const ValorRespuesta& respuesta_b,
                                                 const ParametrosComparacion& p) {
  const std::vector<const Dict*> filas_a = filas_de(respuesta_a);
  const std::vector<const Dict*> filas_b = filas_de(respuesta_b);

  CorteComparado r;
  const auto agregar = [&](const Dict* a, const Dict* b, const std::optional<std::string>& motivo,
                           std::optional<int64_t> orden) -> Res<puro::Nada> {
    // The row pointers are copied here, so the pair no longer depends on the answers. A failed
    // measure returns before the push and leaves no half-built pair.
    ParCorte par{copia(a), copia(b), PROBAR(comparar_medidas_de_filas(corte, fuente, a, b, motivo)), orden};
    r.pares.push_back(std::move(par));
    return puro::Nada{};
  };

  switch (corte.emparejar) {
    case Emparejar::Clave: {
      // B's rows by key in order of first appearance; a later duplicate
      // takes the first one's place.
      std::vector<std::pair<std::vector<std::string>, const Dict*>> de_b;
      // Index into de_b rather than a pointer, because de_b may move its elements as it grows.
      // With B keys t9, t2, t9 the indexes are 0 and 1, and the third row replaces the row at
      // index 0.
      std::map<std::vector<std::string>, size_t> posicion_en_b;
      for (const Dict* f : filas_b) {
        std::vector<std::string> k = clave_de_fila(corte.columnas, *f);
        // `k` is passed as an lvalue, so the map copies it and it can still be moved into de_b.
        // The size read here is the index the new element is about to take.
        if (auto [en, nueva] = posicion_en_b.try_emplace(k, de_b.size()); nueva)
          de_b.emplace_back(std::move(k), f);
        else
          de_b[en->second].second = f;
      }
      std::set<std::vector<std::string>> claves_de_a;
      for (const Dict* f : filas_a) {
        std::vector<std::string> k = clave_de_fila(corte.columnas, *f);
        const auto en = posicion_en_b.find(k);
        // A's order leads. Two A rows with the same key both pair with the same B row.
        PROBAR(agregar(f, en != posicion_en_b.end() ? de_b[en->second].second : nullptr, std::nullopt, std::nullopt));
        claves_de_a.insert(std::move(k));
      }
      // B rows that no A row claimed go last, in B's order of first appearance.
      for (const auto& [k, f] : de_b)
        if (!claves_de_a.contains(k)) PROBAR(agregar(nullptr, f, std::nullopt, std::nullopt));
      break;
    }
    case Emparejar::Orden: {
      const std::optional<std::string> motivo{std::string(kSinSemanaPar)};
      // The longer series sets the count: 3 weeks against 5 give 5 pairs, the last two without an
      // A row.
      const size_t n = std::max(filas_a.size(), filas_b.size());
      for (size_t i = 0; i < n; ++i)
        PROBAR(agregar(i < filas_a.size() ? filas_a[i] : nullptr, i < filas_b.size() ? filas_b[i] : nullptr, motivo,
                       static_cast<int64_t>(i + 1)));
      break;
    }
    case Emparejar::SinPar: {
      const std::optional<std::string> motivo{std::string(kTurnoSinPar)};
      // No keys are compared, so an id found in both periods still gives two separate pairs, A's
      // rows first.
      for (const Dict* f : filas_a) PROBAR(agregar(f, nullptr, motivo, std::nullopt));
      for (const Dict* f : filas_b) PROBAR(agregar(nullptr, f, motivo, std::nullopt));
      break;
    }
  }

  Dict totales;
  for (const MedidaCorte& m : corte.medidas) {
    // Rows without a fixed unit may mix kg and g, so a single sum of them would mean nothing.
    if (!m.aditiva || !m.unidad) continue;
    // Summed from the rows, not from r.pares, where a repeated key distorts the figure. With A
    // keys 2, 2 and B rows 9:1, 2:2, 9:3, the pairs hold 2, 2 and 3 for B, which add to 7, while
    // the rows add to 6.
    const NumeroExacto ta = PROBAR(total_de(filas_a, m.clave));
    const NumeroExacto tb = PROBAR(total_de(filas_b, m.clave));
    Variacion v = PROBAR(variacion(ta, tb, *m.unidad, "observado", fuente));
    totales.push_back({m.clave, variacion_a_dict(PROBAR(agregar_por_dia(std::move(v), p)))});
  }

  ValorRespuesta::Lista filas;
  filas.reserve(r.pares.size());
  for (const ParCorte& par : r.pares) filas.push_back(par_de_corte_a_valor(par));
  // Descriptive fields come from A's answer alone, since one metric yields both; only the count of
  // excluded rows is kept per period. If A is not a dict they are null even when B has them.
  r.nombre = copiado(respuesta_a, "nombre");
  r.respuesta = ValorRespuesta::dict({
      {"periodos", describir_periodos(p)},
      {"clave", ValorRespuesta::texto(corte.clave)},
      {"emparejar", ValorRespuesta::texto(std::string(texto_de_emparejar(corte.emparejar)))},
      {"nombre", r.nombre},
      {"no_mide", copiado(respuesta_a, "no_mide")},
      {"excluidas", ValorRespuesta::dict({{"a", copiado(respuesta_a, "excluidas")},
                                          {"b", copiado(respuesta_b, "excluidas")}})},
      {"motivo_exclusion", copiado(respuesta_a, "motivo_exclusion")},
      {"filas", ValorRespuesta::lista(std::move(filas))},
      {"totales", ValorRespuesta::dict(std::move(totales))},
  });
  return r;
}

Res<CorteComparado> comparar_corte(const std::filesystem::path& ruta_bd, const DefinicionCorte& corte,
                                   const ParametrosComparacion& p) {
  const informes::MetricaRegistrada* metrica = informes::buscar_metrica(corte.clave);
  // Reached when a cut's key has no metric registered under it, which is a mismatch between two
  // tables and not a user's mistake.
  if (!metrica) return puro::falla(ErrorNegocio::Interno("KeyError: '" + corte.clave + "'"));
  const std::string fuente = "reportes." + std::string(metrica->nombre);
  // A failure here returns before B's metric runs.
  const ValorRespuesta a = PROBAR(metrica->funcion(ruta_bd, {std::nullopt, p.a.desde, p.a.hasta}));
  const ValorRespuesta b = PROBAR(metrica->funcion(ruta_bd, {std::nullopt, p.b.desde, p.b.hasta}));
  return comparar_respuestas_de_corte(corte, fuente, a, b, p);
}

}  // namespace caja::comparacion
