/*
 * Turns request values into exact numbers and computes line amounts without binary rounding. Field
 * readers check the type and form of a value first, then its range, and return refusals that quote
 * what was received. Amounts go through fractions and are rounded once, at the end, by a single
 * function that apportioning shares. The unit table drives the lookups and also the SQL text built
 * here, so both use the same factors.
 */
#include "puro/cantidades.h"

#include <cmath>

#include "puro/pyrepr.h"
#include "puro/pytexto.h"

namespace puro::cantidades {

namespace {

constexpr size_t kDigitosDecimales = 9;

ErrorCantidad invalida(std::string m) { return ErrorCantidad::CantidadInvalida(std::move(m)); }

// The text is cut to 20 characters before repr, so quotes and escapes do not count towards the
// limit.
ErrorCantidad unidad_desconocida(std::string_view texto) {
  return invalida("Unidad desconocida: " + pyrepr::repr_texto(pytexto::prefijo_caracteres(texto, 20)));
}

bool digitos_ascii(std::string_view s, size_t desde, size_t hasta) {
  for (size_t i = desde; i < hasta; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

// -?[0-9]{1,9}(\.[0-9]{1,9})?
bool es_texto_decimal(std::string_view s) {
  // A lone "-" and ".5" fail for lack of integer digits, and "5." for lack of decimals. In "1.2.3"
  // the second point fails the digit check.
  size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
  size_t punto = s.find('.', i);
  size_t fin_entero = punto == std::string_view::npos ? s.size() : punto;
  size_t largo_entero = fin_entero - i;
  if (largo_entero < 1 || largo_entero > kDigitosDecimales || !digitos_ascii(s, i, fin_entero)) return false;
  if (punto == std::string_view::npos) return true;
  size_t largo_fraccion = s.size() - punto - 1;
  return largo_fraccion >= 1 && largo_fraccion <= kDigitosDecimales && digitos_ascii(s, punto + 1, s.size());
}

}  // namespace

Res<const UnidadMedida*> buscar_unidad(std::string_view nombre) {
  // The pointer returned refers to the constant table, so it stays valid for the whole run.
  for (const UnidadMedida& u : UNIDADES) {
    if (u.nombre == nombre) return &u;
  }
  return falla(unidad_desconocida(nombre));
}

Res<const UnidadMedida*> unidad_de_valor(const ValorPy& v) {
  if (const std::string* s = v.como_str()) return buscar_unidad(*s);
  // A value that is not text is never looked up; its repr is what the message quotes, under the
  // same 20-character cut.
  std::string texto = PROBAR(pyrepr::repr_valor(v));
  return falla(unidad_desconocida(texto));
}

uint32_t decimales_de_unidad(const UnidadMedida& u) {
  // Works because the factors are powers of ten: 1000000 has 7 digits, hence 6 decimals. For
  // "unidad" it gives 3, while the table's `decimales` is 0.
  return static_cast<uint32_t>(std::to_string(u.factor).size() - 1);
}

std::string sql_cantidad_en_unidad(std::string_view cantidad, std::string_view unidad) {
  // The 1.0 makes SQLite divide as real numbers: 1500000 in kg gives 1.5, not 1. A unit outside
  // the table yields NULL.
  std::string r = "(" + std::string(cantidad) + " * 1.0 / CASE " + std::string(unidad);
  for (const UnidadMedida& u : UNIDADES) {
    r += " WHEN '" + std::string(u.nombre) + "' THEN " + std::to_string(u.factor);
  }
  return r + " ELSE NULL END)";
}

std::string describir_recibido(const ValorPy& v) {
  if (const std::string* s = v.como_str()) {
    return pyrepr::repr_abreviado(ValorPy::Str(std::string(pytexto::prefijo_caracteres(*s, 40))));
  }
  return pyrepr::repr_abreviado(v);
}

Res<dec::DecimalPy> leer_decimal_json(std::string_view campo, const ValorPy& v) {
  const std::string c(campo);
  auto recibido = [&] { return " (recibido " + describir_recibido(v) + ")"; };
  auto viaja = [&](const char* como) {
    return falla(invalida(c + " viaja como texto decimal, no como " + como + recibido()));
  };
  switch (v.tipo()) {
    case ValorPy::Tipo::None: return falla(invalida(c + " no puede quedar en blanco"));
    case ValorPy::Tipo::Bool:
      return falla(invalida(c + " tiene que ser un número (recibido " + (*v.como_bool() ? "True" : "False") + ")"));
    case ValorPy::Tipo::Int: {
      const Entero& n = *v.como_int();
      // The limit itself is accepted. Text needs no such check, as its nine integer digits keep it
      // below it.
      if (abs(n) > TOPE_BASE) return falla(invalida(c + " está fuera de rango" + recibido()));
      return dec::DecimalPy{n, 0};
    }
    case ValorPy::Tipo::Float: return viaja("número JSON");
    case ValorPy::Tipo::List: return viaja("lista");
    case ValorPy::Tipo::Dict: return viaja("objeto");
    case ValorPy::Tipo::Str: {
      const std::string& s = *v.como_str();
      if (!es_texto_decimal(s)) {
        return falla(invalida(c + " no es un número válido: se escribe con dígitos y punto decimal, sin coma ni "
                                  "exponente" + recibido()));
      }
      return dec::desde_texto(s);
    }
  }
  return falla(invalida(c + " no puede quedar en blanco"));
}

Res<int64_t> leer_centesimos(std::string_view campo, const ValorPy& v) {
  dec::DecimalPy d = PROBAR(leer_decimal_json(campo, v));
  // "12.34" becomes 1234, while "0.125" becomes 12.5 and is refused. The decimals are checked
  // before the sign, so "-0.125" gets the message about decimals.
  dec::DecimalPy c = dec::por_entero(d, 100);
  const std::string nombre(campo);
  if (!dec::es_entero(c)) {
    return falla(invalida(nombre + " admite hasta 2 decimales (recibido " + describir_recibido(v) + ")"));
  }
  if (dec::es_negativo(c)) {
    return falla(invalida(nombre + " no puede ser negativa (recibido " + describir_recibido(v) + ")"));
  }
  // Cannot saturate here: the largest accepted integer, 10^12, gives 10^14 hundredths.
  return a_i64_acotado(dec::a_entero_truncado(c));
}

int64_t a_i64_acotado(const Entero& n) {
  if (std::optional<int64_t> v = a_i64(n)) return *v;
  return n.sign() < 0 ? INT64_MIN : INT64_MAX;
}

Entero redondear_fraccion(const fraccion::FraccionPy& f) {
  Entero q, r;
  // Works on the magnitude and restores the sign afterwards, which sends halves away from zero:
  // -5/2 gives quotient 2 and remainder 1, rounds up to 3 and returns -3. Relies on a positive
  // denominator.
  dividir_truncando(abs(f.numerador), f.denominador, q, r);
  if (r * 2 >= f.denominador) q += 1;
  return f.numerador.sign() < 0 ? Entero(-q) : q;
}

// Takes a running total rather than a single share, so that differences between successive results
// add up to `total`. For 100 over 3 parts, accumulations 1, 2 and 3 give 33, 67 and 100, that is
// shares of 33, 34 and 33.
Res<Entero> asignar(const Entero& total, const Entero& acumulado, const Entero& de) {
  if (de.sign() <= 0 || acumulado.sign() < 0 || acumulado > de) {
    return falla(ErrorCantidad::Valor("asignar: hace falta 0 <= acumulado <= de y de > 0 (acumulado=" +
                                      acumulado.str() + ", de=" + de.str() + ")"));
  }
  fraccion::FraccionPy f = PROBAR(fraccion::nueva(total * acumulado, de));
  return redondear_fraccion(f);
}

Res<Entero> monto_linea_exacto(const Entero& cantidad, const ValorPy& unidad, const numeros::NumeroPy& precio) {
  std::string texto;
  if (const double* x = std::get_if<double>(&precio)) {
    if (!std::isfinite(*x)) {
      return falla(invalida("El precio de la línea no es un número finito: no se puede calcular cuánto vale"));
    }
    texto = pyrepr::repr_float(*x);
  } else {
    texto = PROBAR(pyrepr::entero_a_texto(std::get<Entero>(precio)));
  }
  // For 1500000 mg at 25.5 per kg: 51/2 times 1500000, divided by 1000000, is 38.25, which rounds
  // to 38. Rounding earlier would lose the exactness.
  fraccion::FraccionPy f = PROBAR(fraccion::desde_texto(texto));
  f = fraccion::por_entero(f, cantidad);
  const UnidadMedida* u = PROBAR(unidad_de_valor(unidad));
  f = PROBAR(fraccion::dividir_por_entero(f, u->factor));
  return redondear_fraccion(f);
}

Res<std::optional<double>> calcular_monto_linea(const std::optional<Entero>& cantidad, const ValorPy& unidad,
                                                const std::optional<numeros::NumeroPy>& precio) {
  using Opcional = std::optional<double>;
  // Checked first, so a missing quantity or price gives nothing even when the unit is a list or an
  // object.
  if (!cantidad || !precio) return Opcional{};
  if (unidad.es(ValorPy::Tipo::List) || unidad.es(ValorPy::Tipo::Dict)) {
    const std::string t = nombre_tipo(unidad);
    return falla(ErrorCantidad::Tipo("cannot use '" + t + "' as a dict key (unhashable type: '" + t + "')"));
  }
  const std::string* nombre = unidad.como_str();
  if (!nombre) return Opcional{};
  auto u = buscar_unidad(*nombre);
  if (!u.ok()) return Opcional{};
  // An infinite or NaN price would be refused by monto_linea_exacto, so it is multiplied as a
  // float instead: infinity times a zero quantity gives NaN.
  if (const double* x = std::get_if<double>(&*precio); x && !std::isfinite(*x)) {
    std::optional<double> q = numeros::dividir_enteros_a_float(*cantidad, (*u)->factor);
    if (!q) return falla(ErrorCantidad::Desborde("integer division result too large for a float"));
    return Opcional{*x * *q};
  }
  Entero monto = PROBAR(monto_linea_exacto(*cantidad, unidad, *precio));
  return Opcional{numeros::entero_a_float(monto).value_or(HUGE_VAL)};
}

std::string agrupar_miles(std::string_view digitos) {
  std::string r;
  const size_t n = digitos.size();
  for (size_t i = 0; i < n; ++i) {
    // Counts from the right: with 7 digits the points go before indices 1 and 4. The i > 0 test
    // avoids a leading point in "123".
    if (i > 0 && (n - i) % 3 == 0) r += '.';
    r += digitos[i];
  }
  return r;
}

}  // namespace puro::cantidades
