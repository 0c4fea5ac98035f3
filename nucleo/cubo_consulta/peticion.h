// What the sales cube reads from a request: the comma lists of measures and
// dimensions, the range of local days, the filters and the ordering, each
// with its refusals in Spanish, and the request as the route hands it over.
// Pasted purchases share the typed calendar date.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nucleo/error_negocio.h"
#include "puro/entero.h"
#include "puro/resultado.h"
#include "puro/tiempo.h"

namespace nucleo::cubo_consulta {

template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

// One value of a filter: the dimension has no value ("sin_dato"), an
// integer of any size (it must fit 64 bits once the SQL is built), or a
// text as written.
struct FiltroNulo {
  friend bool operator==(const FiltroNulo&, const FiltroNulo&) = default;
};
using ValorFiltro = std::variant<FiltroNulo, puro::Entero, std::string>;

struct FiltroCubo {
  std::string nombre;  // the query key without its "f."
  std::vector<ValorFiltro> valores;
};

// Local days of Paraguay, both included.
struct RangoCubo {
  puro::tiempo::Fecha desde;
  puro::tiempo::Fecha hasta;
};

// What the route hands to the cube.
struct ConsultaCubo {
  std::vector<std::string> medidas;         // read by lista_por_comas, in request order
  std::optional<std::string> dimensiones;   // the raw value; the cube reads it
  std::vector<FiltroCubo> filtros;          // in query order
  std::optional<RangoCubo> rango;
  std::optional<std::string> orden;         // the raw value; the cube reads it
};

struct CriterioOrden {
  std::string nombre;
  std::string_view sentido;  // "asc" or "desc"
  friend bool operator==(const CriterioOrden&, const CriterioOrden&) = default;
};

// The text as day "/" month "/" year (`dia_primero`) or year "-"
// month "-" day: the day 1 to 31 in one or two digits (a leading zero, or a
// blank before a lone digit), the month 1 to 12 in one or two, the year in
// exactly four; any decimal digit of Unicode counts where the value is free
// ("5/3/２０２４"). None for any other text, the year 0 or a day the month
// does not have.
std::optional<puro::tiempo::Fecha> fecha_de_texto(std::string_view texto, bool dia_primero);

// The names of a comma list, each stripped of white space, the empty ones
// dropped, in order; none reads as the empty list. A name given twice is
// refused with "{etiqueta}: hay un nombre repetido".
Res<std::vector<std::string>> lista_por_comas(const std::optional<std::string>& texto, std::string_view etiqueta);

// Both days or neither; an absent or empty value is no day. A value that
// neither form reads, then one day without the other, are refused.
Res<std::optional<RangoCubo>> leer_desde_hasta(const std::optional<std::string>& desde,
                                               const std::optional<std::string>& hasta);

// One piece of the filter on `nombre`, which must be a dimension:
// "sin_dato" is no value, a piece of an integer dimension must read as
// Python's int() reads a text, any other piece is the text unchanged.
Res<ValorFiltro> leer_valor_filtro(std::string_view nombre, std::string_view pieza);
// Every piece of the value split at each "," (empty pieces kept), read in
// order; the first refusal ends it.
Res<std::vector<ValorFiltro>> recoger_filtros(std::string_view nombre, std::string_view valor);

// The ordering items: none for an absent or empty text (the rows then come
// ordered by all dimensions), the empty list for a text of commas only.
// Each item is a name, optionally ":" and "asc" or "desc"; the name must be
// one of the request's dimensions or of its measures other than
// ticket_promedio.
Res<std::optional<std::vector<CriterioOrden>>> leer_orden(const std::optional<std::string>& orden,
                                                          const std::vector<std::string>& dimensiones,
                                                          const std::vector<std::string>& medidas);

// Valor "{etiqueta} «{nombre}» no existe. Las que hay: " and the valid names
// sorted by bytes, joined by ", ".
ErrorNegocio error_nombre_inexistente(std::string_view etiqueta, std::string_view nombre,
                                      std::vector<std::string_view> validos);

}  // namespace nucleo::cubo_consulta
