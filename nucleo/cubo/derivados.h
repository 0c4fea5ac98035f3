// The two stored fields of a sale that are derived from the others, so that
// reports group and sum without recomputing them: the sale's time in
// Paraguay and a sale line's amount.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/error_negocio.h"
#include "puro/resultado.h"

namespace nucleo::cubo {

// The stored UTC text "%Y-%m-%d %H:%M:%S" in Paraguay time, same format.
// No text, or one that does not read as a date, gives none; a date out of
// range is the error.
puro::Resultado<std::optional<std::string>, ErrorNegocio> fecha_local_de_venta(
    const std::optional<std::string_view>& fecha_venta);

// precio_cobrado x cantidad_base / the unit's factor, halves away from
// zero; none for an unknown unit or a result beyond 64 bits.
std::optional<int64_t> importe_de_linea_venta(int64_t cantidad_base, std::string_view vendido_por,
                                              int64_t precio_cobrado);

}  // namespace nucleo::cubo
