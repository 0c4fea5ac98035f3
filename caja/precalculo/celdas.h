// What every summary module shares: its result type, and the positional
// readings of the cells of summary and live rows. Rows are read by position
// (a missing position reads as Null) because their column names are SQL
// expressions such as "SUM(total_cent)".
#pragma once

#include <cstddef>
#include <cstdint>

#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "puro/resultado.h"

namespace caja::precalculo {

template <class T>
using Res = puro::Resultado<T, nucleo::ErrorNegocio>;

// The cell at position i, or a Null cell.
const nucleo::ValorSql& celda_en(const nucleo::FilaPy& fila, std::size_t i);

// The value of an Int cell at position i; 0 for any other cell.
int64_t entero_o_cero(const nucleo::FilaPy& fila, std::size_t i);

// a += b; FueraDeRango (a unchanged) when the sum leaves 64 bits, as only
// planted summary rows can make it.
Res<puro::Nada> sumar_a(int64_t& a, int64_t b);

}  // namespace caja::precalculo
