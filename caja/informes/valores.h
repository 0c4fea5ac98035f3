// Reading the values of report rows: an answer value as a number, the value
// of a key of an answer dict, and the grouping-key text of a SQL cell that
// reports match rows by. Shared by the metrics and the period comparisons.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "caja/fracciones.h"
#include "caja/py.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"

namespace caja::informes {

// Bool as Int 0 or 1; an Int within 128 bits; Centesimos and Racional as the
// nearest float of the exact quotient (none when a Racional has no finite
// one); Calculado as it is, NaN included. Null, Str, List, Dict: none.
std::optional<py::NumeroExacto> monto_a_numero(const nucleo::ValorRespuesta& valor);

// The value of the last entry with that key, or a shared, static Null.
// The reference lives as long as `entradas` (or for ever, the Null).
const nucleo::ValorRespuesta& valor_de_clave(const nucleo::ValorRespuesta::Dict& entradas, std::string_view clave);

// The text rows are matched by, with Python's equality between int and
// float: Null "None", an integer or an integral finite Real "n" + digits
// (n0 for an integral Real beyond 128 bits), another Real "f" + its shortest
// round-trip digits without exponent ("fNaN", "finf", "f-inf"), Text "t" +
// the text, Blob "b[1, 2, 255]". Never fails.
std::string celda_a_texto(const nucleo::ValorSql& celda);

// An INTEGER cell as the integer, a REAL as the float; none otherwise.
std::optional<py::NumeroExacto> numero_de_celda(const nucleo::ValorSql& celda);

// Python's round(float(x), 2) of an amount summed exactly: the nearest
// float of the integer or of the fraction (FueraDeRango beyond the float
// range), rounded with ties to even on its binary value.
double monto_redondeado(int64_t monto);
py::Res<double> monto_redondeado(const FraccionPy& monto);

}  // namespace caja::informes
