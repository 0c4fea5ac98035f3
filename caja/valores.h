// How the cash desk reads a SQL cell as a number, and how reports and
// comparisons order SQL cells and compare answer values.
//
// comparar_celdas is deliberately not a strict weak order (a Null, a Blob,
// a text against a number and a NaN compare equal to everything), so sorts
// built on it go through caja::ordenes::ordenar_estable, never
// std::sort or std::stable_sort, which may run out of bounds on it.
#pragma once

#include <compare>
#include <optional>

#include "caja/py.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"

namespace caja {

// An INTEGER cell as the integer, a REAL as the float; none for any other.
std::optional<py::NumeroExacto> numero_de_celda(const nucleo::ValorSql& celda);
// numero_de_celda, and 0 for any other cell (a sum over no rows, say).
py::NumeroExacto celda_a_numero(const nucleo::ValorSql& celda);

// Two Text cells by their bytes (a prefix first); two numbers exactly (an
// Int against a Real without rounding the integer), equal when a NaN is
// involved; every other pair equal. Never less and greater at once, but
// "equal" is not transitive.
std::weak_ordering comparar_celdas(const nucleo::ValorSql& a, const nucleo::ValorSql& b);

// Structural equality of the same kind only: Int 3 is not Calculado 3.0; a
// Calculado by its bit pattern (0.0 is not -0.0; a NaN equals the same NaN);
// a Racional by its stored numerator and denominator; dicts entry by entry in
// order.
bool valores_iguales(const nucleo::ValorRespuesta& a, const nucleo::ValorRespuesta& b);

}  // namespace caja
