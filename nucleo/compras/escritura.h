// The purchase writer: validated purchase lines become one purchase with
// its lines, each line's stock entering through a 'compra' movement and
// the ingredient's average cost becoming the weighted average of the stock
// on hand and the bought quantity. It works on the caller's session and
// transaction (beginning it when needed) and never commits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/inventario/movimientos.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo::compras {

struct LineaCompraValidada {
  std::string unidad_medida;  // the ingredient's own unit
  int64_t id_ingrediente;
  int64_t cantidad_base;  // > 0
  double precio;          // of one unidad_medida, finite and not negative
  puro::ValorPy texto_original;  // None or Str
};

// A line's unit price: "{etiqueta}: falta el precio unitario" for None or
// "", the messages of a finite number under "{etiqueta}: el precio
// unitario", "{etiqueta}: el precio no puede ser negativo (recibido
// {'%.12g'})", and "{etiqueta}: el precio es 0. Si vino sin cargo, marcalo
// como sin cargo; si no, poné el precio" unless `sin_cargo`.
puro::Resultado<double, ErrorNegocio> validar_precio_item(const puro::ValorPy& precio, bool sin_cargo,
                                                          std::string_view etiqueta);

// Writes the purchase and answers its id. Refusals (nothing written):
// "La compra no tiene items", a line amount that does not compute, "El
// total de la compra se sale de lo que el sistema puede representar: el
// precio por la cantidad da un número demasiado grande", a unit price that
// is no exact pair ("El precio unitario ..."). A falsy nota is NULL; a
// given `fecha` (UTC "%Y-%m-%d %H:%M:%S") becomes the purchase's and its
// movements' time; a given account pays the total.
puro::Resultado<int64_t, ErrorNegocio> insertar_compra(ConexionBd& sesion, const puro::ValorPy& id_proveedor,
                                                      const std::vector<LineaCompraValidada>& lineas,
                                                      std::optional<int64_t> id_cuenta_origen,
                                                      const puro::ValorPy& nota, std::optional<std::string> fecha);

// One line's effect: the new average cost (the line's price pair when the
// stock was not above 0), the ingredient active again, the quantity added
// through a 'compra' movement noted "Compra #{id_compra}".
puro::Resultado<puro::Nada, ErrorNegocio> sumar_stock_y_costo(ConexionBd& sesion, int64_t id_ingrediente,
                                                             int64_t cantidad_base, inventario::ParCosto precio,
                                                             int64_t id_compra);

}  // namespace nucleo::compras
