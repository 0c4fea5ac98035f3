#include "puro/numeros.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace puro::numeros {

FloatExacto descomponer(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  FloatExacto f;
  f.negativo = (b >> 63) != 0;
  f.sesgado = static_cast<int>((b >> 52) & 0x7FF);
  uint64_t fraccion = b & ((uint64_t{1} << 52) - 1);
  if (f.sesgado == 0) {
    f.mantisa = fraccion;
    f.exponente = -1074;
  } else {
    f.mantisa = fraccion | (uint64_t{1} << 52);
    f.exponente = f.sesgado - 1075;
  }
  return f;
}

std::optional<double> dividir_enteros_a_float(const Entero& a, const Entero& b) {
  if (a.is_zero()) return 0.0;
  const bool negativo = a.sign() < 0;
  Entero num = abs(a);
  Entero den = b;
  const int64_t bits_a = static_cast<int64_t>(bits(num));
  const int64_t bits_b = static_cast<int64_t>(bits(den));
  // Scale so that the integer quotient has 56 or 57 bits.
  const int64_t s = bits_b - bits_a + 56;
  if (s >= 0) {
    num <<= static_cast<unsigned>(s);
  } else {
    den <<= static_cast<unsigned>(-s);
  }
  Entero q, r;
  dividir_truncando(num, den, q, r);
  const bool inexacto = !r.is_zero();
  const int64_t bits_q = static_cast<int64_t>(bits(q));
  int64_t e = bits_q + bits_a - bits_b - 109;  // exponent of the last place
  if (e < -1074) e = -1074;
  const int64_t corrimiento = e + s;  // at least 3
  Entero m = q >> static_cast<unsigned>(corrimiento);
  Entero resto = q - (m << static_cast<unsigned>(corrimiento));
  Entero mitad = Entero(1) << static_cast<unsigned>(corrimiento - 1);
  if (resto > mitad || (resto == mitad && (inexacto || bit_test(m, 0)))) m += 1;
  if (m.is_zero()) return negativo ? -0.0 : 0.0;
  if (e + static_cast<int64_t>(bits(m)) > 1024) return std::nullopt;
  double x = std::ldexp(m.convert_to<uint64_t>() * 1.0, static_cast<int>(e));
  return negativo ? -x : x;
}

std::optional<double> entero_a_float(const Entero& a) { return dividir_enteros_a_float(a, 1); }

void SumaCompensada::sumar(double x) {
  const double t = suma_ + x;
  if (std::fabs(suma_) >= std::fabs(x)) {
    compensacion_ += (suma_ - t) + x;
  } else {
    compensacion_ += (x - t) + suma_;
  }
  suma_ = t;
}

double SumaCompensada::total() const {
  if (compensacion_ != 0.0 && std::isfinite(compensacion_)) return suma_ + compensacion_;
  return suma_;
}

}  // namespace puro::numeros
