#include "nucleo/inventario/explosion.h"

#include <algorithm>
#include <string>
#include <unordered_map>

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

// The refusal of a prepared item without lines (Interno when its name
// cannot be read).
ErrorNegocio sin_receta(Conexion& conexion, int64_t id_preparado) {
  auto nombre = fila_nombre_preparado(conexion, id_preparado);
  if (!nombre) return std::move(nombre).error();
  return ErrorNegocio::Valor("El preparado '" + nombre->value_or(std::to_string(id_preparado)) +
                             "' no tiene receta cargada: no se puede vender un plato que lo usa");
}

ErrorNegocio ciclo(int64_t id) {
  return ErrorNegocio::Valor("Ciclo de preparados detectado (id=" + std::to_string(id) +
                             "): un preparado no puede contenerse a sí mismo, ni directa ni indirectamente");
}

void sumar(std::vector<NecesidadIngrediente>& acumulador, int64_t id_ingrediente, const FraccionPy& cantidad) {
  auto ya = std::find_if(acumulador.begin(), acumulador.end(),
                         [&](const NecesidadIngrediente& n) { return n.id_ingrediente == id_ingrediente; });
  if (ya == acumulador.end())
    acumulador.push_back({id_ingrediente, cantidad});
  else
    ya->cantidad = cantidades_plata::sumar_fracciones({ya->cantidad.numerador, ya->cantidad.denominador},
                                                      {cantidad.numerador, cantidad.denominador});
}

// What one walk has exploded already: each prepared item met, with what
// one base unit of it needs, its ingredients in the order first met. An
// explosion is linear in its quantity, so a sub-preparation shared by many
// lines or branches is exploded once, and each use adds its quantity times
// that: the same entries, in the same order, as exploding it again. A
// prepared item is kept only once exploded whole, and then no cycle can be
// reached from it, so skipping it again changes no refusal either.
using Explotados = std::unordered_map<int64_t, std::vector<NecesidadIngrediente>>;

Res<puro::Nada> explotar_en(Conexion& conexion, const std::vector<LineaRecetaLeidaBd>& lineas,
                            const FraccionPy& multiplicador, std::vector<NecesidadIngrediente>& acumulador,
                            const std::vector<int64_t>& camino, bool con_merma, Explotados& explotados);

// One base unit of the prepared item, exploded once per walk.
Res<const std::vector<NecesidadIngrediente>*> por_unidad(Conexion& conexion, int64_t id,
                                                         const std::vector<int64_t>& camino, bool con_merma,
                                                         Explotados& explotados) {
  if (std::find(camino.begin(), camino.end(), id) != camino.end()) return falla(ciclo(id));
  if (auto visto = explotados.find(id); visto != explotados.end()) return &visto->second;
  std::vector<int64_t> debajo = camino;
  debajo.push_back(id);
  const auto lineas = PROBAR(leer_lineas_de_preparado(conexion, id));
  if (lineas.empty()) return falla(sin_receta(conexion, id));
  std::vector<NecesidadIngrediente> propias;
  PROBAR(explotar_en(conexion, lineas, puro::fraccion::desde_entero(1), propias, debajo, con_merma, explotados));
  // Node-based: the entry stays where it is as others are added.
  return &explotados.emplace(id, std::move(propias)).first->second;
}

Res<puro::Nada> explotar_en(Conexion& conexion, const std::vector<LineaRecetaLeidaBd>& lineas,
                            const FraccionPy& multiplicador, std::vector<NecesidadIngrediente>& acumulador,
                            const std::vector<int64_t>& camino, bool con_merma, Explotados& explotados) {
  for (const auto& l : lineas) {
    const FraccionPy cantidad = PROBAR(
        cantidad_linea_receta(multiplicador, l.cantidad_base, l.por_base, con_merma ? l.merma_puntos_basicos : 0));
    if (l.id_ingrediente) {
      sumar(acumulador, *l.id_ingrediente, cantidad);
    } else if (l.id_subreceta) {
      const auto* sub = PROBAR(por_unidad(conexion, *l.id_subreceta, camino, con_merma, explotados));
      for (const auto& n : *sub) sumar(acumulador, n.id_ingrediente, puro::fraccion::multiplicar(cantidad, n.cantidad));
    } else {
      return falla(ErrorNegocio::Interno("sin dueño de receta"));
    }
  }
  return puro::Nada{};
}

}  // namespace

Res<puro::Nada> explotar_receta(Conexion& conexion, std::optional<int64_t> id_producto,
                                std::optional<int64_t> id_preparado, const FraccionPy& multiplicador,
                                std::vector<NecesidadIngrediente>& acumulador, const std::vector<int64_t>& camino,
                                bool con_merma) {
  Explotados explotados;
  if (!id_preparado) {
    if (!id_producto) return falla(ErrorNegocio::Interno("sin dueño de receta"));
    const auto lineas = PROBAR(leer_lineas_de_producto(conexion, *id_producto));
    return explotar_en(conexion, lineas, multiplicador, acumulador, camino, con_merma, explotados);
  }
  const auto* propias = PROBAR(por_unidad(conexion, *id_preparado, camino, con_merma, explotados));
  for (const auto& n : *propias)
    sumar(acumulador, n.id_ingrediente, puro::fraccion::multiplicar(multiplicador, n.cantidad));
  return puro::Nada{};
}

Res<puro::Nada> explotar_lineas(Conexion& conexion, const std::vector<LineaRecetaLeidaBd>& lineas,
                                const FraccionPy& multiplicador, std::vector<NecesidadIngrediente>& acumulador,
                                const std::vector<int64_t>& camino, bool con_merma) {
  Explotados explotados;
  return explotar_en(conexion, lineas, multiplicador, acumulador, camino, con_merma, explotados);
}

}  // namespace nucleo::inventario
