// Ingredients leaving the stock when dishes are ordered or sold, and coming
// back when an ordered line is cancelled or refunded. Every movement names
// the line that caused it, so what a line took and what it already got
// back can always be summed from the ledger: that is what keeps repeated
// and partial returns from giving back more than was taken.
//
// Everything runs on the caller's session, inside its write transaction
// (the first movement begins it); the caller commits or rolls back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "puro/entero.h"
#include "puro/resultado.h"

namespace nucleo::inventario {

// One line to take stock for: the product, its quantity in base units of
// its selling unit, and the order or sale line the movements reference.
struct LineaAConsumir {
  int64_t id_producto;
  int64_t cantidad_base;
  int64_t id_referencia;
};

// The columns of a detalle_pedido row that a return uses.
struct LineaPedido {
  int64_t id;
  int64_t id_pedido;
  int64_t id_producto;
  int64_t cantidad_base;
};

// What the product's recipe takes for `cantidad_base` of it, without
// waste, each ingredient rounded to whole base units (halves up), in the
// explosion's order. Interno "TypeError: cantidad_base de la línea es un
// int > 0 (recibido {n})"; the explosion's refusals.
puro::Resultado<std::vector<std::pair<int64_t, puro::Entero>>, ErrorNegocio> insumos_de_linea(
    Conexion& conexion, int64_t id_producto, int64_t cantidad_base);

// One 'venta' movement per line and ingredient (none for a need that
// rounds to 0), at the ingredient's current cost pair, referencing the
// line as 'detalle_pedido' (`pedidas`) or 'detalle_ventas'. Every line is
// checked and exploded before the first write, so a product without recipe
// lines (exigir_receta's message), a bad quantity, a cycle or an empty
// prepared item leave nothing behind.
puro::Resultado<puro::Nada, ErrorNegocio> descontar_insumos(ConexionBd& sesion, std::span<const LineaAConsumir> lineas,
                                                           std::string_view nota, bool pedidas);

// Gives back, as 'devolucion' movements referencing the line, the share of
// what the line consumed that `acumulado` (how much of the line has been
// returned so far, this return included; the whole line when absent)
// stands for, minus what it already got back. A line without consumption
// writes nothing. A line whose order was consumed per order goes back only
// whole: Valor "Esta línea es anterior al consumo por línea: su insumo sólo
// se puede devolver con la línea entera". Valor "asignar: hace falta 0 <=
// acumulado <= de y de > 0 (acumulado={A}, de={Q})" when the line consumed
// something and `acumulado` is outside 0..cantidad_base.
puro::Resultado<puro::Nada, ErrorNegocio> devolver_insumos_de_linea(ConexionBd& sesion, const LineaPedido& linea,
                                                                   std::string_view nota,
                                                                   std::optional<int64_t> acumulado);

// The whole line of an order consumed per order: per ingredient, the
// smaller of the line's recipe need and what the order's consumption still
// holds after every return of its lines.
puro::Resultado<puro::Nada, ErrorNegocio> devolver_insumos_por_pedido(ConexionBd& sesion, const LineaPedido& linea,
                                                                     std::string_view nota);

}  // namespace nucleo::inventario
