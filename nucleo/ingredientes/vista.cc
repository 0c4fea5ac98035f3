/*
 * Turns a stored ingredient row into the values shown to a client, and converts base quantities
 * and checks units for other code. vista_ingrediente computes cost and stock from the row's cells
 * before it moves those cells into the answer. The text conversion works on decimal digits alone,
 * with no floating point, so it is exact over the whole int64_t range. The unit checks answer
 * false where the conversions return an error.
 */
#include "nucleo/ingredientes/vista.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "nucleo/cantidades_plata.h"
#include "nucleo/inventario/movimientos.h"
#include "nucleo/py/respuesta.h"
#include "puro/cantidades.h"

namespace nucleo::ingredientes {

namespace {

int64_t entero_o_cero(const ValorSql& c) { return c.si_entero() ? *c.si_entero() : 0; }

}  // namespace

puro::Resultado<ValorRespuesta, ErrorNegocio> vista_ingrediente(FilaPy fila) {
  // The presence of costo_valor alone decides; its value may be null.
  const bool con_par = std::any_of(fila.entradas.begin(), fila.entradas.end(),
                                   [](const auto& e) { return e.first == "costo_valor"; });
  const std::string* texto_unidad = fila.celda("unidad_medida").si_texto();
  // A unit cell that is not text becomes "", which the stock conversion below rejects as an
  // unknown unit.
  const std::string unidad = texto_unidad ? *texto_unidad : std::string();
  // Empty means the row has no pair and no costo_promedio is added; a null value inside means
  // there is a pair but no cost can be given.
  std::optional<ValorRespuesta> costo;
  if (con_par) {
    const int64_t* valor = fila.celda("costo_valor").si_entero();
    const int64_t* por_base = fila.celda("costo_por_base").si_entero();
    costo = ValorRespuesta::nulo();
    if (valor && por_base) {
      auto x = PROBAR(cantidades_plata::costo_por_base_float(cantidades_plata::CostoPar{*valor, *por_base}, unidad));
      if (x) costo = ValorRespuesta::calculado(*x);
    }
  }
  // Both quantities must be computed before the loop below, which moves the cells out of the row.
  const double stock = PROBAR(cantidad_base_a_valor(entero_o_cero(fila.celda("stock_base")), unidad));
  const double minimo = PROBAR(cantidad_base_a_valor(entero_o_cero(fila.celda("stock_minimo_base")), unidad));
  ValorRespuesta::Dict d;
  d.reserve(fila.entradas.size() + 3);
  for (auto& [columna, celda] : fila.entradas) {
    // Without costo_valor nothing is dropped, so a lone costo_por_base passes through as an
    // ordinary column.
    if (con_par && (columna == "costo_valor" || columna == "costo_por_base")) continue;
    d.push_back({std::move(columna), valor_sql_a_py(std::move(celda))});
  }
  if (costo) d.push_back({"costo_promedio", std::move(*costo)});
  d.push_back({"stock_actual", ValorRespuesta::calculado(stock)});
  d.push_back({"stock_minimo", ValorRespuesta::calculado(minimo)});
  return ValorRespuesta::dict(std::move(d));
}

puro::Resultado<std::string, ErrorNegocio> cantidad_base_a_texto(int64_t cantidad_base, std::string_view unidad) {
  auto u = puro::cantidades::buscar_unidad(unidad);
  if (!u) return puro::falla(cantidades_plata::error_cantidad_a_negocio(std::move(u).error()));
  const std::size_t d = puro::cantidades::decimales_de_unidad(**u);
  // The magnitude as unsigned, so that -2^63 has one too.
  const uint64_t magnitud = cantidad_base < 0 ? 0 - static_cast<uint64_t>(cantidad_base) : cantidad_base;
  std::string digitos = std::to_string(magnitud);
  // Pads so that one digit is left before the point. 1500 in kg, with six decimals, becomes
  // "0001500", which splits into "0" and "001500" and ends as "0.0015".
  if (digitos.size() < d + 1) digitos.insert(0, d + 1 - digitos.size(), '0');
  std::string entero = digitos.substr(0, digitos.size() - d);
  std::string fraccion = digitos.substr(digitos.size() - d);
  while (!fraccion.empty() && fraccion.back() == '0') fraccion.pop_back();
  const std::size_t primero = entero.find_first_not_of('0');
  entero = primero == std::string::npos ? "0" : entero.substr(primero);
  std::string r = fraccion.empty() ? entero : entero + "." + fraccion;
  // The sign goes on last, so the padding and cutting above see digits only.
  if (cantidad_base < 0 && r != "0") r.insert(0, "-");
  return r;
}

bool es_unidad_valida(const puro::ValorPy& valor) {
  const std::string* s = valor.como_str();
  return s && puro::cantidades::buscar_unidad(*s).ok();
}

// False covers two cases, different dimensions and a side that names no known unit, so a caller
// cannot tell them apart from the result.
bool unidades_compatibles(const puro::ValorPy& unidad_pedida, std::string_view unidad) {
  auto a = puro::cantidades::unidad_de_valor(unidad_pedida);
  auto b = puro::cantidades::buscar_unidad(unidad);
  return a && b && (*a)->dimension == (*b)->dimension;
}

}  // namespace nucleo::ingredientes
