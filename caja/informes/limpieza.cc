/*
 * Suggests active records that look unused, such as ingredients without recent purchases or
 * stations without products, each with a reason in words. One table holds a statement per kind of
 * record, and a single loop runs them all, dropping what limpieza_mantenidos lists. The answer
 * follows the order of the table and, within a kind, the id.
 */
#include "caja/informes/limpieza.h"

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "caja/informes/valores.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "nucleo/registros.h"

namespace caja::informes {
namespace {

using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

// The loop relies on each statement returning the columns id and nombre, and on it having one
// placeholder exactly when con_ventana is true.
struct Clase {
  std::string_view tipo;
  std::string_view sql;
  // Bound to the months modifier, and the reason then names the months.
  bool con_ventana;
  std::string_view motivo;  // followed by the months and " meses" when con_ventana
};

// NOT EXISTS also picks records with no related rows at all, so an ingredient that was never
// bought is suggested too.
constexpr Clase kClases[] = {
    {"ingrediente",
     "SELECT i.id, i.nombre FROM ingredientes i WHERE i.activo = 1 AND NOT EXISTS (SELECT 1 FROM "
     "movimientos_inventario m WHERE m.id_ingrediente = i.id AND m.tipo = 'compra' AND m.fecha >= datetime('now', ?)) "
     "ORDER BY i.id",
     true, "sin compras en "},
    {"producto",
     "SELECT p.id, p.nombre_plato AS nombre FROM productos p WHERE p.activo = 1 AND NOT EXISTS (SELECT 1 FROM "
     "detalle_ventas dv JOIN ventas v ON v.id = dv.id_venta WHERE dv.id_producto = p.id AND v.fecha_venta >= "
     "datetime('now', ?)) ORDER BY p.id",
     true, "sin ventas en "},
    {"preparado",
     "SELECT pr.id, pr.nombre FROM preparados pr WHERE pr.activo = 1 AND NOT EXISTS (SELECT 1 FROM recetas r WHERE "
     "r.id_subreceta = pr.id) ORDER BY pr.id",
     false, "no está en ningún plato"},
    {"proveedor",
     "SELECT pv.id, pv.nombre FROM proveedores pv WHERE pv.activo = 1 AND NOT EXISTS (SELECT 1 FROM compras c WHERE "
     "c.id_proveedor = pv.id AND c.fecha_compra >= datetime('now', ?)) ORDER BY pv.id",
     true, "sin compras en "},
    {"estacion",
     "SELECT e.id, e.nombre_interno AS nombre FROM estaciones e WHERE e.activo = 1 AND NOT EXISTS (SELECT 1 FROM "
     "productos p WHERE p.id_estacion = e.id) ORDER BY e.id",
     false, "sin productos asignados"},
    {"etiqueta",
     "SELECT et.id, et.label AS nombre FROM etiquetas et WHERE et.activo = 1 AND NOT EXISTS (SELECT 1 FROM "
     "producto_etiquetas pe JOIN productos p ON p.id = pe.id_producto WHERE pe.id_etiqueta = et.id AND p.activo = 1) "
     "ORDER BY et.id",
     false, "ningún plato activo la lleva"},
};

using Clave = std::pair<std::string, std::string>;

}  // namespace

Res<ValorRespuesta> sugerencias_limpieza(const std::filesystem::path& ruta_bd, int64_t meses) {
  return nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& c) -> Res<ValorRespuesta> {
    // Type and id are both kept as text, and the candidates below go through the same
    // celda_a_texto, so the pairs compare alike whatever type the id was stored with.
    std::set<Clave> mantenidos;
    for (const FilaPy& f :
         PROBAR(py::consultar_todas_las_filas(c.conexion, "SELECT tipo, id_entidad FROM limpieza_mantenidos", {})))
      mantenidos.emplace(celda_a_texto(f.celda("tipo")), celda_a_texto(f.celda("id_entidad")));

    const std::string meses_texto = std::to_string(meses);
    // A date modifier for SQLite: 6 gives "-6 months".
    const ValorSql ventana[] = {ValorSql::texto("-" + meses_texto + " months")};
    ValorRespuesta::Lista r;
    for (const Clase& clase : kClases) {
      const std::string tipo_texto = celda_a_texto(ValorSql::texto(std::string(clase.tipo)));
      std::string motivo(clase.motivo);
      // With 6 months, "sin compras en " becomes "sin compras en 6 meses".
      if (clase.con_ventana) motivo += meses_texto + " meses";
      // The bound values have to match the placeholders, so a statement without a window gets an
      // empty span.
      auto filas = PROBAR(py::consultar_todas_las_filas(
          c.conexion, clase.sql, clase.con_ventana ? std::span<const ValorSql>(ventana) : std::span<const ValorSql>()));
      for (FilaPy& f : filas) {
        // Skipped here and not in the SQL, so one check serves every kind.
        if (mantenidos.contains({tipo_texto, celda_a_texto(f.celda("id"))})) continue;
        r.push_back(ValorRespuesta::dict({{"tipo", ValorRespuesta::texto(std::string(clase.tipo))},
                                          {"id", py::celda_a_valor_respuesta(f.celda("id"))},
                                          {"nombre", py::celda_a_valor_respuesta(f.celda("nombre"))},
                                          {"motivo", ValorRespuesta::texto(motivo)}}));
      }
    }
    // With nothing to suggest, the answer is an empty list, not an error.
    return ValorRespuesta::lista(std::move(r));
  });
}

}  // namespace caja::informes
