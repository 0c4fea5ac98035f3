/*
 * Lists, creates and reorders product categories in a tree of two levels held in one table, where
 * a null id_padre marks a top category. Creation cleans the name, checks the parent and places the
 * new row using the next position among its siblings. Reordering checks the whole list before the
 * first update, then returns a fresh listing.
 */
#include "nucleo/catalogo/categorias.h"

#include <algorithm>
#include <optional>
#include <string>

#include "nucleo/a_negocio.h"
#include "nucleo/catalogo/apoyo.h"
#include "nucleo/productos.h"
#include "nucleo/py.h"
#include "nucleo/py/respuesta.h"
#include "puro/pytexto.h"

namespace nucleo::catalogo {

Res<ValorRespuesta> listar_categorias(const std::filesystem::path& ruta) {
  // Subtypes sort under their parent's orden and name, and id_padre IS NOT NULL puts the parent
  // first. With tops A (1) and B (2) and a subtype of B at 1, the result is A, B, subtype. The
  // self join looks up one level, which suffices for two.
  auto filas = PROBAR(consultar_filas(
      ruta,
      "SELECT c.id, c.nombre, c.id_padre, c.orden, p.nombre AS padre FROM categorias_productos c "
      "LEFT JOIN categorias_productos p ON p.id = c.id_padre "
      "ORDER BY COALESCE(p.orden, c.orden), COALESCE(p.nombre, c.nombre), c.id_padre IS NOT NULL, c.orden, c.nombre"));
  return py::filas_a_lista(std::move(filas));
}

Res<int64_t> crear_categoria(const std::filesystem::path& ruta, const ValorPy& nombre, const ValorPy& id_padre) {
  // Emptiness is tested on the cleaned text, and that same text is what gets stored.
  const std::string limpio = PROBAR(py::texto_limpio(&nombre));
  if (limpio.empty()) return falla(valor("Falta el nombre de la categoría"));
  return insertar_categoria(ruta, id_padre, limpio);
}

Res<int64_t> insertar_categoria(const std::filesystem::path& ruta, const ValorPy& id_padre, const std::string& nombre) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<int64_t> {
    ValorSql padre = ValorSql::nulo();
    std::optional<int64_t> padre_entero;
    if (!id_padre.es(ValorPy::Tipo::None)) {
      padre = PROBAR(py::valor_a_parametro_sql(id_padre));
      // SQLite's affinity decides the match ("4" and 4.0 find category 4);
      // the id it found is what the new row stores and counts under.
      auto fila = PROBAR(leer_una_fila(s.conexion, "SELECT id, id_padre FROM categorias_productos WHERE id = ?", {padre}));
      if (!fila) return falla(valor("Categoría padre " + py::texto_de_valor(id_padre) + " no existe"));
      // A parent that has its own parent would start a third level.
      if (fila->celda("id_padre").tipo() != ValorSql::Tipo::Null)
        return falla(valor("Máximo dos niveles: el padre elegido ya es un subtipo"));
      padre_entero = py::fila_buscar(*fila, "id");
    }
    // padre_entero stays empty for a top category, so its position is worked out among the tops.
    const int64_t orden =
        PROBAR(productos::siguiente_orden(s, productos::Hermanos::CategoriasDePadre, padre_entero));
    const Ejecutada hecho = PROBAR(ejecutar_sentencia(
        s.conexion, "INSERT INTO categorias_productos (nombre, id_padre, orden) VALUES (?, ?, ?)",
        {ValorSql::texto(nombre), padre, ValorSql::entero(orden)}));
    return hecho.ultimo_id;
  });
}

Res<ValorRespuesta> ordenar_categorias(const std::filesystem::path& ruta, const ValorPy& ids) {
  const std::vector<puro::Entero> lista = PROBAR(py::lista_de(ids));
  // Sorting a copy brings equal ids together for std::unique while lista keeps the requested
  // order, which is the data to save. For 3, 1, 3 the copy becomes 1, 3, 3 and the call fails.
  std::vector<puro::Entero> unicos = lista;
  std::sort(unicos.begin(), unicos.end());
  if (std::unique(unicos.begin(), unicos.end()) != unicos.end()) return falla(valor("Hay categorías repetidas"));
  PROBAR(guardar_orden_categorias(ruta, lista));
  return listar_categorias(ruta);
}

Res<puro::Nada> guardar_orden_categorias(const std::filesystem::path& ruta, const std::vector<puro::Entero>& ids) {
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<puro::Nada> {
    std::vector<ValorSql> parametros;
    for (const auto& n : ids) {
      // One id beyond 64 bits rejects the whole list before any query runs.
      auto i = puro::a_i64(n);
      if (!i) return falla(ErrorNegocio::FueraDeRango());
      parametros.push_back(ValorSql::entero(*i));
    }
    // An empty list succeeds and changes nothing.
    if (parametros.empty()) return puro::Nada{};
    const std::string marcas = marcadores_de_parametros(parametros.size());
    auto filas = PROBAR(
        leer_filas(s.conexion, "SELECT id, id_padre FROM categorias_productos WHERE id IN (" + marcas + ")", parametros));
    // IN returns a row once however often its id is listed, so this count relies on distinct ids:
    // 3, 1, 3 would find two rows for three parameters and be reported as missing.
    if (filas.size() < parametros.size()) return falla(valor("Alguna categoría no existe"));
    for (const auto& f : filas)
      if (!(f.celda("id_padre") == filas.front().celda("id_padre")))
        return falla(valor("Todas las categorías a reordenar tienen que ser hermanas (mismo padre)"));
    PROBAR(iniciar_escritura(s));
    // Positions follow the list from 1: ids 7, 3, 9 get 1, 2, 3. Siblings left out keep their
    // orden, and the listing settles ties by nombre.
    for (std::size_t i = 0; i < parametros.size(); ++i)
      PROBAR(ejecutar_sentencia(s.conexion, "UPDATE categorias_productos SET orden = ? WHERE id = ?",
                                {ValorSql::entero(static_cast<int64_t>(i) + 1), parametros[i]}));
    return puro::Nada{};
  });
}

}  // namespace nucleo::catalogo
