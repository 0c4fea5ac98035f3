/*
 * Reads ingredients, their categories and their aliases without writing anything. The
 * administration list and the single view pass their rows through vista_ingrediente, while the
 * other three functions hand back the query's rows as they come. Archived ingredients are filtered
 * out only in the administration list.
 */
#include "nucleo/ingredientes/listado.h"

#include <utility>

#include "nucleo/ingredientes/uso.h"
#include "nucleo/ingredientes/vista.h"
#include "nucleo/registros.h"

namespace nucleo::ingredientes {

puro::Resultado<ValorRespuesta, ErrorNegocio> listar_ingredientes(const std::filesystem::path& ruta) {
  return en_sesion(ruta, [&](ConexionBd& s) -> puro::Resultado<ValorRespuesta, ErrorNegocio> {
    // The left joins keep ingredients that have no category or supplier, with null names.
    // costo_unitario is not built into SQLite, so the statement works only on a connection where
    // it has been registered.
    std::vector<FilaPy> filas = PROBAR(leer_filas(
        s.conexion,
        "SELECT i.id, i.nombre, i.unidad_medida, i.stock_base, i.stock_minimo_base, costo_unitario(i.costo_valor, "
        "i.costo_por_base, i.unidad_medida) AS costo_promedio, i.id_categoria, c.nombre AS categoria, "
        "i.id_proveedor_preferido, p.nombre AS proveedor, (SELECT COALESCE(MAX(m.id), 0) FROM movimientos_inventario "
        "m WHERE m.id_ingrediente = i.id) AS version_stock FROM ingredientes i LEFT JOIN categorias_ingredientes c ON "
        "c.id = i.id_categoria LEFT JOIN proveedores p ON p.id = i.id_proveedor_preferido WHERE i.activo = 1 ORDER BY "
        "i.nombre"));
    // Read once before the loop and shared by all the ingredients, instead of being read again for
    // each row.
    const UsosDeRecetas usos = PROBAR(UsosDeRecetas::leer(s.conexion));
    ValorRespuesta::Lista lista;
    lista.reserve(filas.size());
    for (FilaPy& f : filas) {
      // The id has to be taken out before the row is moved into vista_ingrediente on the way to
      // the view.
      const int64_t* id = f.celda("id").si_entero();
      const int64_t id_ingrediente = id ? *id : 0;
      ValorRespuesta vista = PROBAR(vista_ingrediente(std::move(f)));
      // The station entries are appended to the view's own dictionary, so they come after its
      // other keys.
      for (EntradaRespuesta& e : PROBAR(estaciones_que_usan(s.conexion, usos, id_ingrediente)))
        vista.si_dict()->push_back(std::move(e));
      lista.push_back(std::move(vista));
    }
    return ValorRespuesta::lista(std::move(lista));
  });
}

puro::Resultado<std::optional<ValorRespuesta>, ErrorNegocio> obtener_ingrediente(const std::filesystem::path& ruta,
                                                                                int64_t id) {
  using Respuesta = std::optional<ValorRespuesta>;
  return en_sesion(ruta, [&](ConexionBd& s) -> puro::Resultado<Respuesta, ErrorNegocio> {
    // There is no filter on activo, so an archived ingredient found by name can still be shown.
    auto fila = PROBAR(leer_una_fila(s.conexion, "SELECT * FROM ingredientes WHERE id = ?", {ValorSql::entero(id)}));
    if (!fila) return Respuesta();
    return Respuesta(PROBAR(vista_ingrediente(std::move(*fila))));
  });
}

puro::Resultado<std::vector<FilaPy>, ErrorNegocio> listar_ingredientes_para_resolver(
    const std::filesystem::path& ruta) {
  // The order by id matters to sugerencias_ingrediente: its stable sort leaves full ties in this
  // order.
  return consultar_filas(ruta,
                         "SELECT id, nombre, unidad_medida, stock_base, costo_unitario(costo_valor, costo_por_base, "
                         "unidad_medida) AS costo_promedio, nombre_normalizado FROM ingredientes ORDER BY id");
}

puro::Resultado<std::vector<FilaPy>, ErrorNegocio> listar_categorias_ingredientes(const std::filesystem::path& ruta) {
  return consultar_filas(ruta, "SELECT id, nombre FROM categorias_ingredientes ORDER BY nombre");
}

puro::Resultado<std::vector<FilaPy>, ErrorNegocio> listar_alias(const std::filesystem::path& ruta) {
  // The inner join supplies the ingredient's current name; aliases with equal dates come highest
  // id first.
  return consultar_filas(ruta,
                         "SELECT a.id, a.texto_normalizado, a.id_ingrediente, i.nombre, a.veces_confirmado, "
                         "a.fecha_actualizacion FROM alias_ingredientes a JOIN ingredientes i ON i.id = "
                         "a.id_ingrediente ORDER BY a.fecha_actualizacion DESC, a.id DESC");
}

}  // namespace nucleo::ingredientes
