#include "nucleo/cubo_consulta/peticion.h"

#include <vector>

#include "puro/tiempo_texto.h"

namespace nucleo::cubo_consulta {

std::optional<puro::tiempo::Fecha> fecha_de_texto(std::string_view texto, bool dia_primero) {
  using namespace puro::tiempo;
  // strptime's own expressions for %d, %m and %Y are the forms accepted.
  static const PatronFecha kDiaPrimero = *compilar_patron("%d/%m/%Y");
  static const PatronFecha kAnioPrimero = *compilar_patron("%Y-%m-%d");
  const std::vector<char32_t> puntos = puntos_de_texto(texto).puntos;
  const Coincidencia m = coincidir_patron(dia_primero ? kDiaPrimero : kAnioPrimero, puntos, 0);
  if (!m.coincide || m.fin != puntos.size()) return std::nullopt;
  auto grupo = [&](std::size_t g) { return valor_de_grupo(puntos, m.grupos[g]); };
  auto fecha = dia_primero ? fecha_py(grupo(2), grupo(1), grupo(0)) : fecha_py(grupo(0), grupo(1), grupo(2));
  if (!fecha) return std::nullopt;
  return *fecha;
}

}  // namespace nucleo::cubo_consulta
