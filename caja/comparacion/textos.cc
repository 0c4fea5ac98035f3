/*
 * Turns answer values, compared lines and cost coverage into the text or dict that a comparison
 * answer carries. Numbers pass through texto_de_numero, which gives an empty string for a value
 * that cannot be read as a number, and entero_de_texto turns such text back into an integer for
 * counting. The functions keep no state between calls.
 */
#include "caja/comparacion/textos.h"

#include "caja/informes/valores.h"
#include "nucleo/binario.h"
#include "puro/entero.h"

namespace caja::comparacion {
namespace {

using nucleo::ValorRespuesta;

std::string texto_de_numero(const ValorRespuesta& v) {
  const auto n = informes::monto_a_numero(v);
  return n ? py::numero_a_texto(*n) : std::string();
}

}  // namespace

// A lone sign leaves no digits and reads 0, and so does a second sign: "+-5" loses the "+" and
// then stops at "-". "3.0" reads 0 because of its point, not 3.
puro::Entero entero_de_texto(std::string_view t) {
  std::string_view digitos = t;
  const bool negativo = !t.empty() && t.front() == '-';
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) digitos.remove_prefix(1);
  if (digitos.empty()) return 0;
  for (char c : digitos)
    if (c < '0' || c > '9') return 0;
  puro::Entero n = puro::entero_de_digitos(digitos);
  return negativo ? puro::Entero(-n) : n;
}

std::string formato_g(const NumeroExacto& x) { return nucleo::binario::float_a_texto_g(py::numero_a_float(x), 6); }

// The map is sorted, so keys sharing the prefix are contiguous: lower_bound lands on the first and
// the loop stops at the first key without it. The views point into the maps' own keys, so both
// maps must outlive the result and keep those entries.
std::vector<std::string_view> claves_de_desvio(const MapaDeCifras& a, const MapaDeCifras& b) {
  constexpr std::string_view kPrefijo = "desvio:";
  std::vector<std::string_view> r;
  for (const MapaDeCifras* m : {&a, &b})
    for (auto en = m->lower_bound(kPrefijo); en != m->end() && en->first.starts_with(kPrefijo); ++en)
      r.push_back(en->first);
  return r;
}

std::string texto_de_valor(const ValorRespuesta* valor) {
  if (!valor) return "";
  switch (valor->tipo()) {
    case ValorRespuesta::Tipo::Null:
      return "None";
    case ValorRespuesta::Tipo::Bool:
      return *valor->si_bool() ? "True" : "False";
    case ValorRespuesta::Tipo::Str:
      return *valor->si_texto();
    default:
      return texto_de_numero(*valor);
  }
}

std::string sufijo_desde_corte(const std::optional<puro::tiempo::Fecha>& fecha) {
  if (!fecha) return "";
  return " (desde el " + puro::tiempo::fecha_dd_mm_aaaa(*fecha) + ")";
}

std::string texto_de_cobertura_real(std::string_view etiqueta, const ValorRespuesta::Dict& estado) {
  std::string con, sin;
  if (const auto* cobertura = informes::valor_de_clave(estado, "cmv_real_cobertura").si_dict()) {
    con = texto_de_numero(informes::valor_de_clave(*cobertura, "con_dos_conteos"));
    sin = texto_de_numero(informes::valor_de_clave(*cobertura, "sin_dos_conteos"));
  }
  // The printed text and the count can differ: a "con" of 3.0 is shown as "3.0" but counts as 0,
  // which selects the branch without counts. Without the coverage dict both texts stay empty and
  // the total is 0.
  const puro::Entero contados = entero_de_texto(con);
  const std::string total = (contados + entero_de_texto(sin)).str();
  std::string r(etiqueta);
  r += ": ";
  // Tests for nonzero, not positive: -2 with 5 gives "-2 de 3" as partial.
  if (contados != 0) {
    r += "costo real parcial: " + con + " de " + total +
         " ingredientes con dos conteos -- falta cubrir el resto para que la utilidad y el margen reales no mezclen "
         "un costo parcial con ventas totales";
  } else {
    r += "sin dos conteos aprobados en el período: el costo real no se sabe y no se estima (" + con + " de " + total +
         " ingredientes con dos conteos)";
  }
  return r;
}

ValorRespuesta linea_de_ganancia_a_valor(const LineaComparada& linea) {
  ValorRespuesta::Dict d{{"clave", ValorRespuesta::texto(linea.clave)},
                         {"etiqueta", ValorRespuesta::texto(linea.etiqueta)}};
  ValorRespuesta v = variacion_a_dict(linea.variacion);
  // Appending after "clave" and "etiqueta" fixes the key order of the written JSON; v is a local
  // value, so its entries can be moved out.
  for (auto& e : *v.si_dict()) d.push_back(std::move(e));
  return ValorRespuesta::dict(std::move(d));
}

}  // namespace caja::comparacion
