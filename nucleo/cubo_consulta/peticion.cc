/*
 * Turns the raw texts of a request into typed values for the cube, or into a Valor error with a
 * Spanish message. Lists, filters and ordering all start from partir, which keeps empty pieces,
 * and each reader then decides whether an empty piece is skipped or has meaning. Dates go through
 * fecha_de_texto in one of two written forms. leer_orden checks names against the dimensions and
 * measures already read, so those lists must be ready before it is called.
 */
#include "nucleo/cubo_consulta/peticion.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "nucleo/cubo_consulta/catalogo.h"
#include "nucleo/py.h"
#include "puro/pyrepr.h"
#include "puro/pytexto.h"
#include "puro/tiempo_texto.h"

namespace nucleo::cubo_consulta {

namespace {

// texto.split(sep): every piece, the empty ones too.
std::vector<std::string_view> partir(std::string_view texto, char sep) {
  // The pieces are views into texto, which must outlive them. An empty text gives one empty piece,
  // and "a," gives "a" and "": after a final separator inicio equals the size, which find and
  // substr both accept.
  std::vector<std::string_view> partes;
  for (std::size_t inicio = 0;;) {
    const std::size_t fin = texto.find(sep, inicio);
    partes.push_back(texto.substr(inicio, fin == std::string_view::npos ? std::string_view::npos : fin - inicio));
    if (fin == std::string_view::npos) return partes;
    inicio = fin + 1;
  }
}

Res<std::optional<puro::tiempo::Fecha>> leer_fecha(std::string_view parametro, const std::optional<std::string>& texto) {
  if (!texto || texto->empty()) return std::optional<puro::tiempo::Fecha>();
  // The forms use different separators, so a text can fit only one of them and the order of the
  // two tries can't change the result.
  auto fecha = fecha_de_texto(*texto, true);
  if (!fecha) fecha = fecha_de_texto(*texto, false);
  if (!fecha)
    return puro::falla(ErrorNegocio::Valor("'" + std::string(parametro) + "' inválida (" +
                                           puro::pyrepr::repr_texto(*texto) + "): usá dd/mm/aaaa o aaaa-mm-dd"));
  return fecha;
}

}  // namespace

std::optional<puro::tiempo::Fecha> fecha_de_texto(std::string_view texto, bool dia_primero) {
  using namespace puro::tiempo;
  // strptime's own expressions for %d, %m and %Y are the forms accepted.
  static const PatronFecha kDiaPrimero = *compilar_patron("%d/%m/%Y");
  static const PatronFecha kAnioPrimero = *compilar_patron("%Y-%m-%d");
  // Matching works on code points, not bytes, because digits outside ASCII take several bytes in
  // UTF-8.
  const std::vector<char32_t> puntos = puntos_de_texto(texto).puntos;
  const Coincidencia m = coincidir_patron(dia_primero ? kDiaPrimero : kAnioPrimero, puntos, 0);
  // The match must reach the end of the text, so "05/03/2024x" is refused although its start fits.
  if (!m.coincide || m.fin != puntos.size()) return std::nullopt;
  auto grupo = [&](std::size_t g) { return valor_de_grupo(puntos, m.grupos[g]); };
  // Groups are numbered as they stand in the pattern, while fecha_py takes year, month, day; hence
  // the reversed groups for the day-first form. "31/02/2024" fits the pattern but yields no date
  // here.
  auto fecha = dia_primero ? fecha_py(grupo(2), grupo(1), grupo(0)) : fecha_py(grupo(0), grupo(1), grupo(2));
  if (!fecha) return std::nullopt;
  return *fecha;
}

Res<std::vector<std::string>> lista_por_comas(const std::optional<std::string>& texto, std::string_view etiqueta) {
  std::vector<std::string> nombres;
  if (!texto) return nombres;
  for (std::string_view parte : partir(*texto, ',')) {
    // Stripping comes before the empty and duplicate checks, so "a, ,b" gives two names and "a, a"
    // is a repeat. Whether a name exists is not checked here.
    const std::string_view nombre = puro::pytexto::strip(parte);
    if (nombre.empty()) continue;
    if (contiene(nombres, nombre))
      return puro::falla(ErrorNegocio::Valor(std::string(etiqueta) + ": hay un nombre repetido"));
    nombres.emplace_back(nombre);
  }
  return nombres;
}

Res<std::optional<RangoCubo>> leer_desde_hasta(const std::optional<std::string>& desde,
                                               const std::optional<std::string>& hasta) {
  // Both texts are read before the pairing check, so an unreadable hasta is reported as such even
  // when desde is missing.
  const auto d = PROBAR(leer_fecha("desde", desde));
  const auto h = PROBAR(leer_fecha("hasta", hasta));
  if (d.has_value() != h.has_value()) return puro::falla(ErrorNegocio::Valor("desde y hasta van juntos"));
  if (!d) return std::optional<RangoCubo>();
  return std::optional<RangoCubo>(RangoCubo{*d, *h});
}

Res<ValorFiltro> leer_valor_filtro(std::string_view nombre, std::string_view pieza) {
  const DimensionCubo* dimension = dimension_cubo(nombre);
  if (!dimension) return puro::falla(error_nombre_inexistente("El filtro", nombre, nombres_de_dimensiones()));
  // Tested before the dimension's type, so "sin_dato" means no value for integer and text
  // dimensions alike, and can't be used as a literal text.
  if (pieza == "sin_dato") return ValorFiltro(FiltroNulo{});
  if (dimension->filtro == TipoFiltro::Texto) return ValorFiltro(std::string(pieza));
  auto n = py::int_de_texto(pieza);
  if (!n)
    return puro::falla(ErrorNegocio::Valor("El filtro «" + std::string(nombre) + "» tiene que ser un número (recibido " +
                                           puro::pyrepr::repr_texto(pieza) + ")"));
  return ValorFiltro(std::move(*n));
}

Res<std::vector<ValorFiltro>> recoger_filtros(std::string_view nombre, std::string_view valor) {
  std::vector<ValorFiltro> valores;
  // Empty pieces reach leer_valor_filtro: "3,,5" is refused on an integer dimension, while on a
  // text dimension the middle piece is a filter for the empty text.
  for (std::string_view pieza : partir(valor, ',')) valores.push_back(PROBAR(leer_valor_filtro(nombre, pieza)));
  return valores;
}

Res<std::optional<std::vector<CriterioOrden>>> leer_orden(const std::optional<std::string>& orden,
                                                          const std::vector<std::string>& dimensiones,
                                                          const std::vector<std::string>& medidas) {
  if (!orden || orden->empty()) return std::optional<std::vector<CriterioOrden>>();
  std::vector<CriterioOrden> criterios;
  for (std::string_view item : partir(*orden, ',')) {
    if (item.empty()) continue;
    const std::vector<std::string_view> partes = partir(item, ':');
    // "mozo" alone is ascending, but "mozo:" has a second, empty part and is refused. Items are
    // not stripped, unlike the names from lista_por_comas, so a blank after a comma stays part of
    // the name.
    const std::string_view sentido = partes.size() > 1 ? partes[1] : "asc";
    if (sentido != "asc" && sentido != "desc")
      return puro::falla(ErrorNegocio::Valor("El sentido del orden es 'asc' o 'desc' (recibido " +
                                             puro::pyrepr::repr_texto(sentido) + ")"));
    const std::string_view nombre = partes[0];
    const bool es_dimension = contiene(dimensiones, nombre);
    // ticket_promedio is computed in medidas_de_fila after the rows have been read, so the query
    // has no such column to order by.
    const bool es_medida = nombre != "ticket_promedio" && contiene(medidas, nombre);
    if (!es_dimension && !es_medida)
      return puro::falla(ErrorNegocio::Valor(
          "Sólo se ordena por una dimensión o una medida pedida, y ticket_promedio no (se deriva): «" +
          std::string(nombre) + "» no se puede"));
    // CriterioOrden keeps sentido as a view, so it is given a literal, which lives as long as the
    // program; a view into orden would dangle once that text is gone.
    criterios.push_back({std::string(nombre), sentido == "asc" ? std::string_view("asc") : std::string_view("desc")});
  }
  return std::optional<std::vector<CriterioOrden>>(std::move(criterios));
}

ErrorNegocio error_nombre_inexistente(std::string_view etiqueta, std::string_view nombre,
                                      std::vector<std::string_view> validos) {
  // validos is taken by value, so sorting leaves the caller's list as it was. Names b and a are
  // listed as "a, b", whatever order they came in.
  std::sort(validos.begin(), validos.end());
  std::string mensaje = std::string(etiqueta) + " «" + std::string(nombre) + "» no existe. Las que hay: ";
  for (std::size_t i = 0; i < validos.size(); ++i) {
    if (i) mensaje += ", ";
    mensaje += validos[i];
  }
  return ErrorNegocio::Valor(std::move(mensaje));
}

}  // namespace nucleo::cubo_consulta
