/*
 * Prices one line: the base quantity becomes a float in the selling unit, is multiplied by the
 * unit cost and rounded, and that rounded float yields the hundredths.
 */
#include "nucleo/inventario/lineas_venta.h"

#include <cmath>
#include <string>

#include "nucleo/binario.h"
#include "nucleo/cantidades_plata.h"
#include "nucleo/inventario/movimientos.h"

namespace nucleo::inventario {

puro::Resultado<std::pair<double, int64_t>, ErrorNegocio> costo_de_linea(double costo_unitario,
                                                                        int64_t cantidad_base,
                                                                        std::string_view vendido_por,
                                                                        std::string_view campo) {
  const double cantidad = PROBAR(cantidad_base_a_valor(cantidad_base, vendido_por));
  const double costo = redondear_float(costo_unitario * cantidad, 2);
  // Catches NaN as well as infinity before the conversion to an integer; 1e308 times 1000 units
  // overflows to infinity.
  if (!std::isfinite(costo))
    return puro::falla(ErrorNegocio::Valor(std::string(campo) +
                                           " se sale de lo que el sistema puede representar: el costo unitario por la "
                                           "cantidad da un número demasiado grande"));
  // Taken from the rounded cost, so both members of the pair agree: 4320.99 and 432099.
  const int64_t centesimos = PROBAR(cantidades_plata::a_centesimos(costo, "El costo de la línea"));
  return std::pair{costo, centesimos};
}

}  // namespace nucleo::inventario
