/*
 * Gives the receipts JSON values that behave as Python's would. leer_documento parses the text and
 * desde_valor_py converts the result recursively into ValorJson; the rest looks up keys, tests
 * truth, writes and compares those values by Python's rules. Object entries are kept sorted by key
 * without duplicates: Objeto and poner maintain this, and the binary search in obtener and the
 * pairwise comparison in iguales_en_python depend on it. Failures come back as values carrying a
 * Python exception name and message.
 */
#include "transversal/impresora/valor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "nucleo/entrada.h"
#include "puro/numeros.h"
#include "puro/pyrepr.h"
#include "puro/pytexto.h"

namespace transversal::impresora {
namespace {

using puro::i128;

// Must order keys exactly as the sort in Objeto does, or the binary searches would miss keys that
// are there.
bool clave_menor(const EntradaJson& e, std::string_view clave) { return e.clave < clave; }

// Integers from -2^63 to 2^64 - 1 stay exact when a document is read; those outside become floats.
const i128 kMinimo = std::numeric_limits<int64_t>::min();
const i128 kMaximo = static_cast<i128>(std::numeric_limits<uint64_t>::max());

// The int of a bool, int or float is compared as Python compares numbers:
// exactly, never through a rounded conversion.
bool entero_igual_a_float(i128 n, double x) {
  // These tests come before the cast because converting NaN, an infinity or a float too large for
  // 128 bits is undefined. Converting the float instead of the integer keeps 2^53 + 1 apart from
  // the float 2^53, which rounding the integer would make equal.
  if (!std::isfinite(x) || x != std::trunc(x) || std::fabs(x) >= 0x1p127) return false;
  return static_cast<i128>(x) == n;
}

}  // namespace

ValorJson ValorJson::Objeto(ObjetoJson entradas) {
  // The sort has to be stable: equal keys stay in their given order, so the loop below lets the
  // last one win, as in Python. Entries b:1, a:2, b:3 become a:2, b:3.
  std::stable_sort(entradas.begin(), entradas.end(),
                   [](const EntradaJson& a, const EntradaJson& b) { return a.clave < b.clave; });
  ObjetoJson unicas;
  unicas.reserve(entradas.size());
  for (auto& e : entradas) {
    if (!unicas.empty() && unicas.back().clave == e.clave) {
      unicas.back().valor = std::move(e.valor);
    } else {
      unicas.push_back(std::move(e));
    }
  }
  return con(std::move(unicas));
}

void ValorJson::poner(std::string clave, ValorJson valor) {
  // The value must already be an object; on any other type std::get throws.
  auto& o = std::get<ObjetoJson>(dato);
  auto it = std::lower_bound(o.begin(), o.end(), clave, clave_menor);
  if (it != o.end() && it->clave == clave) {
    it->valor = std::move(valor);
  } else {
    // lower_bound found the first key that is not smaller, so inserting there keeps the entries
    // sorted.
    o.insert(it, EntradaJson{std::move(clave), std::move(valor)});
  }
}

// Strict equality: values of different types differ even when their numbers agree, so an integer 1
// is not the float 1.0. iguales_en_python is the looser comparison.
bool operator==(const ValorJson& a, const ValorJson& b) { return a.dato == b.dato; }

std::ostream& operator<<(std::ostream& o, const ErrorRenderizado& e) {
  return o << e.excepcion << "(" << puro::pyrepr::repr_texto(e.mensaje) << ")";
}

ValorJson desde_valor_py(const puro::ValorPy& v) {
  using T = puro::ValorPy::Tipo;
  switch (v.tipo()) {
    case T::None: return ValorJson::Null();
    case T::Bool: return ValorJson::Bool(*v.como_bool());
    case T::Int: {
      const puro::Entero& n = *v.como_int();
      if (auto corto = puro::a_i128(n); corto && *corto >= kMinimo && *corto <= kMaximo) {
        ValorJson r;
        r.dato = *corto;
        return r;
      }
      const double infinito = std::numeric_limits<double>::infinity();
      // An integer that yields no float is replaced by infinity with the integer's sign.
      return ValorJson::Float(puro::numeros::entero_a_float(n).value_or(n.sign() < 0 ? -infinito : infinito));
    }
    case T::Float: return ValorJson::Float(*v.como_float());
    case T::Str: return ValorJson::Texto(*v.como_str());
    case T::List: {
      ListaJson l;
      l.reserve(v.como_lista()->size());
      for (const auto& e : *v.como_lista()) l.push_back(desde_valor_py(e));
      return ValorJson::Lista(std::move(l));
    }
    case T::Dict: {
      ObjetoJson o;
      o.reserve(v.como_dict()->size());
      for (const auto& e : *v.como_dict()) o.push_back({e.clave, desde_valor_py(e.valor)});
      // Objeto sorts the entries, so the order of the keys in the source text is not kept.
      return ValorJson::Objeto(std::move(o));
    }
  }
  return ValorJson::Null();
}

Res<ValorJson> leer_documento(std::string_view texto) {
  auto leido = nucleo::leer_json(texto);
  // The parser's own reason is dropped; every malformed document gets this one message.
  if (!leido) return puro::falla(ErrorRenderizado{"JSONDecodeError", "el documento no es JSON válido"});
  return desde_valor_py(*leido);
}

const char* nombre_tipo(const ValorJson& v) {
  using T = ValorJson::Tipo;
  switch (v.tipo()) {
    case T::Null: return "NoneType";
    case T::Bool: return "bool";
    case T::Entero: return "int";
    case T::Float: return "float";
    case T::Texto: return "str";
    case T::Lista: return "list";
    case T::Objeto: return "dict";
  }
  return "object";
}

bool es_verdadero(const ValorJson& v) {
  using T = ValorJson::Tipo;
  switch (v.tipo()) {
    case T::Null: return false;
    case T::Bool: return *v.como_bool();
    case T::Entero: return *v.como_entero() != 0;
    case T::Float: return *v.como_float() != 0.0;  // NaN is true, as in Python
    case T::Texto: return !v.como_texto()->empty();
    case T::Lista: return !v.como_lista()->empty();
    case T::Objeto: return !v.como_objeto()->empty();
  }
  return false;
}

// Null pointer both for a missing key and for a value that is no object; a key holding null gives
// a pointer to that null value. The pointer leads into v, and a later poner on the same object may
// invalidate it.
const ValorJson* obtener(const ValorJson& v, std::string_view clave) {
  const ObjetoJson* o = v.como_objeto();
  if (!o) return nullptr;
  auto it = std::lower_bound(o->begin(), o->end(), clave, clave_menor);
  if (it == o->end() || it->clave != clave) return nullptr;
  return &it->valor;
}

const ValorJson* obtener_verdadero(const ValorJson& v, std::string_view clave) {
  const ValorJson* r = obtener(v, clave);
  return r && es_verdadero(*r) ? r : nullptr;
}

// The default replaces only a missing key, not a null value, as with Python's dict.get. The result
// may refer to defecto itself, which must therefore outlive it.
const ValorJson& obtener_o(const ValorJson& v, std::string_view clave, const ValorJson& defecto) {
  const ValorJson* r = obtener(v, clave);
  return r ? *r : defecto;
}

const ValorJson& cero() {
  // Never destroyed, so the reference stays valid even while other statics are torn down at exit.
  static const ValorJson* const kCero = new ValorJson(ValorJson::Entero(0));
  return *kCero;
}

ErrorRenderizado error_sin_atributo(const ValorJson& v, std::string_view atributo) {
  return {"AttributeError", "'" + std::string(nombre_tipo(v)) + "' object has no attribute '" +
                                std::string(atributo) + "'"};
}

ErrorRenderizado error_no_iterable(const ValorJson& v) {
  return {"TypeError", "'" + std::string(nombre_tipo(v)) + "' object is not iterable"};
}

Res<const ValorJson*> como_dict(const ValorJson& v) {
  if (!v.es(ValorJson::Tipo::Objeto)) return puro::falla(error_sin_atributo(v, "get"));
  return &v;
}

Res<std::vector<const ValorJson*>> lista_de_dicts(const ValorJson& objeto, std::string_view clave) {
  std::vector<const ValorJson*> r;
  // Works like "get(key) or []": a missing key, null, 0 or an empty text all give an empty list
  // without error.
  const ValorJson* v = obtener_verdadero(objeto, clave);
  if (!v) return r;
  const ListaJson* l = v->como_lista();
  if (!l) return puro::falla(error_no_iterable(*v));
  r.reserve(l->size());
  // The first element that is not an object fails the whole call. The pointers collected lead into
  // objeto, so it must outlive the result.
  for (const auto& e : *l) r.push_back(PROBAR(como_dict(e)));
  return r;
}

std::string texto_entero(i128 n) {
  // The loop below writes no digit for zero.
  if (n == 0) return "0";
  // The magnitude as unsigned, so that the lowest value has one too.
  unsigned __int128 m = n < 0 ? -static_cast<unsigned __int128>(n) : static_cast<unsigned __int128>(n);
  std::string digitos;
  // Digits come out lowest first and the sign last, so -120 is built as "021-" and then reversed.
  while (m != 0) {
    digitos.push_back(static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  }
  if (n < 0) digitos.push_back('-');
  std::reverse(digitos.begin(), digitos.end());
  return digitos;
}

std::string repr_valor(const ValorJson& v) {
  using T = ValorJson::Tipo;
  switch (v.tipo()) {
    case T::Null: return "None";
    case T::Bool: return *v.como_bool() ? "True" : "False";
    case T::Entero: return texto_entero(*v.como_entero());
    case T::Float: return puro::pyrepr::repr_float(*v.como_float());
    case T::Texto: return puro::pyrepr::repr_texto(*v.como_texto());
    case T::Lista: {
      std::string s = "[";
      for (const auto& e : *v.como_lista()) {
        // A length of 1 means only the opening bracket is there, so the first element gets no
        // comma.
        if (s.size() > 1) s += ", ";
        s += repr_valor(e);
      }
      return s + "]";
    }
    case T::Objeto: {
      std::string s = "{";
      for (const auto& e : *v.como_objeto()) {
        if (s.size() > 1) s += ", ";
        s += puro::pyrepr::repr_texto(e.clave) + ": " + repr_valor(e.valor);
      }
      return s + "}";
    }
  }
  return "";
}

std::string valor_a_texto(const ValorJson& v) {
  // Only a text at the top level loses its quotes: "kg" gives kg, but a list holding it gives
  // ['kg'].
  if (const std::string* s = v.como_texto()) return *s;
  return repr_valor(v);
}

std::string quitar_espacios(std::string_view texto) { return std::string(puro::pytexto::strip(texto)); }

std::vector<std::string> palabras(std::string_view texto) {
  std::vector<std::string> r;
  // npos means that no word is open. Runs of white space therefore never produce empty words: "  a
  // b " gives "a" and "b", as Python's split() does.
  size_t inicio = std::string_view::npos;
  for (size_t i = 0; i < texto.size();) {
    const auto c = puro::pytexto::decodificar(texto, i);
    // Bytes that do not decode count as part of a word, so they are kept.
    const bool blanco = c.valido && puro::pytexto::es_espacio(c.punto);
    if (blanco && inicio != std::string_view::npos) {
      r.emplace_back(texto.substr(inicio, i - inicio));
      inicio = std::string_view::npos;
    } else if (!blanco && inicio == std::string_view::npos) {
      inicio = i;
    }
    i += c.largo;
  }
  // A word that reaches the end of the text has no space after it to close it.
  if (inicio != std::string_view::npos) r.emplace_back(texto.substr(inicio));
  return r;
}

bool iguales_en_python(const ValorJson& a, const ValorJson& b) {
  using T = ValorJson::Tipo;
  // Bools join the integers as 0 and 1, so true equals both 1 and 1.0.
  auto entero = [](const ValorJson& v) -> std::optional<i128> {
    if (const bool* x = v.como_bool()) return *x ? 1 : 0;
    if (const i128* n = v.como_entero()) return *n;
    return std::nullopt;
  };
  const auto ea = entero(a), eb = entero(b);
  const double* fa = a.como_float();
  const double* fb = b.como_float();
  // Numbers are settled before the types are compared, since an integer and a float may be equal
  // across types.
  if ((ea || fa) && (eb || fb)) {
    if (ea && eb) return *ea == *eb;
    if (fa && fb) return *fa == *fb;
    return ea ? entero_igual_a_float(*ea, *fb) : entero_igual_a_float(*eb, *fa);
  }
  if (a.tipo() != b.tipo()) return false;
  switch (a.tipo()) {
    case T::Null: return true;
    case T::Texto: return *a.como_texto() == *b.como_texto();
    case T::Lista: {
      const auto &la = *a.como_lista(), &lb = *b.como_lista();
      return la.size() == lb.size() &&
             std::equal(la.begin(), la.end(), lb.begin(), iguales_en_python);
    }
    case T::Objeto: {
      const auto &oa = *a.como_objeto(), &ob = *b.como_objeto();
      // Both sides are sorted with unique keys, so comparing entry by entry is enough and the
      // order in which keys were added does not matter.
      return oa.size() == ob.size() &&
             std::equal(oa.begin(), oa.end(), ob.begin(), [](const EntradaJson& x, const EntradaJson& y) {
               return x.clave == y.clave && iguales_en_python(x.valor, y.valor);
             });
    }
    // Pairs of bools, integers or floats have already returned above.
    default: return false;
  }
}

}  // namespace transversal::impresora
