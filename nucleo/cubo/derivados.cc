/*
 * Recomputes a sale's derived fields through the shared date and amount routines, and decides
 * which of their failures mean no value.
 */
#include "nucleo/cubo/derivados.h"

#include "nucleo/cantidades.h"
#include "nucleo/cantidades_plata.h"
#include "puro/entero.h"
#include "puro/tiempo_texto.h"

namespace nucleo::cubo {

puro::Resultado<std::optional<std::string>, ErrorNegocio> fecha_local_de_venta(
    const std::optional<std::string_view>& fecha_venta) {
  if (!fecha_venta) return std::optional<std::string>{};
  auto r = puro::tiempo::texto_fecha_py(*fecha_venta, "%Y-%m-%d %H:%M:%S");
  if (r) return std::optional<std::string>{std::move(r).valor()};
  const auto clase = r.error().clase;
  // Text that cannot be read leaves the field without a value; any other class goes up as a
  // business error.
  if (clase == puro::ErrorCantidad::Clase::CantidadInvalida || clase == puro::ErrorCantidad::Clase::Valor)
    return std::optional<std::string>{};
  return puro::falla(cantidades_plata::error_cantidad_a_negocio(std::move(r).error()));
}

std::optional<int64_t> importe_de_linea_venta(int64_t cantidad_base, std::string_view vendido_por,
                                              int64_t precio_cobrado) {
  auto r = importe_de_linea(puro::Entero(cantidad_base), vendido_por, puro::numeros::NumeroPy(puro::Entero(precio_cobrado)));
  if (!r) return std::nullopt;
  // The amount is worked out as a puro::Entero, so the 64-bit limit applies to the rounded result,
  // not to the product before the division.
  return puro::a_i64(*r);
}

}  // namespace nucleo::cubo
