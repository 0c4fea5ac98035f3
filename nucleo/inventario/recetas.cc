#include "nucleo/inventario/recetas.h"

#include "nucleo/filas.h"
#include "nucleo/py/filas.h"

namespace nucleo::inventario {

puro::Resultado<int64_t, ErrorNegocio> fila_cuenta_lineas_receta(const Conexion& conexion, int64_t id_producto) {
  auto fila = PROBAR(leer_una_fila(conexion, "SELECT COUNT(*) AS n FROM recetas WHERE id_producto = ?",
                                   {ValorSql::entero(id_producto)}));
  if (!fila) return int64_t{0};
  return py::fila_buscar(*fila, "n").value_or(0);
}

puro::Resultado<std::optional<std::string>, ErrorNegocio> fila_nombre_plato(const Conexion& conexion,
                                                                           int64_t id_producto) {
  auto fila = PROBAR(leer_una_fila(conexion, "SELECT nombre_plato FROM productos WHERE id = ?",
                                   {ValorSql::entero(id_producto)}));
  if (!fila) return std::optional<std::string>();
  return py::fila_texto(*fila, "nombre_plato");
}

}  // namespace nucleo::inventario
