// The two queries of a cube request: the main one, one row per combination
// of dimension values, and the total, the same measures over the whole
// selection. Their text is made only of the catalogue's constant fragments
// and numbers written here; every value from the request is a parameter.
#pragma once

#include <string>
#include <vector>

#include "nucleo/cubo_consulta/catalogo.h"
#include "nucleo/cubo_consulta/peticion.h"
#include "nucleo/filas.h"

namespace nucleo::cubo_consulta {

struct SqlCubo {
  HechoCubo hecho;
  std::vector<std::string> dimensiones;     // in request order
  std::vector<std::string> medidas;         // requested, in request order
  std::vector<std::string> columnas_medida; // computed in SQL, in column order
  std::string principal;
  std::string total;
  std::vector<ValorSql> parametros;         // shared by both queries
};

// The filter's value as a parameter: none for "sin_dato", TEXT for a text
// of at most 100 characters, INTEGER within 64 bits; any other is refused.
Res<std::optional<ValorSql>> valor_filtro_a_parametro(const FiltroCubo& filtro, TipoFiltro tipo,
                                                      const ValorFiltro& valor);

// The queries of a request whose measures, dimensions (`dimensiones`, as
// read from it) and filters are known and of one fact; refuses a range that
// runs backwards or past the year 9999, a filter value the SQL cannot take,
// a filter without values and a bad ordering, in that order.
Res<SqlCubo> sql_cubo(const ConsultaCubo& consulta, std::vector<std::string> dimensiones);

}  // namespace nucleo::cubo_consulta
