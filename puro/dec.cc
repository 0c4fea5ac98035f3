/*
 * Computes with decimals held as a big-integer mantissa and a power of ten. Texts and base-unit
 * integers enter through desde_texto and desde_base; products pass through ajustar_precision,
 * which cuts them to 28 digits, while desde_texto keeps every digit. All rounding goes through
 * dividir_redondeando, so ties are settled in one place. The powers of ten come from a table
 * shared by all callers, built on first use and then only read.
 */
#include "puro/dec.h"

#include <array>

#include "puro/numeros.h"

namespace puro::dec {

namespace {

constexpr uint64_t kPrecision = 28;
// The table holds 10^0 to 10^699; larger powers are computed afresh on each call.
constexpr uint64_t kPotenciasGuardadas = 700;

const std::array<Entero, kPotenciasGuardadas>& potencias() {
  // A local static is initialised once even when several threads arrive together, so reading the
  // table needs no lock.
  static const auto tabla = [] {
    std::array<Entero, kPotenciasGuardadas> t;
    t[0] = 1;
    for (uint64_t i = 1; i < kPotenciasGuardadas; ++i) t[i] = t[i - 1] * 10;
    return t;
  }();
  return tabla;
}

}  // namespace

Entero potencia_de_diez(uint64_t n) {
  if (n < kPotenciasGuardadas) return potencias()[n];
  Entero resultado = 1;
  Entero base = 10;
  // Square and multiply: base runs through 10^1, 10^2, 10^4 and so on, and the set bits of n
  // choose the factors. Leaving before the last squaring saves the largest product, which nothing
  // would use.
  while (true) {
    if (n & 1) resultado *= base;
    n >>= 1;
    if (n == 0) break;
    base *= base;
  }
  return resultado;
}

uint64_t cantidad_de_digitos(const Entero& n) {
  // Zero has no bits, so b - 1 below would wrap around.
  if (n.is_zero()) return 1;
  Entero a = abs(n);
  // Estimate from the bit length (digits = floor(log10 a) + 1), then fix the
  // estimate by at most one comparison each way.
  uint64_t b = bits(a);
  // Both 999 and 1000 have 10 bits, and 9 * 0.30103 + 1 truncates to 3 for each; the second loop
  // then raises 1000 to 4.
  uint64_t est = static_cast<uint64_t>(static_cast<double>(b - 1) * 0.30102999566398120) + 1;
  while (est > 1 && a < potencia_de_diez(est - 1)) --est;
  while (a >= potencia_de_diez(est)) ++est;
  return est;
}

Entero dividir_redondeando(const Entero& m, const Entero& q) {
  Entero t, r;
  dividir_truncando(m, q, t, r);
  Entero doble = abs(r) * 2;
  // The sign comes from m because the quotient may already be zero: -2 / 3 truncates to 0 with
  // remainder -2, and must become -1.
  int signo = m.sign();
  // On an exact half only an odd quotient moves: 5 / 2 stays at 2, while 7 / 2 goes from 3 to 4.
  if (doble > q || (doble == q && bit_test(abs(t), 0))) {
    t += signo < 0 ? -1 : 1;
  }
  return t;
}

DecimalPy desde_texto(std::string_view texto) {
  std::string digitos;
  digitos.reserve(texto.size());
  bool negativo = false;
  bool tras_punto = false;
  int64_t decimales = 0;
  for (char c : texto) {
    if (c == '-') {
      negativo = true;
    } else if (c == '.') {
      tras_punto = true;
    } else if (c >= '0' && c <= '9') {
      digitos += c;
      if (tras_punto) ++decimales;
    }
  }
  DecimalPy d{entero_de_digitos(digitos), -decimales};
  // Negating zero leaves plain zero, so "-0.00" keeps its exponent -2 but not its sign.
  if (negativo) d.mantisa = -d.mantisa;
  return d;
}

DecimalPy ajustar_precision(DecimalPy d) {
  uint64_t digitos = cantidad_de_digitos(d.mantisa);
  if (digitos <= kPrecision) return d;
  uint64_t k = digitos - kPrecision;
  d.mantisa = dividir_redondeando(d.mantisa, potencia_de_diez(k));
  d.exponente += static_cast<int64_t>(k);
  // Rounding can carry into a new digit: 29 nines become 10^28, which has 29 digits again. That
  // last digit is a zero, so the division loses nothing.
  if (cantidad_de_digitos(d.mantisa) > kPrecision) {
    d.mantisa /= 10;
    d.exponente += 1;
  }
  return d;
}

DecimalPy desde_base(const Entero& n, uint32_t lugares) {
  if (n.is_zero()) return {};
  DecimalPy d{n, -static_cast<int64_t>(lugares)};
  // Stops at exponent 0, so 2000 with 3 places becomes 2, but 20 with 0 places stays 20.
  while (d.exponente < 0) {
    Entero q, r;
    dividir_truncando(d.mantisa, Entero(10), q, r);
    if (!r.is_zero()) break;
    d.mantisa = std::move(q);
    d.exponente += 1;
  }
  return ajustar_precision(std::move(d));
}

DecimalPy multiplicar(const DecimalPy& a, const DecimalPy& b) {
  // The product is exact before this call, so it is rounded only once.
  return ajustar_precision(DecimalPy{a.mantisa * b.mantisa, a.exponente + b.exponente});
}

DecimalPy por_entero(const DecimalPy& d, const Entero& k) { return multiplicar(d, DecimalPy{k, 0}); }

DecimalPy por_potencia_de_diez(const DecimalPy& d, uint64_t n) {
  return multiplicar(d, DecimalPy{potencia_de_diez(n), 0});
}

Entero a_entero_truncado(const DecimalPy& d) {
  if (d.exponente >= 0) return d.mantisa * potencia_de_diez(static_cast<uint64_t>(d.exponente));
  return d.mantisa / potencia_de_diez(static_cast<uint64_t>(-d.exponente));
}

bool es_entero(const DecimalPy& d) {
  if (d.exponente >= 0 || d.mantisa.is_zero()) return true;
  uint64_t k = static_cast<uint64_t>(-d.exponente);
  // A multiple of 10^k has at least k + 1 digits; checking that first keeps
  // huge negative exponents from building a huge power.
  if (cantidad_de_digitos(d.mantisa) <= k) return false;
  return (abs(d.mantisa) % potencia_de_diez(k)).is_zero();
}

bool es_uno(const DecimalPy& d) {
  // With a positive exponent the value is zero or at least 10 in size.
  if (d.exponente > 0) return false;
  if (d.exponente == 0) return abs(d.mantisa) == 1;
  uint64_t k = static_cast<uint64_t>(-d.exponente);
  // 10^k has exactly k + 1 digits, so any other count settles the answer without building the
  // power.
  if (cantidad_de_digitos(d.mantisa) != k + 1) return false;
  return abs(d.mantisa) == potencia_de_diez(k);
}

bool es_cero(const DecimalPy& d) { return d.mantisa.is_zero(); }
bool es_negativo(const DecimalPy& d) { return d.mantisa.sign() < 0; }

DecimalPy valor_absoluto(const DecimalPy& d) { return DecimalPy{abs(d.mantisa), d.exponente}; }

std::string a_texto_fijo(const DecimalPy& d, uint32_t lugares) {
  // Counts the digits to append or, if negative, to round away: 1.255 with 2 places gives -1, and
  // 1255 / 10 rounds to 126, printed as 1.26.
  int64_t s = d.exponente + static_cast<int64_t>(lugares);
  Entero escalada;
  if (s < 0) {
    uint64_t k = static_cast<uint64_t>(-s);
    // Beyond the number's own digits the quotient rounds to 0 (or to 1 when
    // the value is above half of the divisor, which needs k <= digits).
    if (k > cantidad_de_digitos(d.mantisa) + 1) {
      escalada = 0;
    } else {
      escalada = dividir_redondeando(d.mantisa, potencia_de_diez(k));
    }
  } else {
    escalada = d.mantisa * potencia_de_diez(static_cast<uint64_t>(s));
  }
  std::string digitos = abs(escalada).str();
  // Leaves at least one digit before the point: 7 with 2 places becomes 007, then 0.07.
  if (digitos.size() <= lugares) digitos.insert(0, lugares + 1 - digitos.size(), '0');
  if (lugares > 0) digitos.insert(digitos.size() - lugares, 1, '.');
  // Added last so that the sign is not counted as a digit when padding and placing the point.
  if (escalada.sign() < 0) digitos.insert(0, 1, '-');
  return digitos;
}

double a_float(const DecimalPy& d) {
  // The sign travels apart from the digits so that a negative value too small for a double still
  // comes out as -0.0.
  return numeros::float_de_digitos(abs(d.mantisa).str(), d.exponente, d.mantisa.sign() < 0);
}

}  // namespace puro::dec
