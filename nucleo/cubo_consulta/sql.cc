/*
 * Builds the two SELECT statements of a cube request together with the parameter list they share.
 * sql_cubo settles which measures become columns, gathers the conditions, resolves the ordering
 * and then wraps both statements around one FROM and WHERE. Parameters are pushed in the order in
 * which their placeholders appear in the text, so conditions and values must be added in step.
 * Catalogue lookups are dereferenced directly, hence names have to be known before the call.
 */
#include "nucleo/cubo_consulta/sql.h"

#include <algorithm>
#include <utility>

#include "nucleo/periodo_largo.h"
#include "puro/pyrepr.h"
#include "puro/pytexto.h"
#include "puro/tiempo.h"

namespace nucleo::cubo_consulta {

namespace {

// "1, 2, ..., n".
std::string posiciones(std::size_t n) {
  std::string texto;
  for (std::size_t i = 1; i <= n; ++i) texto += (i > 1 ? ", " : "") + std::to_string(i);
  return texto;
}

using puro::pytexto::unir;

// "(expr IS NULL OR expr IN (?,?))" with the filter's parameters appended.
Res<std::string> condicion_de_filtro(const FiltroCubo& filtro, std::vector<ValorSql>& parametros) {
  const DimensionCubo& dimension = *dimension_cubo(filtro.nombre);
  // NULL never matches an IN list in SQL, so "sin_dato" is set aside and becomes its own IS NULL
  // test.
  bool con_nulo = false;
  std::vector<ValorSql> valores;
  for (const ValorFiltro& v : filtro.valores) {
    std::optional<ValorSql> p = PROBAR(valor_filtro_a_parametro(filtro, dimension.filtro, v));
    if (p)
      valores.push_back(std::move(*p));
    else
      con_nulo = true;
  }
  // Without values there would be neither test and the condition would be "()", which is not valid
  // SQL.
  if (filtro.valores.empty())
    return puro::falla(ErrorNegocio::Valor("El filtro «" + filtro.nombre + "» no trae ningún valor"));
  std::vector<std::string> partes;
  if (con_nulo) partes.push_back(std::string(dimension.sql) + " IS NULL");
  if (!valores.empty())
    partes.push_back(std::string(dimension.sql) + " IN (" + marcadores_de_parametros(valores.size()) + ")");
  std::move(valores.begin(), valores.end(), std::back_inserter(parametros));
  // The parentheses keep the OR inside this filter once the conditions are joined with AND.
  return "(" + unir(partes, " OR ") + ")";
}

// The ORDER BY items: every dimension ascending when no ordering was asked
// for, else each item as its column's position and direction.
Res<std::vector<std::string>> items_de_orden(const ConsultaCubo& consulta, const SqlCubo& sql) {
  // The requested measures are passed, not the computed columns, so a base column added for
  // ticket_promedio cannot be ordered by unless it was asked for.
  auto criterios = PROBAR(leer_orden(consulta.orden, sql.dimensiones, sql.medidas));
  if (!criterios) return std::vector<std::string>{posiciones(sql.dimensiones.size())};
  std::vector<std::string> items;
  for (const CriterioOrden& c : *criterios) {
    // Dimensions are selected first, so measure positions start after them. With dimensions dia,
    // plato and columns importe, tickets, importe is 2 + 0 + 1 = 3. The search runs over the
    // columns because their order can differ from that of the requested measures.
    const std::size_t d = posicion_de(sql.dimensiones, c.nombre);
    const std::size_t posicion =
        d < sql.dimensiones.size() ? d + 1 : sql.dimensiones.size() + posicion_de(sql.columnas_medida, c.nombre) + 1;
    items.push_back(std::to_string(posicion) + " " + std::string(c.sentido));
  }
  return items;
}

}  // namespace

Res<std::optional<ValorSql>> valor_filtro_a_parametro(const FiltroCubo& filtro, TipoFiltro tipo,
                                                      const ValorFiltro& valor) {
  // An empty optional is a success: it tells the caller to test for NULL instead of binding a
  // value.
  if (std::holds_alternative<FiltroNulo>(valor)) return std::optional<ValorSql>();
  if (const std::string* t = std::get_if<std::string>(&valor); t && tipo == TipoFiltro::Texto) {
    if (puro::pytexto::contar_caracteres(*t) > 100)
      return puro::falla(ErrorNegocio::Valor("El filtro «" + filtro.nombre + "» tiene que ser un texto corto (recibido " +
                                             puro::pyrepr::repr_texto(*t) + ")"));
    return std::optional<ValorSql>(ValorSql::texto(*t));
  }
  if (const puro::Entero* n = std::get_if<puro::Entero>(&valor); n && tipo == TipoFiltro::Entero) {
    // Entero has no fixed size, so 9223372036854775808, one past the largest int64_t, gets this
    // far and is refused here.
    const std::optional<int64_t> i = puro::a_i64(*n);
    if (!i)
      return puro::falla(
          ErrorNegocio::Valor("El filtro «" + filtro.nombre + "» está fuera de rango (recibido " + n->str() + ")"));
    return std::optional<ValorSql>(ValorSql::entero(*i));
  }
  // Reached when the value's type is not the dimension's, which points to how the filter was built
  // rather than to what the user typed; hence the internal class.
  return puro::falla(ErrorNegocio::Interno("filtro de tipo cruzado"));
}

Res<SqlCubo> sql_cubo(const ConsultaCubo& consulta, std::vector<std::string> dimensiones) {
  // At least one measure is required. The first one's fact serves for all, since they share it.
  SqlCubo sql{medida_cubo(consulta.medidas.front())->hecho, std::move(dimensiones), consulta.medidas, {}, {}, {}, {}};
  for (const std::string& m : sql.medidas)
    if (!medida_cubo(m)->sql.empty()) sql.columnas_medida.push_back(m);
  // The average is derived from importe and tickets, so whichever was not requested is added at
  // the end. For ticket_promedio, importe the columns are importe, tickets.
  if (contiene(sql.medidas, "ticket_promedio"))
    for (const char* base : {"importe", "tickets"})
      if (!contiene(sql.medidas, base)) sql.columnas_medida.emplace_back(base);

  std::vector<std::string> condiciones{"v.estado = 'pagada'"};
  if (const auto& rango = consulta.rango) {
    if (rango->hasta < rango->desde)
      return puro::falla(ErrorNegocio::Valor("la fecha 'desde' (" + puro::tiempo::fecha_dd_mm_aaaa(rango->desde) +
                                             ") es posterior a 'hasta' (" +
                                             puro::tiempo::fecha_dd_mm_aaaa(rango->hasta) + ")"));
    // The upper bound is the next day's midnight, excluded: for 31/03/2024 it is 2024-04-01
    // 00:00:00, so a sale at 23:59:59 still counts. After 9999-12-31 there is no next day.
    auto siguiente = puro::tiempo::sumar_dias(rango->hasta, 1);
    if (!siguiente) return puro::falla(error_periodo_demasiado_largo());
    // Whole local days, compared as texts with the sale's local time.
    condiciones.emplace_back("v.fecha_local >= ? AND v.fecha_local < ?");
    sql.parametros.push_back(ValorSql::texto(puro::tiempo::fecha_hora_texto(rango->desde, 0)));
    sql.parametros.push_back(ValorSql::texto(puro::tiempo::fecha_hora_texto(*siguiente, 0)));
  }
  for (const FiltroCubo& f : consulta.filtros) condiciones.push_back(PROBAR(condicion_de_filtro(f, sql.parametros)));
  // Read even without dimensions, so that a bad ordering is refused although a good one would add
  // nothing.
  const std::vector<std::string> orden = PROBAR(items_de_orden(consulta, sql));

  std::vector<std::string_view> nombres(sql.dimensiones.begin(), sql.dimensiones.end());
  // Filtered dimensions bring the joins their expressions need even when they are not selected.
  for (const FiltroCubo& f : consulta.filtros) nombres.push_back(f.nombre);
  const std::string resto = " " + clausula_from(sql.hecho, nombres) + " WHERE " + unir(condiciones, " AND ");

  std::vector<std::string> seleccion, expresiones;
  for (std::size_t i = 0; i < sql.dimensiones.size(); ++i)
    seleccion.push_back(std::string(dimension_cubo(sql.dimensiones[i])->sql) + " AS d" + std::to_string(i));
  for (std::size_t i = 0; i < sql.columnas_medida.size(); ++i) {
    expresiones.emplace_back(medida_cubo(sql.columnas_medida[i])->sql);
    seleccion.push_back(expresiones.back() + " AS m" + std::to_string(i));
  }
  sql.principal = "SELECT " + unir(seleccion, ", ") + resto;
  if (!sql.dimensiones.empty()) {
    sql.principal += " GROUP BY " + posiciones(sql.dimensiones.size());
    // The list is empty for an ordering such as ",,", and then no ORDER BY is written.
    if (!orden.empty()) sql.principal += " ORDER BY " + unir(orden, ", ");
  }
  // With no GROUP BY the aggregates give a single row, in the order of the measure columns.
  sql.total = "SELECT " + unir(expresiones, ", ") + resto;
  return sql;
}

}  // namespace nucleo::cubo_consulta
