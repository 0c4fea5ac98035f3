/*
 * Finds the products that consume an ingredient and the stations those products belong to.
 * UsosDeRecetas::leer turns the recipe table into two maps from component to line owners, and the
 * recursive walk then uses only those maps, with no further queries. The walk starts in the
 * ingredient map and climbs through the prepared-item map, sharing one visited set and one product
 * list across all its calls. estaciones_que_usan runs that walk and then asks the database once
 * for the stations of the products found.
 */
#include "nucleo/ingredientes/uso.h"

#include <algorithm>
#include <string>

#include "nucleo/filas.h"
#include "nucleo/py/respuesta.h"

namespace nucleo::ingredientes {

puro::Resultado<UsosDeRecetas, ErrorNegocio> UsosDeRecetas::leer(const Conexion& conexion) {
  UsosDeRecetas u;
  // Reading in id order fixes the order of every list, and through it the order in which the walk
  // finds products.
  for (const FilaPy& f : PROBAR(leer_filas(conexion,
                                           "SELECT id_producto, id_preparado, id_ingrediente, id_subreceta FROM "
                                           "recetas ORDER BY id"))) {
    DuenoLinea d;
    if (const int64_t* p = f.celda("id_producto").si_entero()) d.producto = *p;
    if (const int64_t* p = f.celda("id_preparado").si_entero()) d.preparado = *p;
    // The two tests are independent: a line with both component cells filled is listed under both,
    // and one with neither is listed nowhere.
    if (const int64_t* i = f.celda("id_ingrediente").si_entero()) u.por_ingrediente_[*i].push_back(d);
    if (const int64_t* s = f.celda("id_subreceta").si_entero()) u.por_subreceta_[*s].push_back(d);
  }
  return u;
}

// An id without lines gets a shared empty vector, so the caller can loop without a check. The
// reference otherwise points into this object, which must outlive its use.
const std::vector<DuenoLinea>& UsosDeRecetas::de(Componente columna, int64_t id) const {
  static const std::vector<DuenoLinea> ninguno;
  const auto& mapa = columna == Componente::Ingrediente ? por_ingrediente_ : por_subreceta_;
  auto it = mapa.find(id);
  return it == mapa.end() ? ninguno : it->second;
}

puro::Resultado<puro::Nada, ErrorNegocio> productos_que_usan_ingrediente(const UsosDeRecetas& usos,
                                                                        Componente columna, int64_t id,
                                                                        std::unordered_set<int64_t>& recorridos,
                                                                        int profundidad,
                                                                        std::vector<int64_t>& productos,
                                                                        int64_t id_raiz) {
  // The ingredient is level 0 and the k-th prepared item of a chain is level k, so item 200 is
  // still walked and item 201 fails.
  if (profundidad > kProfundidadReceta)
    return puro::falla(ErrorNegocio::Interno(
        "ErrorProfundidadReceta: _productos_que_usan_ingrediente: pasó los " + std::to_string(kProfundidadReceta) +
        " niveles derivando el ingrediente " + std::to_string(id_raiz)));
  for (const DuenoLinea& d : usos.de(columna, id)) {
    if (d.producto) {
      // The linear search keeps first-found order; the same product may arrive through several
      // lines or prepared items.
      if (std::find(productos.begin(), productos.end(), *d.producto) == productos.end())
        productos.push_back(*d.producto);
      // A product ends its branch, and the line's preparado is ignored even when that cell is
      // filled too.
      continue;
    }
    // The item is marked before its owners are walked. With A inside B and B inside A, the second
    // arrival at A finds it marked and stops; marking afterwards would recurse up to the depth
    // limit.
    if (!recorridos.insert(d.preparado).second) continue;
    PROBAR(productos_que_usan_ingrediente(usos, Componente::Subreceta, d.preparado, recorridos, profundidad + 1,
                                          productos, id_raiz));
  }
  return puro::Nada{};
}

puro::Resultado<ValorRespuesta::Dict, ErrorNegocio> estaciones_que_usan(const Conexion& conexion,
                                                                       const UsosDeRecetas& usos,
                                                                       int64_t id_ingrediente) {
  std::unordered_set<int64_t> recorridos;
  std::vector<int64_t> productos;
  PROBAR(productos_que_usan_ingrediente(usos, Componente::Ingrediente, id_ingrediente, recorridos, 0, productos,
                                        id_ingrediente));
  auto respuesta = [](ValorRespuesta::Lista estaciones, bool todas) {
    return ValorRespuesta::Dict{{"estaciones", ValorRespuesta::lista(std::move(estaciones))},
                                {"todas", ValorRespuesta::booleano(todas)}};
  };
  // No product at all gives todas false, unlike the exit below for a product without a station.
  if (productos.empty()) return respuesta({}, false);
  std::vector<ValorSql> ids;
  ids.reserve(productos.size());
  for (int64_t p : productos) ids.push_back(ValorSql::entero(p));
  // The LEFT JOIN keeps products whose station is null or whose station row is gone; an inner join
  // would drop both and hide the cases handled below.
  const std::vector<FilaPy> filas = PROBAR(leer_filas(conexion,
                                                      "SELECT DISTINCT p.id_estacion, e.nombre_interno FROM productos p "
                                                      "LEFT JOIN estaciones e ON e.id = p.id_estacion WHERE p.id IN (" +
                                                          marcadores_de_parametros(ids.size()) + ")",
                                                      ids));
  struct Estacion {
    ValorSql id, nombre;
  };
  std::vector<Estacion> estaciones;
  for (const FilaPy& f : filas) {
    const ValorSql& id = f.celda("id_estacion");
    // One product without a station decides the answer, so stations already collected are
    // discarded.
    if (id.tipo() == ValorSql::Tipo::Null) return respuesta({}, true);
    auto e = std::find_if(estaciones.begin(), estaciones.end(), [&](const Estacion& x) { return x.id == id; });
    if (e == estaciones.end())
      estaciones.push_back({id, f.celda("nombre_interno")});
    else
      e->nombre = f.celda("nombre_interno");
  }
  if (estaciones.size() > 1) {
    // Checked before sorting because the comparison dereferences si_texto(). A single station
    // skips this block and may keep a null name.
    if (std::any_of(estaciones.begin(), estaciones.end(), [](const Estacion& e) { return !e.nombre.si_texto(); }))
      return puro::falla(ErrorNegocio::Interno("TypeError: '<' not supported between instances"));
    // Names compare byte by byte, so capitals come before lower-case letters: "Zeta" would precede
    // "barra".
    std::stable_sort(estaciones.begin(), estaciones.end(), [](const Estacion& a, const Estacion& b) {
      return *a.nombre.si_texto() < *b.nombre.si_texto();
    });
  }
  ValorRespuesta::Lista lista;
  for (Estacion& e : estaciones)
    lista.push_back(ValorRespuesta::dict(
        {{"id", valor_sql_a_py(std::move(e.id))}, {"nombre_interno", valor_sql_a_py(std::move(e.nombre))}}));
  return respuesta(std::move(lista), false);
}

}  // namespace nucleo::ingredientes
