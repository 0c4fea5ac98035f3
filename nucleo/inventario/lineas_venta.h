// The lines a sale is recorded from, as the cash desk prepares them from
// the order lines it charges.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "nucleo/error_negocio.h"
#include "puro/resultado.h"

namespace nucleo::inventario {

// The material cost of a line: round(costo_unitario x its quantity in the
// selling unit, 2) with Python's round, and the same in hundredths.
// Refusals: the unit's (cantidad_base_a_valor); Valor "{campo} se sale de lo
// que el sistema puede representar: el costo unitario por la cantidad da un
// número demasiado grande" for a cost that is not finite; a_centesimos'
// under "El costo de la línea".
puro::Resultado<std::pair<double, int64_t>, ErrorNegocio> costo_de_linea(double costo_unitario,
                                                                        int64_t cantidad_base,
                                                                        std::string_view vendido_por,
                                                                        std::string_view campo);

}  // namespace nucleo::inventario
