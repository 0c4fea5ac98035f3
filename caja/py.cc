/*
 * Gives the cash desk Python's text and number behaviour on top of the nucleo and puro helpers.
 * The text half walks UTF-8 by decoded character, and words are split in one place, which both
 * whitespace-joining functions use. In the number half, operar_numeros picks integer or float
 * arithmetic from the kinds of its operands, and the named operations are thin calls to it.
 * Failures travel as Res values, and integer results that do not fit 128 bits become FueraDeRango
 * instead of wrapping. Comparison takes a separate path that never rounds an integer to a float.
 * No state is kept between calls.
 */
#include "caja/py.h"

#include <cmath>

#include "caja/errores.h"
#include "nucleo/binario.h"
#include "nucleo/py.h"
#include "puro/cantidades.h"
#include "puro/dec.h"
#include "puro/numeros.h"
#include "puro/pyrepr.h"
#include "puro/pytexto.h"

namespace caja::py {

namespace {

// The words of a text: runs of characters that are not white space.
template <class F>
void por_palabra(std::string_view t, F&& f) {
  // The outer loop skips white space one character at a time; the inner one extends the word to
  // the next white space or the end. The word's first character is decoded again there and is
  // known not to be a space, so f never receives an empty word. Bytes that do not decode count as
  // part of a word.
  size_t i = 0;
  while (i < t.size()) {
    size_t inicio = i;
    puro::pytexto::Caracter c = puro::pytexto::decodificar(t, i);
    if (c.valido && puro::pytexto::es_espacio(c.punto)) {
      i += c.largo;
      continue;
    }
    while (i < t.size()) {
      c = puro::pytexto::decodificar(t, i);
      if (c.valido && puro::pytexto::es_espacio(c.punto)) break;
      i += c.largo;
    }
    f(t.substr(inicio, i - inicio));
  }
}

}  // namespace

std::optional<puro::Entero> int_desde_texto(std::string_view texto) { return nucleo::py::int_de_texto(texto); }

nucleo::ErrorNegocio error_int_base_10(std::string_view texto) {
  return nucleo::ErrorNegocio::Valor("invalid literal for int() with base 10: " + puro::pyrepr::repr_texto(texto));
}

puro::Entero digitos_a_entero_grande(std::string_view texto) {
  std::string digitos;
  for (size_t i = 0; i < texto.size();) {
    puro::pytexto::Caracter c = puro::pytexto::decodificar(texto, i);
    i += c.largo;
    std::optional<int> d = c.valido ? puro::pytexto::valor_de_digito(c.punto) : std::nullopt;
    // A character without a digit value still takes a place as 0, so "1x2" becomes 102, not 12.
    digitos += static_cast<char>('0' + d.value_or(0));
  }
  return puro::entero_de_digitos(digitos);
}

std::string repr_o_marcador(const puro::ValorPy& v) {
  auto r = puro::pyrepr::repr_valor(v);
  return r.ok() ? std::move(r).valor() : "<repr>";
}

std::string str_o_marcador(const puro::ValorPy& v) {
  auto r = puro::pyrepr::str_valor(v);
  return r.ok() ? std::move(r).valor() : "<str>";
}

bool valor_py_verdadero(const puro::ValorPy& v) { return nucleo::py::es_verdadero(v); }

bool valor_py_igual_a_entero(const puro::ValorPy& v, int64_t n) { return nucleo::py::igual_a_entero(v, n); }

std::string quitar_blancos_extremos(std::string_view texto) { return std::string(puro::pytexto::strip(texto)); }

std::string unir_palabras(std::string_view texto) {
  std::string r;
  por_palabra(texto, [&](std::string_view p) {
    // Words are never empty, so an empty r means that this is the first word and needs no
    // separator: "  a   b " gives "a b".
    if (!r.empty()) r += ' ';
    r += p;
  });
  return r;
}

std::string quitar_espacios(std::string_view texto) {
  std::string r;
  por_palabra(texto, [&](std::string_view p) { r += p; });
  return r;
}

namespace {

using nucleo::ErrorNegocio;
using puro::i128;

ErrorNegocio division_float() { return ErrorNegocio::Interno("ZeroDivisionError: float division by zero"); }

Res<NumeroExacto> con_int(bool desborde, i128 r) {
  if (desborde) return puro::falla(ErrorNegocio::FueraDeRango());
  return NumeroExacto::Int(r);
}

// REQUIRES: x is finite and already whole, since the optional from entero_exacto_de_float is
// dereferenced unchecked. Both callers turn away NaN and infinities first. A finite value can
// still be too large, such as 1e39, and that is FueraDeRango.
Res<NumeroExacto> entero_desde_float_entero(double x) {
  std::optional<i128> v = puro::a_i128(*nucleo::entero_exacto_de_float(x));
  if (!v) return puro::falla(ErrorNegocio::FueraDeRango());
  return NumeroExacto::Int(*v);
}

// Swaps the order for exchanged operands; Igual and SinOrden read the same from both sides.
Orden invertir(Orden o) {
  if (o == Orden::Menor) return Orden::Mayor;
  if (o == Orden::Mayor) return Orden::Menor;
  return o;
}

}  // namespace

double numero_a_float(const NumeroExacto& n) {
  if (const double* x = n.como_float()) return *x;
  // Every 128-bit integer is inside the double range.
  return puro::numeros::entero_a_float(puro::desde_i128(*n.como_int())).value_or(HUGE_VAL);
}

Res<NumeroExacto> operar_numeros(const NumeroExacto& a, const NumeroExacto& b, int codigo) {
  if (a.es_int() && b.es_int()) {
    const i128 x = *a.como_int(), y = *b.como_int();
    i128 r = 0;
    switch (codigo) {
      case 0: {
        // The overflow flag is computed in its own statement because the order of evaluating
        // arguments is unspecified: nested in the con_int call, r could be copied before the sum
        // was written to it.
        const bool desborde = __builtin_add_overflow(x, y, &r);
        return con_int(desborde, r);
      }
      case 1: {
        const bool desborde = __builtin_sub_overflow(x, y, &r);
        return con_int(desborde, r);
      }
      case 2: {
        const bool desborde = __builtin_mul_overflow(x, y, &r);
        return con_int(desborde, r);
      }
      // Two integers give a float even when the division is exact: 6 / 3 is Float 2.0. The zero
      // divisor is caught inside dividir_enteros_grandes, with its own message.
      case 3: return NumeroExacto::Float(PROBAR(dividir_enteros_grandes(puro::desde_i128(x), puro::desde_i128(y))));
      default: break;
    }
  } else {
    const double x = numero_a_float(a), y = numero_a_float(b);
    switch (codigo) {
      case 0: return NumeroExacto::Float(x + y);
      case 1: return NumeroExacto::Float(x - y);
      case 2: return NumeroExacto::Float(x * y);
      case 3:
        // This also catches -0.0 and an Int 0 paired with a Float, because y has already been
        // converted: 1.5 / 0 reports the float message.
        if (y == 0.0) return puro::falla(division_float());
        return NumeroExacto::Float(x / y);
      default: break;
    }
  }
  return puro::falla(ErrorNegocio::Interno("operación desconocida: " + std::to_string(codigo)));
}

Res<NumeroExacto> sumar_numeros(const NumeroExacto& a, const NumeroExacto& b) { return operar_numeros(a, b, 0); }
Res<NumeroExacto> restar_numeros(const NumeroExacto& a, const NumeroExacto& b) { return operar_numeros(a, b, 1); }
Res<NumeroExacto> multiplicar_numeros(const NumeroExacto& a, const NumeroExacto& b) {
  return operar_numeros(a, b, 2);
}

Res<NumeroExacto> sumar_lista_de_numeros(const std::vector<NumeroExacto>& lista) {
  i128 entero = 0;
  size_t i = 0;
  for (; i < lista.size() && lista[i].es_int(); ++i) {
    // The running total is checked at each step, so a sum that leaves the range fails even if a
    // later negative item would have brought it back.
    if (__builtin_add_overflow(entero, *lista[i].como_int(), &entero)) {
      return puro::falla(ErrorNegocio::FueraDeRango());
    }
  }
  if (i == lista.size()) return NumeroExacto::Int(entero);
  // The first float is added plainly to the integer total and compensation starts with the item
  // after it. For [1, 2, 0.5, 4] the integer part is 3, the seed is 3.5 and the total is 7.5. From
  // here on integers are added as floats and can no longer give FueraDeRango.
  puro::numeros::SumaCompensada suma(numero_a_float(NumeroExacto::Int(entero)) + *lista[i].como_float());
  for (++i; i < lista.size(); ++i) suma.sumar(numero_a_float(lista[i]));
  return NumeroExacto::Float(suma.total());
}

std::string numero_a_texto(const NumeroExacto& n) {
  if (const double* x = n.como_float()) return puro::pyrepr::repr_float(*x);
  return puro::desde_i128(*n.como_int()).str();
}

Res<NumeroExacto> truncar_a_entero(const NumeroExacto& n) {
  const double* x = n.como_float();
  if (!x) return n;
  if (std::isnan(*x)) return puro::falla(ErrorNegocio::Valor("cannot convert float NaN to integer"));
  if (std::isinf(*x)) return puro::falla(ErrorNegocio::FueraDeRango());
  // Truncation goes toward zero, so -2.7 gives -2.
  return entero_desde_float_entero(std::trunc(*x));
}

Res<NumeroExacto> redondear_a_entero(const NumeroExacto& n) {
  const double* x = n.como_float();
  if (!x) return n;
  if (std::isnan(*x)) return puro::falla(ErrorNegocio::Valor("cannot convert float NaN to integer"));
  if (std::isinf(*x)) return puro::falla(ErrorNegocio::FueraDeRango());
  // Rounding comes before the conversion, which accepts only whole values: 2.5 becomes 2.0 and
  // then Int 2.
  return entero_desde_float_entero(redondear_decimales(*x, 0));
}

double redondear_decimales(double x, uint32_t n) { return nucleo::redondear_float(x, n); }

bool numero_es_entero(const NumeroExacto& n) {
  const double* x = n.como_float();
  // The finite check is needed because an infinity equals its own truncation.
  return !x || (std::isfinite(*x) && *x == std::trunc(*x));
}

Orden comparar_entero_con_float(i128 i, double f) {
  if (std::isnan(f)) return Orden::SinOrden;
  if (std::isinf(f)) return f > 0 ? Orden::Menor : Orden::Mayor;
  // Both sides become exact fractions. Converting i to a double instead would make
  // 9007199254740993 equal to 9007199254740992.0; here it is Mayor.
  puro::pyrepr::Racional r = puro::pyrepr::fraccion_exacta_de_float(f);
  int c = puro::pyrepr::comparar_fracciones(puro::pyrepr::Racional{puro::desde_i128(i), 1}, r);
  return c < 0 ? Orden::Menor : (c > 0 ? Orden::Mayor : Orden::Igual);
}

Orden comparar_numeros(const NumeroExacto& a, const NumeroExacto& b) {
  if (a.es_int() && b.es_int()) {
    const i128 x = *a.como_int(), y = *b.como_int();
    return x < y ? Orden::Menor : (x > y ? Orden::Mayor : Orden::Igual);
  }
  if (a.es_int()) return comparar_entero_con_float(*a.como_int(), *b.como_float());
  // The exact comparison takes the integer first, so the result is turned round: for 2.5 against 2
  // it finds 2 Menor than 2.5, and the answer is Mayor.
  if (b.es_int()) return invertir(comparar_entero_con_float(*b.como_int(), *a.como_float()));
  const double x = *a.como_float(), y = *b.como_float();
  if (std::isnan(x) || std::isnan(y)) return Orden::SinOrden;
  return x < y ? Orden::Menor : (x > y ? Orden::Mayor : Orden::Igual);
}

// False whenever either side is NaN, since SinOrden is not Menor.
bool numero_menor(const NumeroExacto& a, const NumeroExacto& b) { return comparar_numeros(a, b) == Orden::Menor; }

Res<double> dividir_enteros_grandes(const puro::Entero& a, const puro::Entero& b) {
  if (b.is_zero()) return puro::falla(ErrorNegocio::Interno("ZeroDivisionError: division by zero"));
  // The divisor handed on is always positive, with the sign moved to the dividend: 7 / -2 is
  // computed as -7 / 2, giving -3.5.
  std::optional<double> q = b.sign() < 0 ? puro::numeros::dividir_enteros_a_float(-a, -b)
                                         : puro::numeros::dividir_enteros_a_float(a, b);
  if (!q) return puro::falla(ErrorNegocio::FueraDeRango());
  return *q;
}

Res<double> cantidad_base_en_unidad(int64_t base, std::string_view unidad) {
  auto u = puro::cantidades::buscar_unidad(unidad);
  // An unknown unit ends the call here, with the quantity error converted to a business error.
  // Otherwise the amount stays decimal until the last step turns it into a float.
  if (!u.ok()) return puro::falla(convertir_error_cantidad(std::move(u).error()));
  return puro::dec::a_float(puro::dec::desde_base(base, puro::cantidades::decimales_de_unidad(**u)));
}

}  // namespace caja::py
