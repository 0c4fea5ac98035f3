/*
 * Looks for the category with a constant SELECT by id, so the row's presence alone decides, and
 * answers an absent row with a refusal.
 */
#include "caja/contabilidad/comun.h"

#include "caja/py/sentencias.h"

namespace caja::contabilidad {

puro::Resultado<puro::Nada, nucleo::ErrorNegocio> exigir_categoria(const nucleo::Conexion& c, int64_t id_categoria) {
  const nucleo::ValorSql id[] = {nucleo::ValorSql::entero(id_categoria)};
  if (!PROBAR(py::consultar_una_fila(c, "SELECT 1 FROM categorias_gastos WHERE id = ?", id)))
    return puro::falla(valor("La categoría de gasto no existe"));
  return puro::Nada{};
}

}  // namespace caja::contabilidad
