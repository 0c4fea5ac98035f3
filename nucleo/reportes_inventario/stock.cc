/*
 * Runs the stock queries and turns each row into a response dict with the stock figures added in
 * the ingredient's own unit. stock_bajo passes its rows straight to recoger_filas_stock, while
 * ingredientes_incompletos loops over them itself because each dict gains one more key. A failed
 * query or row conversion leaves through PROBAR, so a report is complete or it is an error.
 */
#include "nucleo/reportes_inventario/stock.h"

#include <optional>
#include <string>
#include <utility>

#include "nucleo/inventario/movimientos.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/registros.h"

namespace nucleo::reportes_inventario {

puro::Resultado<ValorRespuesta::Dict, ErrorNegocio> agregar_stock_legible(FilaPy fila) {
  std::optional<int64_t> stock, minimo;
  std::optional<std::string> unidad;
  ValorRespuesta::Dict d;
  // Room for the two figures added after the loop.
  d.reserve(fila.entradas.size() + 2);
  for (auto& [columna, celda] : fila.entradas) {
    // The three source cells are read before the push_back below moves the cell away. A cell of
    // another type leaves its optional empty, which fails the row after the loop.
    if (columna == "stock_base" && celda.si_entero()) stock = *celda.si_entero();
    if (columna == "stock_minimo_base" && celda.si_entero()) minimo = *celda.si_entero();
    if (columna == "unidad_medida" && celda.si_texto()) unidad = *celda.si_texto();
    d.push_back({std::move(columna), valor_sql_a_py(std::move(celda))});
  }
  if (!stock || !minimo || !unidad) return puro::falla(ErrorNegocio::Interno("TypeError: la fila del ingrediente"));
  d.push_back({"stock_actual", ValorRespuesta::calculado(PROBAR(cantidad_base_a_valor(*stock, *unidad)))});
  d.push_back({"stock_minimo", ValorRespuesta::calculado(PROBAR(cantidad_base_a_valor(*minimo, *unidad)))});
  return d;
}

puro::Resultado<ValorRespuesta, ErrorNegocio> recoger_filas_stock(std::vector<FilaPy> filas) {
  ValorRespuesta::Lista lista;
  lista.reserve(filas.size());
  for (FilaPy& f : filas) lista.push_back(ValorRespuesta::dict(PROBAR(agregar_stock_legible(std::move(f)))));
  return ValorRespuesta::lista(std::move(lista));
}

puro::Resultado<ValorRespuesta, ErrorNegocio> stock_bajo(const std::filesystem::path& ruta) {
  // The factor 1.0 forces real division: 2500000 / 5000000 as integers would be 0 and tie with an
  // empty stock. NULLIF turns a zero minimum into a NULL ratio, which SQLite sorts first.
  return recoger_filas_stock(PROBAR(consultar_filas(
      ruta,
      "SELECT id, nombre, stock_base, stock_minimo_base, unidad_medida FROM ingredientes WHERE activo = 1 AND "
      "(stock_base < 0 OR (stock_base <= stock_minimo_base AND stock_minimo_base > 0)) ORDER BY (stock_base < 0) "
      "DESC, (stock_base * 1.0 / NULLIF(stock_minimo_base, 0)) ASC")));
}

puro::Resultado<ValorRespuesta, ErrorNegocio> ingredientes_incompletos(const std::filesystem::path& ruta) {
  std::vector<FilaPy> filas = PROBAR(consultar_filas(
      ruta,
      "SELECT id, nombre, unidad_medida, stock_base, costo_unitario(costo_valor, costo_por_base, unidad_medida) AS "
      "costo_promedio, id_categoria, id_proveedor_preferido, stock_minimo_base FROM ingredientes WHERE activo = 1 "
      "AND (id_categoria IS NULL OR id_proveedor_preferido IS NULL OR stock_minimo_base = 0) ORDER BY nombre"));
  ValorRespuesta::Lista lista;
  lista.reserve(filas.size());
  for (FilaPy& f : filas) {
    // Worked out before agregar_stock_legible takes the row by move. The three tests mirror the
    // WHERE clause, so each selected row names at least one thing.
    ValorRespuesta::Lista falta;
    if (f.celda("id_categoria").tipo() == ValorSql::Tipo::Null) falta.push_back(ValorRespuesta::texto("categoria"));
    if (f.celda("id_proveedor_preferido").tipo() == ValorSql::Tipo::Null)
      falta.push_back(ValorRespuesta::texto("proveedor"));
    if (f.celda("stock_minimo_base") == ValorSql::entero(0)) falta.push_back(ValorRespuesta::texto("stock_minimo"));
    ValorRespuesta::Dict d = PROBAR(agregar_stock_legible(std::move(f)));
    d.push_back({"falta", ValorRespuesta::lista(std::move(falta))});
    lista.push_back(ValorRespuesta::dict(std::move(d)));
  }
  return ValorRespuesta::lista(std::move(lista));
}

}  // namespace nucleo::reportes_inventario
