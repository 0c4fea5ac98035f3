#include "nucleo/py/respuesta.h"

namespace nucleo {

ValorRespuesta valor_sql_a_py(ValorSql celda) {
  switch (celda.tipo()) {
    case ValorSql::Tipo::Int: return ValorRespuesta::entero(*celda.si_entero());
    case ValorSql::Tipo::Real: return ValorRespuesta::calculado(*celda.si_real());
    case ValorSql::Tipo::Text: return ValorRespuesta::texto(std::move(std::get<std::string>(celda.dato)));
    default: return ValorRespuesta::nulo();
  }
}

}  // namespace nucleo

namespace nucleo::py {

ValorRespuesta fila_a_respuesta(FilaPy fila) {
  ValorRespuesta::Dict d;
  d.reserve(fila.entradas.size());
  for (auto& [nombre, celda] : fila.entradas) d.push_back({std::move(nombre), valor_sql_a_py(std::move(celda))});
  return ValorRespuesta::dict(std::move(d));
}

ValorRespuesta filas_a_lista(std::vector<FilaPy> filas) {
  ValorRespuesta::Lista l;
  l.reserve(filas.size());
  for (auto& f : filas) l.push_back(fila_a_respuesta(std::move(f)));
  return ValorRespuesta::lista(std::move(l));
}

}  // namespace nucleo::py
