/*
 * Converts integers and decimal digits to doubles, and takes doubles apart. Integer division
 * scales its operands so that the truncated quotient has a few more bits than a double keeps, then
 * rounds half to even from those bits and the remainder; converting one integer is the same
 * division by one. Decimal digits settle extreme magnitudes first and leave the rest to
 * from_chars. The compensated sum keeps its lost error apart until the total is read.
 */
#include "puro/numeros.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>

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
    // A normal number is stored without its leading bit: 1.5 stores 2^51 and becomes 3 * 2^51 with
    // exponent -52.
    f.mantisa = fraccion | (uint64_t{1} << 52);
    f.exponente = f.sesgado - 1075;
  }
  return f;
}

std::optional<double> dividir_enteros_a_float(const Entero& a, const Entero& b) {
  if (a.is_zero()) return 0.0;
  // Both exactly representable: IEEE division rounds the exact quotient
  // once, to nearest even, as the general path below does.
  if (b.sign() > 0 && bits(abs(a)) <= 53 && bits(b) <= 53)
    return static_cast<double>(a.convert_to<int64_t>()) / static_cast<double>(b.convert_to<int64_t>());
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
  // Subnormals share the last place 2^-1074. Clamping here drops the extra bits in the one
  // rounding below, so ldexp need not round again.
  if (e < -1074) e = -1074;
  // Before clamping this equals bits_q - 53: a 56-bit quotient drops 3 bits and a 57-bit one 4.
  const int64_t corrimiento = e + s;  // at least 3
  Entero m = q >> static_cast<unsigned>(corrimiento);
  Entero resto = q - (m << static_cast<unsigned>(corrimiento));
  Entero mitad = Entero(1) << static_cast<unsigned>(corrimiento - 1);
  // A nonzero division remainder puts the true quotient above q, so what looks like a tie is then
  // more than half.
  if (resto > mitad || (resto == mitad && (inexacto || bit_test(m, 0)))) m += 1;
  if (m.is_zero()) return negativo ? -0.0 : 0.0;
  // Checked after rounding, since 2^1024 - 1 rounds up to 2^1024.
  if (e + static_cast<int64_t>(bits(m)) > 1024) return std::nullopt;
  double x = std::ldexp(m.convert_to<uint64_t>() * 1.0, static_cast<int>(e));
  return negativo ? -x : x;
}

std::optional<double> entero_a_float(const Entero& a) { return dividir_enteros_a_float(a, 1); }

void SumaCompensada::sumar(double x) {
  const double t = suma_ + x;
  // The larger operand must be subtracted first to recover the loss: with 1e16 and 1, t stays 1e16
  // and the dropped 1 goes into the compensation.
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

double float_de_digitos(std::string_view digitos, int64_t exponente, bool negativo) {
  const double signo = negativo ? -1.0 : 1.0;
  const size_t primera = digitos.find_first_not_of('0');
  if (primera == std::string_view::npos) return signo * 0.0;
  digitos.remove_prefix(primera);
  // The value lies in [10^(magnitud-1), 10^magnitud): far outside the double
  // range the answer is known, and the text below keeps a small exponent.
  int64_t magnitud;
  if (__builtin_add_overflow(static_cast<int64_t>(digitos.size()), exponente, &magnitud))
    magnitud = exponente > 0 ? INT64_MAX : INT64_MIN;
  if (magnitud > 400) return signo * HUGE_VAL;
  if (magnitud < -400) return signo * 0.0;
  const std::string texto = std::string(digitos) + "e" + std::to_string(exponente);
  double x = 0.0;
  const auto [fin, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), x);
  (void)fin;
  // from_chars leaves x unchanged when out of range, so the magnitude tells overflow from
  // underflow.
  if (ec == std::errc::result_out_of_range) x = magnitud > 0 ? HUGE_VAL : 0.0;
  return signo * x;
}

}  // namespace puro::numeros
