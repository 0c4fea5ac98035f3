/*
 * Reads recipe and product data for costing and for the catalogue, and computes the exact quantity
 * of a recipe line. The lookups of a name treat a missing row as an empty result, whereas
 * producto_y_vendido_por makes it an error, so callers must pick the one that suits them. Database
 * failures come back as errors in either case.
 */
#include "nucleo/inventario/recetas.h"

#include "nucleo/cantidades_plata.h"
#include "nucleo/filas.h"
#include "nucleo/py/filas.h"

namespace nucleo::inventario {

puro::Resultado<int64_t, ErrorNegocio> fila_cuenta_lineas_receta(const Conexion& conexion, int64_t id_producto) {
  auto fila = PROBAR(leer_una_fila(conexion, "SELECT COUNT(*) AS n FROM recetas WHERE id_producto = ?",
                                   {ValorSql::entero(id_producto)}));
  // COUNT(*) yields a row even when nothing matches, so a product without lines, or an unknown
  // one, normally gets its 0 from the query itself.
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

puro::Resultado<std::optional<std::string>, ErrorNegocio> fila_nombre_preparado(Conexion& conexion,
                                                                               int64_t id_preparado) {
  const auto filas = PROBAR(
      leer_cacheada(conexion, "SELECT nombre FROM preparados WHERE id = ?", {ValorSql::entero(id_preparado)}, 1));
  if (filas.empty()) return std::optional<std::string>();
  return py::fila_texto(filas.front(), "nombre");
}

puro::Resultado<std::pair<std::string, std::string>, ErrorNegocio> producto_y_vendido_por(Conexion& conexion,
                                                                                         int64_t id_producto) {
  // Cached: the cost of every ordered line starts here.
  const auto filas = PROBAR(leer_cacheada(conexion, "SELECT nombre_plato, vendido_por FROM productos WHERE id = ?",
                                          {ValorSql::entero(id_producto)}, 1));
  const FilaPy* fila = filas.empty() ? nullptr : &filas.front();
  if (!fila) return puro::falla(ErrorNegocio::Valor("El producto " + std::to_string(id_producto) + " no existe"));
  return std::pair{py::fila_texto(*fila, "nombre_plato").value_or(""), py::fila_texto(*fila, "vendido_por").value_or("")};
}

// merma is in ten-thousandths added on top: 500 means 5 % more. With a multiplier of 2,
// cantidad_base 150, por_base 1000 and merma 500, num is 2 * 150 * 10500 = 3150000 and den is 1000
// * 10000 = 10000000, which reduces to 63/200. No rounding takes place here.
puro::Resultado<puro::fraccion::FraccionPy, ErrorNegocio> cantidad_linea_receta(
    const puro::fraccion::FraccionPy& multiplicador, int64_t cantidad_base, int64_t por_base, int64_t merma) {
  const puro::Entero num = multiplicador.numerador * cantidad_base * (puro::Entero(10000) + merma);
  const puro::Entero den = multiplicador.denominador * por_base * 10000;
  auto f = puro::fraccion::nueva(num, den);
  // A por_base of 0 makes den 0; whatever nueva refuses reaches the caller as a business error.
  if (!f) return puro::falla(cantidades_plata::error_cantidad_a_negocio(std::move(f).error()));
  return std::move(f).valor();
}

}  // namespace nucleo::inventario
