// Exact conversions from integers and decimal digits to doubles (Python's
// int / int, float(int), float(text)) and the exact form of a double. No floating-point division is
// used: results are correctly rounded, ties to even.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "puro/entero.h"

namespace puro::numeros {

// A number as a request brought it: an integer of any size or a double.
using NumeroPy = std::variant<Entero, double>;
// The same with a 64-bit integer.
using NumeroSimple = std::variant<int64_t, double>;

// A finite double as significand and power of two: |x| = mantisa * 2^exponente.
struct FloatExacto {
  uint64_t mantisa = 0;  // 53 bits with the implicit bit for normal numbers
  int exponente = 0;     // biased exponent - 1075 (-1074 for subnormals)
  int sesgado = 0;       // the stored 11-bit exponent
  bool negativo = false;
};

// REQUIRES: x finite.
FloatExacto descomponer(double x);

// a / b correctly rounded (Python's true division). A zero dividend gives
// +0.0; a quotient that rounds to zero keeps the dividend's sign. Nothing
// when the quotient is too large for a double. REQUIRES: b > 0.
std::optional<double> dividir_enteros_a_float(const Entero& a, const Entero& b);

// The nearest double (Python's float(int)); nothing at 2^1024 or beyond.
std::optional<double> entero_a_float(const Entero& a);

// Neumaier's compensated sum of doubles, the way Python's sum() goes on once
// it meets a float: the running sum and the rounding error it has dropped.
class SumaCompensada {
 public:
  explicit SumaCompensada(double inicio) : suma_(inicio) {}
  void sumar(double x);
  // The running sum plus the dropped error, when that error is finite and
  // not zero; the running sum alone otherwise.
  double total() const;

 private:
  double suma_;
  double compensacion_ = 0.0;
};

// The double nearest to digitos * 10^exponente, ties to even, negated when
// `negativo`: beyond the double range an infinity, below the smallest
// subnormal a zero, of that sign. Read from the digits themselves, in time
// that grows with their number: no integer is built of a long run.
// REQUIRES: `digitos` are ASCII digits (leading zeros allowed; none: zero).
double float_de_digitos(std::string_view digitos, int64_t exponente, bool negativo);

}  // namespace puro::numeros
