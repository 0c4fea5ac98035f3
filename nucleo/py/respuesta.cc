/*
 * Converts database cells, whole rows and request values into ValorRespuesta trees. Rows reach
 * valor_sql_a_py cell by cell, either copied from a row that stays intact or moved out of one that
 * is given up; request values take their own recursive path.
 */
#include "nucleo/py/respuesta.h"

namespace nucleo {

ValorRespuesta valor_sql_a_py(ValorSql celda) {
  switch (celda.tipo()) {
    case ValorSql::Tipo::Int: return ValorRespuesta::entero(*celda.si_entero());
    case ValorSql::Tipo::Real: return ValorRespuesta::calculado(*celda.si_real());
    // The cell is taken by value so that its string can be moved out rather than copied.
    case ValorSql::Tipo::Text: return ValorRespuesta::texto(std::move(std::get<std::string>(celda.dato)));
    default: return ValorRespuesta::nulo();
  }
}

ValorRespuesta::Dict proyectar_fila(std::initializer_list<std::string_view> columnas, const FilaPy& fila) {
  ValorRespuesta::Dict d;
  d.reserve(columnas.size());
  // The row is const, so each cell is copied. A name listed twice gives two entries.
  for (std::string_view c : columnas) d.push_back({std::string(c), valor_sql_a_py(fila.celda(c))});
  return d;
}

}  // namespace nucleo

namespace nucleo::py {

ValorRespuesta fila_a_respuesta(FilaPy fila) {
  ValorRespuesta::Dict d;
  d.reserve(fila.entradas.size());
  // Names and cells are moved out of the row, which is this function's own copy; a caller that
  // still needs its row must not move it in.
  for (auto& [nombre, celda] : fila.entradas) d.push_back({std::move(nombre), valor_sql_a_py(std::move(celda))});
  return ValorRespuesta::dict(std::move(d));
}

ValorRespuesta filas_a_lista(std::vector<FilaPy> filas) {
  ValorRespuesta::Lista l;
  l.reserve(filas.size());
  for (auto& f : filas) l.push_back(fila_a_respuesta(std::move(f)));
  return ValorRespuesta::lista(std::move(l));
}

ValorRespuesta valor_a_respuesta(const puro::ValorPy& v) {
  using T = puro::ValorPy::Tipo;
  switch (v.tipo()) {
    case T::None: return ValorRespuesta::nulo();
    case T::Bool: return ValorRespuesta::booleano(*v.como_bool());
    case T::Int: return ValorRespuesta::entero(*v.como_int());
    case T::Float: return ValorRespuesta::calculado(*v.como_float());
    case T::Str: return ValorRespuesta::texto(*v.como_str());
    case T::List: {
      ValorRespuesta::Lista l;
      l.reserve(v.como_lista()->size());
      // Each level of nesting adds a level of recursion, so stack use grows with the depth of the
      // value.
      for (const auto& e : *v.como_lista()) l.push_back(valor_a_respuesta(e));
      return ValorRespuesta::lista(std::move(l));
    }
    case T::Dict: {
      ValorRespuesta::Dict d;
      d.reserve(v.como_dict()->size());
      for (const auto& e : *v.como_dict()) d.push_back({e.clave, valor_a_respuesta(e.valor)});
      return ValorRespuesta::dict(std::move(d));
    }
  }
  return ValorRespuesta::nulo();
}

}  // namespace nucleo::py
