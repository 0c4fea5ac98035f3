/*
 * Passes the arithmetic error by move to the ErrorNegocio constructor, which does the translation.
 */
#include "caja/errores.h"

namespace caja {

nucleo::ErrorNegocio convertir_error_cantidad(puro::ErrorCantidad e) { return nucleo::ErrorNegocio(std::move(e)); }

std::string i64_a_texto_decimal(int64_t n) { return std::to_string(n); }

}  // namespace caja
