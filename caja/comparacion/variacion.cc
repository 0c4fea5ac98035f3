/*
 * Compares one figure between periods A and B and writes the result as answer values. Figures are
 * read from rows or maps as optional numbers, variacion derives the difference and either the
 * relative change or the reason there is none, and the other builders adjust that result for
 * margins, empty bases, daily averages or unpaired rows. An arithmetic error is handed up through
 * PROBAR instead of a partly filled Variacion. Nothing is kept between calls.
 */
#include "caja/comparacion/variacion.h"

#include <cmath>

#include "caja/informes/valores.h"
#include "caja/py/respuesta.h"

namespace caja::comparacion {
namespace {

using nucleo::ValorRespuesta;

// b > 0: an Int as an integer, a Float exactly (NaN is not).
bool positivo(const NumeroExacto& b) {
  if (const auto* n = b.como_int()) return *n > 0;
  return *b.como_float() > 0.0;
}

ValorRespuesta texto_o_nulo(const std::optional<std::string>& t) {
  return t ? ValorRespuesta::texto(*t) : ValorRespuesta::nulo();
}

}  // namespace

// Accepting a null row lets callers pass the side that a period lacks without checking it first; a
// missing row and an unreadable value both end as none.
std::optional<NumeroExacto> numero_de(const ValorRespuesta::Dict* fila, std::string_view clave) {
  if (!fila) return std::nullopt;
  return informes::monto_a_numero(informes::valor_de_clave(*fila, clave));
}

ValorRespuesta numero_opcional_a_valor(const std::optional<NumeroExacto>& n) {
  return n ? py::numero_a_valor_respuesta(*n) : ValorRespuesta::nulo();
}

// Leaves dif_pp and por_dia absent, so variacion_a_dict omits those keys unless a later step sets
// them.
Variacion armar_variacion(std::optional<NumeroExacto> a, std::optional<NumeroExacto> b,
                          std::optional<NumeroExacto> dif, std::optional<NumeroExacto> var_pct, std::string unidad,
                          std::string metodo, std::string fuente, std::optional<std::string> motivo_sin_pct) {
  Variacion v;
  v.a = a;
  v.b = b;
  v.dif = dif;
  v.var_pct = var_pct;
  v.unidad = std::move(unidad);
  v.metodo = std::move(metodo);
  v.fuente = std::move(fuente);
  v.motivo_sin_pct = std::move(motivo_sin_pct);
  return v;
}

Res<Variacion> variacion(std::optional<NumeroExacto> a, std::optional<NumeroExacto> b, std::string unidad,
                         std::string metodo, std::string fuente) {
  std::optional<NumeroExacto> dif, var_pct;
  std::optional<std::string> motivo;
  if (!a || !b) {
    motivo = std::string(kSinDatos);
  } else if (a->es_int() && b->es_int()) {
    // The exact difference comes first, so an overflow ends the call before any ratio is taken.
    // For 1 against 3 it is -2, and -2 / 3 is rounded to -0.6667.
    const NumeroExacto d = PROBAR(py::restar_numeros(*a, *b));
    if (positivo(*b)) {
      const NumeroExacto q = PROBAR(py::operar_numeros(d, *b, 3));
      var_pct = NumeroExacto::Float(py::redondear_decimales(py::numero_a_float(q), 4));
    } else {
      motivo = std::string(kSinVentas);
    }
    dif = d;
  } else {
    // The ratio uses x before rounding, since six decimals can erase a small difference: 0.0000004
    // against 0.0000002 has a dif of 0.0 but a var_pct of 1.0.
    const double x = py::numero_a_float(*a) - py::numero_a_float(*b);
    dif = NumeroExacto::Float(py::redondear_decimales(x, 6));
    if (positivo(*b))
      var_pct = NumeroExacto::Float(py::redondear_decimales(x / py::numero_a_float(*b), 4));
    else
      motivo = std::string(kSinVentas);
  }
  return armar_variacion(a, b, dif, var_pct, std::move(unidad), std::move(metodo), std::move(fuente),
                         std::move(motivo));
}

ValorRespuesta variacion_a_dict(const Variacion& v) {
  ValorRespuesta::Dict d{
      {"a", numero_opcional_a_valor(v.a)},
      {"b", numero_opcional_a_valor(v.b)},
      {"dif", numero_opcional_a_valor(v.dif)},
      {"var_pct", numero_opcional_a_valor(v.var_pct)},
      {"motivo_sin_pct", texto_o_nulo(v.motivo_sin_pct)},
      {"unidad", ValorRespuesta::texto(v.unidad)},
      {"metodo", ValorRespuesta::texto(v.metodo)},
      {"fuente", ValorRespuesta::texto(v.fuente)},
  };
  // Tests the outer optional: a dif_pp that was set but holds no number is still written, as null.
  if (v.dif_pp) d.push_back({"dif_pp", numero_opcional_a_valor(*v.dif_pp)});
  // Recurses into the daily figure. The one agregar_por_dia builds comes straight from variacion
  // and has no por_dia of its own, so the nesting stops there.
  if (v.por_dia) d.push_back({"por_dia", variacion_a_dict(*v.por_dia)});
  return ValorRespuesta::dict(std::move(d));
}

// The flat form leaves out the unit, the source, dif_pp and por_dia, and names the reason "motivo"
// instead of "motivo_sin_pct".
ValorRespuesta variacion_a_fila(std::string fila, const Variacion& v) {
  return ValorRespuesta::dict({
      {"fila", ValorRespuesta::texto(std::move(fila))},
      {"a", numero_opcional_a_valor(v.a)},
      {"b", numero_opcional_a_valor(v.b)},
      {"dif", numero_opcional_a_valor(v.dif)},
      {"var_pct", numero_opcional_a_valor(v.var_pct)},
      {"metodo", ValorRespuesta::texto(v.metodo)},
      {"motivo", texto_o_nulo(v.motivo_sin_pct)},
  });
}

Res<Variacion> linea_con_base_cero(std::optional<NumeroExacto> a, std::optional<NumeroExacto> b, std::string unidad,
                                   std::string fuente, std::optional<std::string_view> nota) {
  // Evaluated before the call below moves a and b away. A NaN base also takes the note, because
  // positivo is false for it.
  const bool sin_base = nota && a && b && !positivo(*b);
  Variacion v = PROBAR(variacion(std::move(a), std::move(b), std::move(unidad), "observado", std::move(fuente)));
  if (sin_base) v.motivo_sin_pct = std::string(*nota);
  return v;
}

Res<Variacion> linea_de_margen(std::optional<NumeroExacto> a, std::optional<NumeroExacto> b, std::string fuente) {
  Variacion v = PROBAR(variacion(std::move(a), std::move(b), "%", "observado", std::move(fuente)));
  // Copied even when dif is empty, which keeps the "dif_pp" key present as null on a margin line
  // with a missing side.
  v.dif_pp = v.dif;
  v.var_pct.reset();
  // Replaces the zero-base reason that variacion may have given; with a side missing, its
  // missing-data reason stays.
  if (v.dif) v.motivo_sin_pct = std::string(kMargenEnPuntos);
  return v;
}

Res<Variacion> agregar_por_dia(Variacion v, const ParametrosComparacion& p) {
  if (!v.a || !v.b || !p.largo_distinto) return v;
  // Each quotient is rounded before the comparison, so the daily difference and change follow the
  // two figures shown. With 10 over 31 days and 3 over 28, the sides are 0.32 and 0.11, the
  // difference 0.21 and the change 0.21 / 0.11 = 1.9091.
  const auto por_dia = [](const NumeroExacto& x, int64_t dias) -> Res<NumeroExacto> {
    NumeroExacto q = PROBAR(py::operar_numeros(x, NumeroExacto::Int(dias), 3));
    if (const double* f = q.como_float()) q = NumeroExacto::Float(py::redondear_decimales(*f, 2));
    return q;
  };
  const NumeroExacto a_dia = PROBAR(por_dia(*v.a, p.a.dias));
  const NumeroExacto b_dia = PROBAR(por_dia(*v.b, p.b.dias));
  // The daily line is compared afresh, so a note or points reason set on v is not carried over;
  // its reason, if any, is one of variacion's own.
  v.por_dia = std::make_shared<const Variacion>(PROBAR(variacion(a_dia, b_dia, v.unidad + "/día", v.metodo, v.fuente)));
  return v;
}

std::pair<std::optional<NumeroExacto>, std::optional<NumeroExacto>> valores_de_ambos_periodos(
    const MapaDeCifras* mapa_a, const MapaDeCifras* mapa_b, std::string_view clave, bool faltante_es_cero) {
  // The same default covers a null map and a key that is not in the map.
  const auto de = [&](const MapaDeCifras* m) -> std::optional<NumeroExacto> {
    if (m)
      if (const auto en = m->find(clave); en != m->end()) return en->second;
    if (faltante_es_cero) return NumeroExacto::Int(0);
    return std::nullopt;
  };
  return {de(mapa_a), de(mapa_b)};
}

Res<std::vector<std::pair<std::string, Variacion>>> comparar_medidas_de_filas(
    const DefinicionCorte& corte, const std::string& fuente, const ValorRespuesta::Dict* fila_a,
    const ValorRespuesta::Dict* fila_b, const std::optional<std::string>& motivo_sin_par) {
  std::string unidad_de_fila;
  // One row supplies the unit for the whole pair: A's if there is one, else B's. If A's row has no
  // "unidad" text the unit stays empty, even when B's row has one.
  if (const ValorRespuesta::Dict* f = fila_a ? fila_a : fila_b)
    if (const std::string* t = informes::valor_de_clave(*f, "unidad").si_texto()) unidad_de_fila = *t;

  std::vector<std::pair<std::string, Variacion>> r;
  r.reserve(corte.medidas.size());
  for (const MedidaCorte& m : corte.medidas) {
    std::optional<NumeroExacto> falta;
    if (m.aditiva && corte.emparejar == Emparejar::Clave) falta = NumeroExacto::Int(0);
    const auto valor = [&](const ValorRespuesta::Dict* fila) { return fila ? numero_de(fila, m.clave) : falta; };
    const auto a = valor(fila_a), b = valor(fila_b);
    Variacion v = PROBAR(linea_con_base_cero(a, b, m.unidad ? *m.unidad : unidad_de_fila, fuente, kEnCero));
    // Overrides the general missing-data reason; a pair with both values keeps what
    // linea_con_base_cero decided.
    if (motivo_sin_par && (!a || !b)) v.motivo_sin_pct = *motivo_sin_par;
    r.emplace_back(m.clave, std::move(v));
  }
  return r;
}

Res<std::optional<NumeroExacto>> costo_real_medio(const ValorRespuesta::Dict* fila) {
  const auto c = numero_de(fila, "costo_real");
  const auto u = numero_de(fila, "unidades");
  // Zero units must be caught here, before the division below.
  if (!c || !u || py::comparar_numeros(*u, NumeroExacto::Int(0)) == py::Orden::Igual)
    return std::optional<NumeroExacto>();
  const NumeroExacto q = PROBAR(py::operar_numeros(*c, *u, 3));
  // Halves go to the even integer: 2501 / 2 = 1250.5 gives 1250, and 2503 / 2 = 1251.5 gives 1252.
  // A NaN quotient comes back as an error, not as none.
  return std::optional(PROBAR(py::redondear_a_entero(q)));
}

Res<Variacion> variacion_margen_real(const ValorRespuesta::Dict* fila_a, const ValorRespuesta::Dict* fila_b) {
  Variacion v = PROBAR(variacion(numero_de(fila_a, "margen_real"), numero_de(fila_b, "margen_real"), "Gs.",
                                 "observado", std::string(kFuenteCostoReal)));
  // With both margins present the rows' own reasons are ignored, even if B is not positive and
  // variacion gave its zero-base reason.
  if (v.a && v.b) return v;
  // Takes the reasons of both rows, including that of a side whose margin is present; without any,
  // variacion's reason stands.
  if (std::string motivos = motivos_de_filas(fila_a, fila_b); !motivos.empty()) v.motivo_sin_pct = std::move(motivos);
  return v;
}

std::string motivos_de_filas(const ValorRespuesta::Dict* fila_a, const ValorRespuesta::Dict* fila_b) {
  std::string motivos;
  for (const ValorRespuesta::Dict* fila : {fila_a, fila_b}) {
    if (!fila) continue;
    const std::string* t = informes::valor_de_clave(*fila, "motivo").si_texto();
    // Skipping empty texts keeps a stray "; " out of the result. Equal reasons in both rows are
    // not merged, so the text then appears twice.
    if (!t || t->empty()) continue;
    if (!motivos.empty()) motivos += "; ";
    motivos += *t;
  }
  return motivos;
}

}  // namespace caja::comparacion
