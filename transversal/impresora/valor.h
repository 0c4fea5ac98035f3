// The values of a print document as the receipts read them: JSON values
// with Python's meaning (truthiness, str(), repr(), type names), and the
// one error of every receipt renderer.
//
// A document is read once from its stored JSON text; after that its objects
// hold their keys in ascending order of their UTF-8 bytes (the last value of
// a repeated key kept) and its integers lie in the signed or the unsigned
// 64-bit range. Lengths are counted in characters, never in bytes.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "puro/entero.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace transversal::impresora {

struct ValorJson;
struct EntradaJson;
using ListaJson = std::vector<ValorJson>;
// Keys unique and in byte order (ValorJson::Objeto and poner keep it so).
using ObjetoJson = std::vector<EntradaJson>;

struct ValorJson {
  enum class Tipo { Null, Bool, Entero, Float, Texto, Lista, Objeto };

  // The alternatives are in the order of Tipo. An integer is held in 128
  // bits but never leaves -2^63 .. 2^64 - 1.
  std::variant<std::monostate, bool, puro::i128, double, std::string, ListaJson, ObjetoJson> dato;

  static ValorJson Null() { return {}; }
  static ValorJson Bool(bool b) { return con(b); }
  static ValorJson Entero(int64_t n) { return con(static_cast<puro::i128>(n)); }
  static ValorJson Natural(uint64_t n) { return con(static_cast<puro::i128>(n)); }
  // NaN and the infinities are kept.
  static ValorJson Float(double x) { return con(x); }
  static ValorJson Texto(std::string s) { return con(std::move(s)); }
  static ValorJson Lista(ListaJson l = {}) { return con(std::move(l)); }
  // Sorts the entries by key; of a repeated key the last value stays.
  static ValorJson Objeto(ObjetoJson entradas = {});

  Tipo tipo() const { return static_cast<Tipo>(dato.index()); }
  bool es(Tipo t) const { return tipo() == t; }

  const bool* como_bool() const { return std::get_if<bool>(&dato); }
  const puro::i128* como_entero() const { return std::get_if<puro::i128>(&dato); }
  const double* como_float() const { return std::get_if<double>(&dato); }
  const std::string* como_texto() const { return std::get_if<std::string>(&dato); }
  const ListaJson* como_lista() const { return std::get_if<ListaJson>(&dato); }
  const ObjetoJson* como_objeto() const { return std::get_if<ObjetoJson>(&dato); }

  // Sets a key of an object, keeping the order: replaced when present,
  // inserted in its place otherwise. REQUIRES: es(Tipo::Objeto).
  void poner(std::string clave, ValorJson valor);

  // Structural: same kind and equal payloads (NaN differs from itself).
  friend bool operator==(const ValorJson& a, const ValorJson& b);

 private:
  template <class T>
  static ValorJson con(T&& t) {
    ValorJson v;
    v.dato = std::forward<T>(t);
    return v;
  }
};

struct EntradaJson {
  std::string clave;
  ValorJson valor;
  friend bool operator==(const EntradaJson&, const EntradaJson&) = default;
};

// The error of a rendering: the name of the Python exception the earlier
// edition raised ("AttributeError", "KeyError", "CantidadInvalida", ...)
// and its message.
struct ErrorRenderizado {
  std::string excepcion;
  std::string mensaje;
  friend bool operator==(const ErrorRenderizado&, const ErrorRenderizado&) = default;
};

std::ostream& operator<<(std::ostream& o, const ErrorRenderizado& e);

template <class T>
using Res = puro::Resultado<T, ErrorRenderizado>;

// --- Reading a document ------------------------------------------------------

// A value read by the request-body reader, in the receipts' model: keys
// sorted, an integer outside the 64-bit ranges as its nearest float (an
// infinity beyond the float range).
ValorJson desde_valor_py(const puro::ValorPy& v);

// The JSON text of a stored document; JSONDecodeError when it is not JSON.
Res<ValorJson> leer_documento(std::string_view texto);

// --- Python's view of a value ------------------------------------------------

// "NoneType", "bool", "int", "float", "str", "list" or "dict".
const char* nombre_tipo(const ValorJson& v);

// Python's truth value: null and false, 0, 0.0 and -0.0, and empty texts,
// lists and objects are false.
bool es_verdadero(const ValorJson& v);

// The value under the key when v is an object that holds it; else null
// (absent). obtener_verdadero also answers null for a falsy value.
const ValorJson* obtener(const ValorJson& v, std::string_view clave);
const ValorJson* obtener_verdadero(const ValorJson& v, std::string_view clave);

// The value under the key, or `defecto` when the key is missing (a stored
// null is the value).
const ValorJson& obtener_o(const ValorJson& v, std::string_view clave, const ValorJson& defecto);

// The integer 0, the default of every amount.
const ValorJson& cero();

// v itself when it is an object; else AttributeError "'{type}' object has
// no attribute 'get'".
Res<const ValorJson*> como_dict(const ValorJson& v);

// The objects listed under the truthy value of the key (none when absent);
// TypeError "'{type}' object is not iterable" when that value is not a
// list, como_dict's error for the first element that is not an object.
Res<std::vector<const ValorJson*>> lista_de_dicts(const ValorJson& objeto, std::string_view clave);

// Python's repr(): None, True, 12, 1.5, 1e+16, 'texto', [1, 'a'], {'a': 1}.
std::string repr_valor(const ValorJson& v);
// Python's str(): a text as it is, any other value its repr.
std::string valor_a_texto(const ValorJson& v);
// Decimal digits, "-" before a negative value.
std::string texto_entero(puro::i128 n);

// Python's str.strip() and str.split() without arguments.
std::string quitar_espacios(std::string_view texto);
std::vector<std::string> palabras(std::string_view texto);

// Python's == between two values: numbers by value across int, float and
// bool (1, 1.0 and True are equal), texts by content, lists and objects
// element by element.
bool iguales_en_python(const ValorJson& a, const ValorJson& b);

// Error texts the renderers share: AttributeError "'{type}' object has no
// attribute '{atributo}'" and TypeError "'{type}' object is not iterable".
ErrorRenderizado error_sin_atributo(const ValorJson& v, std::string_view atributo);
ErrorRenderizado error_no_iterable(const ValorJson& v);

}  // namespace transversal::impresora
