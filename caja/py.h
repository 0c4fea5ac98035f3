// The small Python idioms of the cash desk's handlers: int() of a text,
// str() and repr() of a request value, truthiness, == with an integer and
// Python's white-space clean-up of names and tax numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nucleo/error_negocio.h"
#include "puro/entero.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace caja::py {

// Python's int(text) in base 10; nothing where Python would raise.
std::optional<puro::Entero> int_desde_texto(std::string_view texto);
// Valor "invalid literal for int() with base 10: " + repr of the text.
nucleo::ErrorNegocio error_int_base_10(std::string_view texto);
// n = n * 10 + d for every character, d its Unicode digit value (0 for a
// character that is not a decimal digit).
puro::Entero digitos_a_entero_grande(std::string_view texto);

// repr(x), or "<repr>" when it cannot be produced.
std::string repr_o_marcador(const puro::ValorPy& v);
// str(x), or "<str>" when it cannot be produced.
std::string str_o_marcador(const puro::ValorPy& v);

bool valor_py_verdadero(const puro::ValorPy& v);
bool valor_py_igual_a_entero(const puro::ValorPy& v, int64_t n);

// str.strip(), " ".join(s.split()) and "".join(s.split()) with Python's
// white space.
std::string quitar_blancos_extremos(std::string_view texto);
std::string unir_palabras(std::string_view texto);
std::string quitar_espacios(std::string_view texto);

// --- Python's int and float arithmetic -------------------------------------

// An int (signed 128 bits) or a float, mixing as Python's do: an operation
// with a Float converts both to floats; Int op Int stays Int except true
// division. A result outside 128 bits is FueraDeRango.
struct NumeroExacto {
  std::variant<puro::i128, double> dato;

  static NumeroExacto Int(puro::i128 n) { return NumeroExacto{n}; }
  static NumeroExacto Float(double x) { return NumeroExacto{x}; }
  bool es_int() const { return dato.index() == 0; }
  const puro::i128* como_int() const { return std::get_if<puro::i128>(&dato); }
  const double* como_float() const { return std::get_if<double>(&dato); }
};

template <class T>
using Res = puro::Resultado<T, nucleo::ErrorNegocio>;

enum class Orden { Menor, Igual, Mayor, SinOrden };

Res<NumeroExacto> sumar_numeros(const NumeroExacto& a, const NumeroExacto& b);
Res<NumeroExacto> restar_numeros(const NumeroExacto& a, const NumeroExacto& b);
Res<NumeroExacto> multiplicar_numeros(const NumeroExacto& a, const NumeroExacto& b);
// codigo 0 a + b, 1 a - b, 2 a * b, 3 a / b (true division). Division by a
// float zero: Interno "ZeroDivisionError: float division by zero"; by the
// integer 0: Interno "ZeroDivisionError: division by zero". Another code is
// Interno.
Res<NumeroExacto> operar_numeros(const NumeroExacto& a, const NumeroExacto& b, int codigo);
// Python's sum() (3.12: compensated once a float appears), from Int 0.
Res<NumeroExacto> sumar_lista_de_numeros(const std::vector<NumeroExacto>& lista);

double numero_a_float(const NumeroExacto& n);
// Python's str().
std::string numero_a_texto(const NumeroExacto& n);
// int(x): NaN is Valor "cannot convert float NaN to integer"; an infinity
// or a value beyond 128 bits is FueraDeRango.
Res<NumeroExacto> truncar_a_entero(const NumeroExacto& n);
// round(x), ties to even, with the same errors.
Res<NumeroExacto> redondear_a_entero(const NumeroExacto& n);
// round(x, n) on the exact value of x.
double redondear_decimales(double x, uint32_t n);
bool numero_es_entero(const NumeroExacto& n);

Orden comparar_numeros(const NumeroExacto& a, const NumeroExacto& b);
bool numero_menor(const NumeroExacto& a, const NumeroExacto& b);
// Exact: no rounding of the integer.
Orden comparar_entero_con_float(puro::i128 i, double f);

// a / b as the nearest float; b == 0 is Interno "ZeroDivisionError:
// division by zero", a quotient beyond the float range FueraDeRango.
Res<double> dividir_enteros_grandes(const puro::Entero& a, const puro::Entero& b);
// The quantity in that unit, as the nearest float.
Res<double> cantidad_base_en_unidad(int64_t base, std::string_view unidad);

}  // namespace caja::py
