/*
 * Builds exact fractions and does arithmetic on them. Products, quotients and parsed texts all
 * pass through nueva, which reduces by the greatest common divisor and moves the sign to the
 * numerator, so equality can compare the two fields directly. Parsing gathers the digits into one
 * integer and applies the point and the exponent as powers of ten before that normalisation. A
 * zero divisor or an unreadable text comes back as an error value.
 */
#include "puro/fraccion.h"

#include <limits>

#include "puro/dec.h"
#include "puro/pyrepr.h"
#include "puro/pytexto.h"

namespace puro::fraccion {

namespace {

constexpr int64_t kExponenteMaximo = 1'000'000;

ErrorCantidad division_por_cero(const Entero& n) {
  return ErrorCantidad::DivisionPorCero("Fraction(" + n.str() + ", 0)");
}

bool digito(char c) { return c >= '0' && c <= '9'; }

}  // namespace

ResFraccion nueva(const Entero& n, const Entero& d) {
  if (d.is_zero()) return falla(division_por_cero(n));
  // A zero numerator is divided by |d| itself: 0/-5 becomes 0/-1, and the sign step below makes it
  // 0/1.
  Entero g = n.is_zero() ? Entero(abs(d)) : Entero(boost::multiprecision::gcd(abs(n), abs(d)));
  FraccionPy f{n, d};
  if (g > 1) {
    f.numerador /= g;
    f.denominador /= g;
  }
  if (f.denominador.sign() < 0) {
    f.numerador = -f.numerador;
    f.denominador = -f.denominador;
  }
  return f;
}

FraccionPy desde_entero(const Entero& n) { return FraccionPy{n, 1}; }

FraccionPy por_entero(const FraccionPy& f, const Entero& k) {
  // The denominator is positive, so nueva cannot fail.
  return nueva(f.numerador * k, f.denominador).valor_o(FraccionPy{});
}

FraccionPy multiplicar(const FraccionPy& a, const FraccionPy& b) {
  // Both denominators are positive, so nueva cannot fail.
  return nueva(a.numerador * b.numerador, a.denominador * b.denominador).valor_o(FraccionPy{});
}

ResFraccion dividir_por_entero(const FraccionPy& f, const Entero& k) {
  if (k.is_zero()) return falla(division_por_cero(f.numerador));
  // A negative k leaves a negative denominator for nueva to turn round: 3/4 by -3 is 3/-12, then
  // -1/4.
  return nueva(f.numerador, f.denominador * k);
}

ResFraccion desde_texto(std::string_view texto) {
  auto invalido = [&] {
    return falla(ErrorCantidad::Valor("Invalid literal for Fraction: " + pyrepr::repr_texto(texto)));
  };
  std::string_view t = pytexto::recortar_white_space(texto);
  size_t i = 0;
  bool negativo = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negativo = t[i++] == '-';
  std::string digitos;
  while (i < t.size() && digito(t[i])) digitos += t[i++];
  size_t decimales = 0;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && digito(t[i])) {
      digitos += t[i++];
      ++decimales;
    }
  }
  if (digitos.empty()) return invalido();
  int64_t exponente = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool exp_negativo = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) exp_negativo = t[i++] == '-';
    if (i >= t.size() || !digito(t[i])) return invalido();
    uint64_t e = 0;
    while (i < t.size() && digito(t[i])) {
      uint64_t d = static_cast<uint64_t>(t[i++] - '0');
      const uint64_t limite = exp_negativo ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
      // Tested before multiplying, so e * 10 + d cannot pass the limit. The limit is one higher
      // for negative exponents because int64_t reaches one further below zero.
      if (e > (limite - d) / 10) return invalido();
      e = e * 10 + d;
    }
    if (e > static_cast<uint64_t>(kExponenteMaximo)) return invalido();
    exponente = exp_negativo ? -static_cast<int64_t>(e) : static_cast<int64_t>(e);
  }
  if (i != t.size()) return invalido();
  // "2.5e-3" gives the digits 25 with one decimal, so 25 / (10 * 1000), reduced to 1/400.
  Entero num = entero_de_digitos(digitos);
  Entero den = dec::potencia_de_diez(decimales);
  if (exponente < 0) {
    den *= dec::potencia_de_diez(static_cast<uint64_t>(-exponente));
  } else {
    num *= dec::potencia_de_diez(static_cast<uint64_t>(exponente));
  }
  if (negativo) num = -num;
  return nueva(num, den);
}

}  // namespace puro::fraccion
