/*
 * Turns Python's conversions, truth tests and iteration into calls on ValorPy, with Python's
 * exceptions handed back as ErrorNegocio inside a Res. Text becomes an integer through
 * digitos_de_literal, which reduces a literal to a sign and ASCII digits; int_de_texto then builds
 * an Entero from them, while int_de_valor_i64 goes from the digits to 64 bits directly. Larger
 * operations are chains of smaller ones: lista_de runs elementos_de and then int_de_valor, and
 * texto_limpio runs es_verdadero and then strip_texto, so a change in a small step shows in the
 * larger ones. No state is kept between calls.
 */
#include "nucleo/py.h"

#include <cmath>

#include "nucleo/binario.h"
#include "puro/entero.h"
#include "puro/pyrepr.h"
#include "puro/pytexto.h"

namespace nucleo::py {

namespace {

// The digits of a Python int literal in base 10 as ASCII, or nothing.
std::optional<std::string> digitos_de_literal(std::string_view texto, bool& negativo) {
  // White space goes before the sign is read and not again after it, so "- 1" fails when the inner
  // blank turns out not to be a digit.
  std::string_view t = puro::pytexto::strip(texto);
  negativo = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negativo = t[0] == '-';
    t.remove_prefix(1);
  }
  // The loop below only notices doubled underscores, so one at either end must be refused here;
  // "-_1" is caught because the sign is already gone.
  if (t.empty() || t.front() == '_' || t.back() == '_') return std::nullopt;
  std::string digitos;
  digitos.reserve(t.size());
  bool previo_guion = false;
  for (size_t i = 0; i < t.size();) {
    const puro::pytexto::Caracter c = puro::pytexto::decodificar(t, i);
    i += c.largo;
    if (c.punto == '_') {
      if (previo_guion) return std::nullopt;
      previo_guion = true;
      continue;
    }
    previo_guion = false;
    // Digits of any script are rewritten in ASCII, so Arabic-Indic four and two give "42".
    // Malformed UTF-8 counts as no digit.
    std::optional<int> d = c.valido ? puro::pytexto::valor_de_digito(c.punto) : std::nullopt;
    if (!d) return std::nullopt;
    digitos += static_cast<char>('0' + *d);
  }
  // Never empty: the first character is not an underscore, so it has added a digit or ended the
  // call.
  return digitos;
}

const char* nombre(const ValorPy& v) { return puro::nombre_tipo(v); }

ErrorNegocio error_tipo_int(const ValorPy& v) {
  return ErrorNegocio::Interno(
      std::string("TypeError: int() argument must be a string, a bytes-like object or a real number, not '") +
      nombre(v) + "'");
}

ErrorNegocio error_strip(const ValorPy& v) {
  return ErrorNegocio::Interno(std::string("AttributeError: '") + nombre(v) +
                               "' object has no attribute 'strip'");
}

}  // namespace

const ValorPy* obtener(const ValorPy& v, std::string_view clave) {
  const DictPy* d = v.como_dict();
  return d ? puro::buscar_en_dict(*d, clave) : nullptr;
}

ValorPy obtener_copia(const ValorPy& v, std::string_view clave) {
  const ValorPy* e = obtener(v, clave);
  return e ? *e : ValorPy::None();
}

std::optional<ValorPy> dict_get_clon(const DictPy& d, std::string_view clave) {
  const ValorPy* e = puro::buscar_en_dict(d, clave);
  if (!e) return std::nullopt;
  return *e;
}

bool es_verdadero(const ValorPy& v) {
  switch (v.tipo()) {
    case ValorPy::Tipo::None: return false;
    case ValorPy::Tipo::Bool: return *v.como_bool();
    case ValorPy::Tipo::Int: return !v.como_int()->is_zero();
    // NaN differs from 0.0 and so is true; -0.0 equals it and is false.
    case ValorPy::Tipo::Float: return *v.como_float() != 0.0;
    case ValorPy::Tipo::Str: return !v.como_str()->empty();
    case ValorPy::Tipo::List: return !v.como_lista()->empty();
    case ValorPy::Tipo::Dict: return !v.como_dict()->empty();
  }
  return false;
}

bool igual_a_entero(const ValorPy& v, int64_t n) {
  switch (v.tipo()) {
    case ValorPy::Tipo::Bool: return (*v.como_bool() ? 1 : 0) == n;
    case ValorPy::Tipo::Int: return *v.como_int() == n;
    // The float is turned into an integer rather than n into a double, which would round:
    // 9007199254740993 would become 2^53 and wrongly equal the float 2^53.
    case ValorPy::Tipo::Float: {
      std::optional<Entero> e = entero_exacto_de_float(*v.como_float());
      return e && *e == n;
    }
    default: return false;
  }
}

bool son_iguales(const ValorPy& a, const ValorPy& b) { return a == b; }

std::optional<Entero> int_de_texto(std::string_view texto) {
  bool negativo;
  std::optional<std::string> d = digitos_de_literal(texto, negativo);
  if (!d) return std::nullopt;
  Entero n = puro::entero_de_digitos(*d);
  if (negativo) n = -n;
  return n;
}

ErrorNegocio error_literal_int(const ValorPy& v) {
  return ErrorNegocio::Valor("invalid literal for int() with base 10: " + repr_o_error(v));
}

Res<Entero> int_de_valor(const ValorPy& v) {
  switch (v.tipo()) {
    case ValorPy::Tipo::Bool: return Entero(*v.como_bool() ? 1 : 0);
    case ValorPy::Tipo::Int: return *v.como_int();
    case ValorPy::Tipo::Float: {
      const double x = *v.como_float();
      if (std::isnan(x)) return puro::falla(ErrorNegocio::Valor("cannot convert float NaN to integer"));
      if (std::isinf(x)) return puro::falla(ErrorNegocio::FueraDeRango());
      // The dereference relies on the two checks above: a finite, truncated double has an exact
      // integer. For -2.7 that is -2.
      return *entero_exacto_de_float(std::trunc(x));
    }
    case ValorPy::Tipo::Str: {
      std::optional<Entero> n = int_de_texto(*v.como_str());
      if (!n) return puro::falla(error_literal_int(v));
      return std::move(*n);
    }
    default: return puro::falla(error_tipo_int(v));
  }
}

Res<int64_t> int_de_valor_i64(const ValorPy& v) {
  // Texts do not pass through int_de_valor, which would build the whole integer first. The literal
  // is checked before the range, so a long text with a bad character gives Valor, not
  // FueraDeRango.
  if (const std::string* s = v.como_str()) {
    bool negativo;
    std::optional<std::string> d = digitos_de_literal(*s, negativo);
    if (!d) return puro::falla(error_literal_int(v));
    // The sign goes in with the digits because the range is lopsided: 9223372036854775808 fits
    // only when negative.
    const std::optional<int64_t> n = puro::i64_de_digitos(*d, negativo);
    if (!n) return puro::falla(ErrorNegocio::FueraDeRango());
    return *n;
  }
  return entero_a_i64(PROBAR(int_de_valor(v)));
}

Res<int64_t> entero_a_i64(const Entero& n) {
  std::optional<int64_t> r = puro::a_i64(n);
  if (!r) return puro::falla(ErrorNegocio::FueraDeRango());
  return *r;
}

Res<std::vector<ValorPy>> elementos_de(const ValorPy& v) {
  std::vector<ValorPy> r;
  // This must come before the switch: 0, 0.0 and False give an empty list, while 3 reaches the
  // TypeError.
  if (!es_verdadero(v)) return r;
  switch (v.tipo()) {
    case ValorPy::Tipo::Bool:
    case ValorPy::Tipo::Int:
    case ValorPy::Tipo::Float:
      return puro::falla(ErrorNegocio::Interno(std::string("TypeError: '") + nombre(v) +
                                               "' object is not iterable"));
    case ValorPy::Tipo::List:
      for (const ValorPy& e : *v.como_lista()) r.push_back(copiar_valor(e));
      return r;
    case ValorPy::Tipo::Dict:
      for (const EntradaPy& e : *v.como_dict()) r.push_back(ValorPy::Str(e.clave));
      return r;
    case ValorPy::Tipo::Str: {
      const std::string& s = *v.como_str();
      for (size_t i = 0; i < s.size();) {
        const puro::pytexto::Caracter c = puro::pytexto::decodificar(s, i);
        // The original bytes of the character are copied, not re-encoded from its code point.
        r.push_back(ValorPy::Str(s.substr(i, c.largo)));
        i += c.largo;
      }
      return r;
    }
    case ValorPy::Tipo::None: break;
  }
  return r;
}

Res<std::vector<Entero>> lista_de(const ValorPy& v) {
  std::vector<Entero> r;
  // The first element that fails ends the call and the integers gathered so far are dropped.
  for (const ValorPy& e : PROBAR(elementos_de(v))) r.push_back(PROBAR(int_de_valor(e)));
  return r;
}

Res<std::string> strip_texto(const ValorPy& v) {
  const std::string* s = v.como_str();
  if (!s) return puro::falla(error_strip(v));
  return std::string(puro::pytexto::strip(*s));
}

Res<std::string> texto_limpio(const ValorPy* v) {
  // Truth is tested before type, so 0 gives "" but 5 goes on to the AttributeError.
  if (v == nullptr || !es_verdadero(*v)) return std::string();
  return strip_texto(*v);
}

std::string repr_o_error(const ValorPy& v) {
  // A failed repr becomes text instead of an error, so error_literal_int can always complete its
  // message.
  auto r = puro::pyrepr::repr_valor(v);
  if (r.ok()) return std::move(r).valor();
  return "<" + puro::forma_diagnostica(r.error()) + ">";
}

std::string texto_de_valor(const ValorPy& v) {
  auto s = puro::pyrepr::str_valor(v);
  if (s.ok()) return std::move(s).valor();
  return repr_o_error(v);
}

ValorPy copiar_valor(const ValorPy& v) { return v; }

}  // namespace nucleo::py
