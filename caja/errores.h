// What the whole cash-desk package shares: the translation of the
// exact-arithmetic errors and the decimal text of a 64-bit integer.
#pragma once

#include <cstdint>
#include <string>

#include "nucleo/error_negocio.h"
#include "puro/error_cantidad.h"

namespace caja {

// CantidadInvalida and Valor become Valor; Tipo and DivisionPorCero become
// Interno with "TypeError: " / "ZeroDivisionError: " in front; Desborde
// becomes FueraDeRango (its text is dropped).
nucleo::ErrorNegocio convertir_error_cantidad(puro::ErrorCantidad e);

std::string i64_a_texto_decimal(int64_t n);

}  // namespace caja
