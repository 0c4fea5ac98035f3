#include "nucleo/compras/escritura.h"

#include "nucleo/binario.h"
#include "nucleo/cantidades.h"
#include "nucleo/cantidades_plata.h"
#include "nucleo/entrada/campos.h"
#include "nucleo/filas.h"
#include "nucleo/inventario/cuentas.h"
#include "nucleo/py.h"
#include "nucleo/py/filas.h"

namespace nucleo::compras {

namespace {

using puro::Entero;
using puro::ValorPy;

ValorSql opcional(std::optional<int64_t> n) { return n ? ValorSql::entero(*n) : ValorSql::nulo(); }

}  // namespace

puro::Resultado<double, ErrorNegocio> validar_precio_item(const ValorPy& precio, bool sin_cargo,
                                                          std::string_view etiqueta) {
  const std::string e(etiqueta);
  if (precio.es(ValorPy::Tipo::None) || (precio.como_str() && precio.como_str()->empty()))
    return puro::falla(ErrorNegocio::Valor(e + ": falta el precio unitario"));
  auto leido = entrada::a_numero_finito(precio, e + ": el precio unitario");
  if (!leido) return puro::falla(ErrorNegocio::Valor(std::move(leido).error()));
  const double x = *leido;
  if (x < 0)
    return puro::falla(ErrorNegocio::Valor(e + ": el precio no puede ser negativo (recibido " +
                                           binario::float_a_texto_g(x, 12) + ")"));
  if (x == 0 && !sin_cargo)
    return puro::falla(ErrorNegocio::Valor(
        e + ": el precio es 0. Si vino sin cargo, marcalo como sin cargo; si no, poné el precio"));
  return x;
}

puro::Resultado<int64_t, ErrorNegocio> insertar_compra(ConexionBd& sesion, const ValorPy& id_proveedor,
                                                      const std::vector<LineaCompraValidada>& lineas,
                                                      std::optional<int64_t> id_cuenta_origen, const ValorPy& nota,
                                                      std::optional<std::string> fecha) {
  if (lineas.empty()) return puro::falla(ErrorNegocio::Valor("La compra no tiene items"));
  Entero suma = 0;
  std::vector<inventario::ParCosto> pares;
  pares.reserve(lineas.size());
  for (const LineaCompraValidada& l : lineas)
    suma += PROBAR(importe_de_linea(Entero(l.cantidad_base), l.unidad_medida, l.precio));
  auto total = entrada::a_i64_representable(suma, "El total de la compra",
                                            "el precio por la cantidad da un número demasiado grande");
  if (!total) return puro::falla(ErrorNegocio::Valor(std::move(total).error()));
  for (const LineaCompraValidada& l : lineas)
    pares.push_back(PROBAR(cantidades_plata::a_costo_por_base(l.precio, l.unidad_medida, "El precio unitario")));
  const ValorSql celda_nota = py::es_verdadero(nota) ? PROBAR(py::valor_a_parametro_sql(nota)) : ValorSql::nulo();
  const ValorSql proveedor = PROBAR(py::valor_a_parametro_sql(id_proveedor));
  Conexion* c = PROBAR(iniciar_escritura(sesion));
  const int64_t id_compra =
      PROBAR(ejecutar_sentencia(*c,
                                "INSERT INTO compras (id_proveedor, id_cuenta_origen, total, nota, fecha_compra) "
                                "VALUES (?, ?, ?, ?, COALESCE(?, CURRENT_TIMESTAMP))",
                                {proveedor, opcional(id_cuenta_origen), ValorSql::entero(*total), celda_nota,
                                 fecha ? ValorSql::texto(*fecha) : ValorSql::nulo()}))
          .ultimo_id;
  for (std::size_t i = 0; i < lineas.size(); ++i) {
    const LineaCompraValidada& l = lineas[i];
    PROBAR(ejecutar_cacheada(*c,
                             "INSERT INTO detalle_compras (id_compra, id_ingrediente, cantidad_base, precio_valor, "
                             "precio_por_base, texto_original) VALUES (?, ?, ?, ?, ?, ?)",
                             {ValorSql::entero(id_compra), ValorSql::entero(l.id_ingrediente),
                              ValorSql::entero(l.cantidad_base), ValorSql::entero(pares[i].first),
                              ValorSql::entero(pares[i].second), PROBAR(py::valor_a_parametro_sql(l.texto_original))}));
    PROBAR(sumar_stock_y_costo(sesion, l.id_ingrediente, l.cantidad_base, pares[i], id_compra));
  }
  if (fecha)
    PROBAR(ejecutar_sentencia(*c,
                              "UPDATE movimientos_inventario SET fecha = ? WHERE tipo = 'compra' AND tipo_referencia = "
                              "'compras' AND id_referencia = ?",
                              {ValorSql::texto(*fecha), ValorSql::entero(id_compra)}));
  if (id_cuenta_origen)
    PROBAR(inventario::mover_saldo_cuenta(sesion, *id_cuenta_origen, -*total, "compra", id_compra,
                                          "Compra #" + std::to_string(id_compra)));
  return id_compra;
}

puro::Resultado<puro::Nada, ErrorNegocio> sumar_stock_y_costo(ConexionBd& sesion, int64_t id_ingrediente,
                                                             int64_t cantidad_base, inventario::ParCosto precio,
                                                             int64_t id_compra) {
  const std::vector<FilaPy> filas =
      PROBAR(leer_cacheada(sesion.conexion,
                           "SELECT stock_base, costo_valor, costo_por_base FROM ingredientes WHERE id = ?",
                           {ValorSql::entero(id_ingrediente)}, 1));
  if (filas.empty()) return puro::falla(ErrorNegocio::Interno("TypeError: 'NoneType' object is not subscriptable"));
  const FilaPy& f = filas.front();
  const int64_t* stock = f.celda("stock_base").si_entero();
  const int64_t* valor = f.celda("costo_valor").si_entero();
  const int64_t* por_base = f.celda("costo_por_base").si_entero();
  const inventario::ParCosto nuevo = PROBAR(cantidades_plata::costo_promedio_nuevo(
      stock && *stock > 0 ? *stock : 0, valor ? *valor : 0, por_base ? *por_base : 1, cantidad_base, precio.first,
      precio.second));
  Conexion* c = PROBAR(iniciar_escritura(sesion));
  PROBAR(ejecutar_cacheada(*c, "UPDATE ingredientes SET costo_valor = ?, costo_por_base = ?, activo = 1 WHERE id = ?",
                           {ValorSql::entero(nuevo.first), ValorSql::entero(nuevo.second),
                            ValorSql::entero(id_ingrediente)}));
  return inventario::registrar_movimiento(sesion, id_ingrediente, cantidad_base, "compra", id_compra, "compras", precio,
                                          "Compra #" + std::to_string(id_compra));
}

}  // namespace nucleo::compras
