#include "nucleo/ingredientes/uso.h"

#include <algorithm>
#include <string>

#include "nucleo/filas.h"
#include "nucleo/py/respuesta.h"

namespace nucleo::ingredientes {

puro::Resultado<puro::Nada, ErrorNegocio> productos_que_usan_ingrediente(Conexion& conexion, Componente columna,
                                                                        int64_t id,
                                                                        std::unordered_set<int64_t>& recorridos,
                                                                        int profundidad, std::vector<int64_t>& productos,
                                                                        int64_t id_raiz) {
  if (profundidad > kProfundidadReceta)
    return puro::falla(ErrorNegocio::Interno(
        "ErrorProfundidadReceta: _productos_que_usan_ingrediente: pasó los " + std::to_string(kProfundidadReceta) +
        " niveles derivando el ingrediente " + std::to_string(id_raiz)));
  const std::vector<FilaPy> filas = PROBAR(leer_cacheada(
      conexion,
      columna == Componente::Ingrediente ? "SELECT id_producto, id_preparado FROM recetas WHERE id_ingrediente = ?"
                                         : "SELECT id_producto, id_preparado FROM recetas WHERE id_subreceta = ?",
      {ValorSql::entero(id)}));
  for (const FilaPy& f : filas) {
    if (const int64_t* producto = f.celda("id_producto").si_entero()) {
      if (std::find(productos.begin(), productos.end(), *producto) == productos.end()) productos.push_back(*producto);
      continue;
    }
    const int64_t* p = f.celda("id_preparado").si_entero();
    const int64_t preparado = p ? *p : 0;
    if (!recorridos.insert(preparado).second) continue;
    PROBAR(productos_que_usan_ingrediente(conexion, Componente::Subreceta, preparado, recorridos, profundidad + 1,
                                          productos, id_raiz));
  }
  return puro::Nada{};
}

puro::Resultado<ValorRespuesta::Dict, ErrorNegocio> estaciones_que_usan(Conexion& conexion, int64_t id_ingrediente) {
  std::unordered_set<int64_t> recorridos;
  std::vector<int64_t> productos;
  PROBAR(productos_que_usan_ingrediente(conexion, Componente::Ingrediente, id_ingrediente, recorridos, 0, productos,
                                        id_ingrediente));
  auto respuesta = [](ValorRespuesta::Lista estaciones, bool todas) {
    return ValorRespuesta::Dict{{"estaciones", ValorRespuesta::lista(std::move(estaciones))},
                                {"todas", ValorRespuesta::booleano(todas)}};
  };
  if (productos.empty()) return respuesta({}, false);
  std::string sql =
      "SELECT DISTINCT p.id_estacion, e.nombre_interno FROM productos p LEFT JOIN estaciones e ON e.id = "
      "p.id_estacion WHERE p.id IN (";
  std::vector<ValorSql> ids;
  ids.reserve(productos.size());
  for (int64_t p : productos) {
    sql += ids.empty() ? "?" : ",?";
    ids.push_back(ValorSql::entero(p));
  }
  sql += ")";
  const std::vector<FilaPy> filas = PROBAR(leer_filas(conexion, sql, ids));
  struct Estacion {
    ValorSql id, nombre;
  };
  std::vector<Estacion> estaciones;
  for (const FilaPy& f : filas) {
    const ValorSql& id = f.celda("id_estacion");
    if (id.tipo() == ValorSql::Tipo::Null) return respuesta({}, true);
    auto e = std::find_if(estaciones.begin(), estaciones.end(), [&](const Estacion& x) { return x.id == id; });
    if (e == estaciones.end())
      estaciones.push_back({id, f.celda("nombre_interno")});
    else
      e->nombre = f.celda("nombre_interno");
  }
  if (estaciones.size() > 1) {
    if (std::any_of(estaciones.begin(), estaciones.end(), [](const Estacion& e) { return !e.nombre.si_texto(); }))
      return puro::falla(ErrorNegocio::Interno("TypeError: '<' not supported between instances"));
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
