// Money as the system stores it: whole guaraníes and integer hundredths
// from the numbers a request brings, exact unit-cost pairs (valor / por_base
// hundredths per base unit) and their weighted average, and the one
// translation of ErrorCantidad into ErrorNegocio.
//
// Guaraníes judge a float's exact value; hundredths and costs judge its
// shortest text (0.07 is exactly seven hundredths).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "nucleo/error_negocio.h"
#include "puro/entero.h"
#include "puro/fraccion.h"
#include "puro/numeros.h"
#include "puro/resultado.h"

namespace nucleo::cantidades_plata {

using puro::numeros::NumeroPy;
using puro::numeros::NumeroSimple;
using puro::fraccion::FraccionPy;

template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

// (valor, por_base): valor / por_base hundredths per base unit.
using CostoPar = std::pair<int64_t, int64_t>;

// Whole guaraníes; refusals: "{campo} no es un número finito", "{campo}
// ({valor}) tiene decimales: los guaraníes se escriben sin decimales",
// "{campo} es demasiado grande para guardarse".
Res<int64_t> a_guaranies(const NumeroPy& numero, std::string_view campo);
// Hundredths; refusals as above and "{campo} ({valor}) tiene más de dos
// decimales: no se puede guardar exacto en centésimos".
Res<int64_t> a_centesimos(const NumeroSimple& numero, std::string_view campo);
// The fraction of Python's repr of x. REQUIRES: x finite.
Res<FraccionPy> fraccion_por_repr(double x);
// reprlib.repr of the number.
std::string texto_del_valor(const NumeroPy& numero);
ErrorNegocio error_cantidad_a_negocio(puro::ErrorCantidad e);

// The cost pair of an amount in guaraníes per one unit: the reduced
// fraction amount * 100 / factor.
Res<CostoPar> a_costo_por_base(const NumeroPy& numero, std::string_view unidad, std::string_view campo);
// (valor * factor) / (por_base * 100) guaraníes per unit, not reduced (the
// sign of a negative por_base moves to the numerator).
Res<FraccionPy> costo_por_unidad(int64_t valor, int64_t por_base, std::string_view unidad);
// The cost per unit as the nearest double; nothing without a pair.
Res<std::optional<double>> costo_por_base_float(const std::optional<CostoPar>& costo, std::string_view unidad);
// a/b + c/d in lowest terms. REQUIRES: b, d != 0.
FraccionPy sumar_fracciones(const std::pair<puro::Entero, puro::Entero>& a,
                            const std::pair<puro::Entero, puro::Entero>& b);
// The pair after buying `cantidad` at (nuevo_valor, nuevo_por_base) onto
// `stock` at (valor, por_base): (round(stock*valor/por_base +
// cantidad*nuevo_valor/nuevo_por_base), stock + cantidad), not reduced; a
// stock below 1 gives the new pair.
Res<CostoPar> costo_promedio_nuevo(int64_t stock, int64_t valor, int64_t por_base, int64_t cantidad,
                                   int64_t nuevo_valor, int64_t nuevo_por_base);

}  // namespace nucleo::cantidades_plata
