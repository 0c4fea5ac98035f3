// Quantities typed in a unit and the base units they are stored in: the
// admission rules of each field, the text people read ("1.234,5 kg"), line
// amounts from a unit price, the waste of a recipe line and the exact
// quantity ratio of a recipe line. Errors are ErrorCantidad (translate with
// ErrorNegocio's constructor or cantidades_plata::error_cantidad_a_negocio).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "puro/entero.h"
#include "puro/error_cantidad.h"
#include "puro/numeros.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo {

// The admission rules of one quantity field.
struct OpcionesCantidad {
  std::string campo;  // opens every message ("La cantidad inicial")
  bool admite_negativo = false;
  bool admite_cero = false;
  // Accept the base unit's full precision (thousandths of unidad) instead
  // of the unit's own decimals.
  bool decimales_de_escala = false;
};

template <class T>
using ResCantidad = puro::Resultado<T, puro::ErrorCantidad>;

ResCantidad<int64_t> cantidad_a_base(const puro::ValorPy& valor, const puro::ValorPy& unidad,
                                     const OpcionesCantidad& opciones);
ResCantidad<int64_t> cantidad_a_base_por_nombre(const puro::ValorPy& valor, std::string_view unidad,
                                                const OpcionesCantidad& opciones);

// n base units as the nearest double in the unit (350000 in kg is 0.35).
ResCantidad<double> base_a_float_en_unidad(const puro::Entero& n, std::string_view unidad);
// "1.234,5 kg", "2 unidades", "1 litro", "-0,5 g".
ResCantidad<std::string> cantidad_con_unidad_texto(const puro::Entero& n, std::string_view unidad);

// The amount in whole guaraníes of a quantity at a price per one unit, the
// price taken at its Python repr, rounded halves away from zero.
ResCantidad<puro::Entero> importe_de_linea(const puro::Entero& cantidad_base, std::string_view unidad,
                                           const puro::numeros::NumeroPy& precio);

// Waste in basis points of the remaining amount: 10000 * (bruto - neto) /
// neto, rounded halves away from zero.
ResCantidad<int64_t> merma_desde_bruto_neto(const puro::ValorPy& bruto, const puro::ValorPy& neto,
                                            const puro::ValorPy& unidad, std::string_view campo);

// (cantidad_base, por_base): the value in base units of `unidad` per base
// unit of `unidad_destino`, with the smallest power of ten that makes both
// integers. The label is the quoted name, or "La cantidad".
ResCantidad<std::pair<int64_t, int64_t>> cantidad_receta_a_base(const puro::ValorPy& valor,
                                                                const puro::ValorPy& unidad,
                                                                std::string_view unidad_destino,
                                                                std::optional<std::string_view> nombre);

}  // namespace nucleo
