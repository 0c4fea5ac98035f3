/*
 * Converts between doubles, exact integers and fractions, and rounds and prints doubles with
 * Python's results. The exact work splits a double into sign, integer mantissa and power of two,
 * then uses big integers, so no step before the final conversion loses a bit. Zero and non-finite
 * values are settled before any split.
 */
#include "nucleo/binario.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>

#include "puro/dec.h"
#include "puro/numeros.h"

namespace nucleo {

using puro::Entero;

std::optional<Entero> entero_exacto_de_float(double x) {
  // The finite test is needed on its own account: an infinity equals its own truncation.
  if (!std::isfinite(x) || x != std::trunc(x)) return std::nullopt;
  if (x == 0) return Entero(0);
  puro::numeros::FloatExacto f = puro::numeros::descomponer(x);
  Entero m = f.mantisa;
  if (f.exponente >= 0) {
    m <<= f.exponente;
  } else {
    m >>= -f.exponente;  // exact: x has no fractional part
  }
  return f.negativo ? Entero(-m) : m;
}

std::pair<Entero, Entero> float_a_fraccion(double x) {
  if (x == 0) return {Entero(0), Entero(1)};
  puro::numeros::FloatExacto f = puro::numeros::descomponer(x);
  uint64_t m = f.mantisa;
  int e = f.exponente;
  if (e < 0) {
    // The denominator is a power of two: reducing removes common twos.
    int ceros = std::countr_zero(m);
    // Capped at -e so the exponent stops at zero. Mantissa 6 with exponent -3 loses one two and
    // gives 3/4; mantissa 8 with exponent -2 loses two and gives 2/1.
    int quitar = std::min(ceros, -e);
    m >>= quitar;
    e += quitar;
  }
  Entero num = m;
  if (f.negativo) num = -num;
  if (e >= 0) return {num << e, Entero(1)};
  return {num, Entero(1) << -e};
}

double redondear_float(double x, uint32_t n) {
  // From 324 decimals on, rounding moves x by less than half the gap between neighbouring doubles,
  // so the result would be x again.
  if (x == 0 || !std::isfinite(x) || n >= 324) return x;
  puro::numeros::FloatExacto f = puro::numeros::descomponer(x);
  Entero num = Entero(f.mantisa) * puro::dec::potencia_de_diez(n);
  Entero den = 1;
  if (f.exponente >= 0) {
    num <<= f.exponente;
  } else {
    den <<= -f.exponente;
  }
  Entero q, r;
  puro::dividir_truncando(num, den, q, r);
  Entero doble = r * 2;
  // Half to even on the exact value: 2.5 to no decimals has quotient 2 and a tie, and stays 2; 3.5
  // has quotient 3 and goes to 4.
  if (doble > den || (doble == den && bit_test(q, 0))) q += 1;
  double magnitud = 0.0;
  if (!q.is_zero()) {
    magnitud = puro::numeros::dividir_enteros_a_float(q, puro::dec::potencia_de_diez(n)).value_or(HUGE_VAL);
  }
  // The sign is put back even on zero, so -0.4 to no decimals gives -0.0.
  return f.negativo ? -magnitud : magnitud;
}

double entero_a_float(int64_t v) {
  // The processor's conversion rounds to nearest, ties to even.
  return static_cast<double>(v);
}

namespace binario {

std::string float_a_texto_g(double x, uint32_t p) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  if (x == 0) return std::signbit(x) ? "-0" : "0";
  if (p < 1) p = 1;
  std::string buf(p + 32, '\0');
  // The library's fixed-precision conversion is exact (ties to even on the
  // exact binary value), which is what Python's formatting does.
  auto fin = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(x),
                           std::chars_format::scientific, static_cast<int>(p - 1)).ptr;
  std::string_view t(buf.data(), static_cast<size_t>(fin - buf.data()));
  size_t pos_e = t.find('e');
  std::string digitos;
  for (char c : t.substr(0, pos_e)) {
    if (c != '.') digitos += c;
  }
  int64_t exp = 0;
  // from_chars accepts a minus but not a plus, so a plus is stepped over.
  std::from_chars(t.data() + pos_e + 1 + (t[pos_e + 1] == '+'), t.data() + t.size(), exp);
  std::string r = x < 0 ? "-" : "";
  auto sin_ceros = [](std::string s) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    return s;
  };
  // The exponent is read after rounding, which matters at the boundary: 999.9 with p = 3 becomes
  // 1.00e+03 and prints as 1e+03.
  if (exp < -4 || exp >= static_cast<int64_t>(p)) {
    std::string d = sin_ceros(digitos);
    r += d[0];
    if (d.size() > 1) {
      r += '.';
      r += d.substr(1);
    }
    r += exp < 0 ? "e-" : "e+";
    int64_t a = exp < 0 ? -exp : exp;
    if (a < 10) r += '0';
    r += std::to_string(a);
  } else if (exp >= 0) {
    // Here exp is below p, so the digits cover the whole integer part. 1234.5 with p = 6 has
    // digits 123450, split into 1234 and 50, and prints as 1234.5.
    size_t ent = static_cast<size_t>(exp) + 1;
    r += digitos.substr(0, ent);
    std::string resto = sin_ceros(digitos.substr(ent));
    if (!resto.empty()) r += "." + resto;
  } else {
    r += "0.";
    // For 0.00012 the exponent is -4, so three zeros go before the digits 12.
    r.append(static_cast<size_t>(-exp - 1), '0');
    r += sin_ceros(digitos);
  }
  return r;
}

}  // namespace binario
}  // namespace nucleo
