#include "nucleo/inventario/explosion.h"

#include <algorithm>
#include <string>

#include "nucleo/cantidades_plata.h"
#include "nucleo/inventario/recetas.h"

namespace nucleo::inventario {
namespace {

using puro::falla;
using puro::fraccion::FraccionPy;

template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

Res<std::vector<LineaRecetaLeidaBd>> leer_lineas_de_preparado(Conexion& conexion, int64_t id_preparado) {
  return leer_lineas_receta(conexion,
                            "SELECT id_ingrediente, id_subreceta, cantidad_base, por_base, merma_puntos_basicos "
                            "FROM recetas WHERE id_preparado = ? ORDER BY id",
                            id_preparado);
}

Res<puro::Nada> sin_receta(Conexion& conexion, int64_t id_preparado) {
  const std::optional<std::string> nombre = PROBAR(fila_nombre_preparado(conexion, id_preparado));
  return falla(ErrorNegocio::Valor("El preparado '" + nombre.value_or(std::to_string(id_preparado)) +
                                   "' no tiene receta cargada: no se puede vender un plato que lo usa"));
}

}  // namespace

Res<puro::Nada> explotar_receta(Conexion& conexion, std::optional<int64_t> id_producto,
                                std::optional<int64_t> id_preparado, const FraccionPy& multiplicador,
                                std::vector<NecesidadIngrediente>& acumulador, const std::vector<int64_t>& camino,
                                bool con_merma) {
  if (!id_preparado) {
    if (!id_producto) return falla(ErrorNegocio::Interno("sin dueño de receta"));
    const auto lineas = PROBAR(leer_lineas_de_producto(conexion, *id_producto));
    return explotar_lineas(conexion, lineas, multiplicador, acumulador, camino, con_merma);
  }
  const int64_t id = *id_preparado;
  if (std::find(camino.begin(), camino.end(), id) != camino.end())
    return falla(ErrorNegocio::Valor("Ciclo de preparados detectado (id=" + std::to_string(id) +
                                     "): un preparado no puede contenerse a sí mismo, ni directa ni indirectamente"));
  std::vector<int64_t> debajo = camino;
  debajo.push_back(id);
  const auto lineas = PROBAR(leer_lineas_de_preparado(conexion, id));
  if (lineas.empty()) return sin_receta(conexion, id);
  return explotar_lineas(conexion, lineas, multiplicador, acumulador, debajo, con_merma);
}

Res<puro::Nada> explotar_lineas(Conexion& conexion, const std::vector<LineaRecetaLeidaBd>& lineas,
                                const FraccionPy& multiplicador, std::vector<NecesidadIngrediente>& acumulador,
                                const std::vector<int64_t>& camino, bool con_merma) {
  for (const auto& l : lineas) {
    const FraccionPy cantidad = PROBAR(
        cantidad_linea_receta(multiplicador, l.cantidad_base, l.por_base, con_merma ? l.merma_puntos_basicos : 0));
    if (l.id_ingrediente) {
      auto ya = std::find_if(acumulador.begin(), acumulador.end(),
                             [&](const NecesidadIngrediente& n) { return n.id_ingrediente == *l.id_ingrediente; });
      if (ya == acumulador.end())
        acumulador.push_back({*l.id_ingrediente, cantidad});
      else
        ya->cantidad = cantidades_plata::sumar_fracciones({ya->cantidad.numerador, ya->cantidad.denominador},
                                                          {cantidad.numerador, cantidad.denominador});
    } else if (l.id_subreceta) {
      PROBAR(explotar_receta(conexion, std::nullopt, l.id_subreceta, cantidad, acumulador, camino, con_merma));
    } else {
      return falla(ErrorNegocio::Interno("sin dueño de receta"));
    }
  }
  return puro::Nada{};
}

}  // namespace nucleo::inventario
