// Units of measure and exact quantities: the fixed unit table, the decimal
// fields that requests send as text, hundredths, apportioning, the exact
// line amount behind the SQL function monto_linea, and thousands grouping.
// Every quantity is an integer of its dimension's base unit (milligram,
// microlitre, thousandth of a piece).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "puro/dec.h"
#include "puro/entero.h"
#include "puro/error_cantidad.h"
#include "puro/fraccion.h"
#include "puro/numeros.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace puro::cantidades {

struct UnidadMedida {
  std::string_view nombre;
  std::string_view dimension;  // "MASA", "VOLUMEN" or "UNIDAD"
  int64_t factor;              // base units in one of this unit
  uint32_t decimales;          // decimals a quantity typed in it may have
};

inline constexpr std::array<UnidadMedida, 5> UNIDADES{{
    {"kg", "MASA", 1000000, 6},
    {"g", "MASA", 1000, 3},
    {"litro", "VOLUMEN", 1000000, 6},
    {"ml", "VOLUMEN", 1000, 3},
    {"unidad", "UNIDAD", 1000, 0},
}};

// The largest magnitude of a quantity in base units, or of an integer
// given for a decimal field.
inline constexpr int64_t TOPE_BASE = 1000000000000;

template <class T>
using Res = Resultado<T, ErrorCantidad>;

// The row named exactly so; otherwise CantidadInvalida "Unidad desconocida: "
// + the repr of the first 20 characters.
Res<const UnidadMedida*> buscar_unidad(std::string_view nombre);
// A Str as buscar_unidad; any other value fails with the message built from
// its repr (or with the repr's own error).
Res<const UnidadMedida*> unidad_de_valor(const ValorPy& v);
// The decimals of the base unit in this unit: digits of factor minus one.
uint32_t decimales_de_unidad(const UnidadMedida& u);
// "(" + cantidad + " * 1.0 / CASE " + unidad + " WHEN 'kg' THEN 1000000 ...
// ELSE NULL END)"; both arguments are SQL written by the calling code.
std::string sql_cantidad_en_unidad(std::string_view cantidad, std::string_view unidad);

// A field that travels as decimal text (-?[0-9]{1,9}(.[0-9]{1,9})?) or as a
// JSON integer within TOPE_BASE, with the field's Spanish refusals.
Res<dec::DecimalPy> leer_decimal_json(std::string_view campo, const ValorPy& v);
// A non-negative amount with at most two decimals, in hundredths.
Res<int64_t> leer_centesimos(std::string_view campo, const ValorPy& v);
// What messages put after "(recibido ": the abbreviated repr, a text first
// cut to 40 characters.
std::string describir_recibido(const ValorPy& v);
// REQUIRES: |n| <= TOPE_BASE (callers check); outside 64 bits it saturates.
int64_t a_i64_acotado(const Entero& n);

// The nearest integer, halves away from zero (not Python's round()).
Entero redondear_fraccion(const fraccion::FraccionPy& f);
// redondear_fraccion(total * acumulado / de); requires de > 0 and
// 0 <= acumulado <= de, else Valor.
Res<Entero> asignar(const Entero& total, const Entero& acumulado, const Entero& de);

// The arithmetic of the SQL function monto_linea(cantidad, unidad, precio):
// nothing for a missing quantity or price or an unknown unit.
Res<std::optional<double>> calcular_monto_linea(const std::optional<Entero>& cantidad, const ValorPy& unidad,
                                                const std::optional<numeros::NumeroPy>& precio);
// The exact amount of a priced quantity, rounded halves away from zero; the
// price is taken at its Python repr (0.1 is exactly 1/10).
Res<Entero> monto_linea_exacto(const Entero& cantidad, const ValorPy& unidad, const numeros::NumeroPy& precio);

// "1234567" -> "1.234.567". REQUIRES: digits only.
std::string agrupar_miles(std::string_view digitos);

}  // namespace puro::cantidades
