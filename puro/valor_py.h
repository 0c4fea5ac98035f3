// The model of a Python value as a JSON request body or a stored document
// delivers it: None, bool, int (arbitrary precision), float, str, list and
// dict (text keys in insertion order, one entry per key). A value owns its
// whole tree; copying copies the tree.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "puro/entero.h"

namespace puro {

struct ValorPy;
struct EntradaPy;
using ListaPy = std::vector<ValorPy>;
using DictPy = std::vector<EntradaPy>;

struct ValorPy {
  enum class Tipo { None, Bool, Int, Float, Str, List, Dict };

  // The alternatives are in the order of Tipo.
  std::variant<std::monostate, bool, Entero, double, std::string, ListaPy, DictPy> dato;

  static ValorPy None() { return {}; }
  static ValorPy Bool(bool b) { return con(b); }
  static ValorPy Int(Entero n) { return con(std::move(n)); }
  static ValorPy Float(double x) { return con(x); }
  static ValorPy Str(std::string s) { return con(std::move(s)); }
  static ValorPy List(ListaPy l = {}) { return con(std::move(l)); }
  static ValorPy Dict(DictPy d = {}) { return con(std::move(d)); }

  Tipo tipo() const { return static_cast<Tipo>(dato.index()); }
  bool es(Tipo t) const { return tipo() == t; }

  // The payload when the value is of that kind, else null.
  const bool* como_bool() const { return std::get_if<bool>(&dato); }
  const Entero* como_int() const { return std::get_if<Entero>(&dato); }
  const double* como_float() const { return std::get_if<double>(&dato); }
  const std::string* como_str() const { return std::get_if<std::string>(&dato); }
  const ListaPy* como_lista() const { return std::get_if<ListaPy>(&dato); }
  const DictPy* como_dict() const { return std::get_if<DictPy>(&dato); }
  ListaPy* como_lista() { return std::get_if<ListaPy>(&dato); }
  DictPy* como_dict() { return std::get_if<DictPy>(&dato); }

  // Structural equality: same kind and equal payloads (Int 1, Float 1.0
  // and True differ); floats compare as doubles (NaN differs from itself);
  // dicts compare entry by entry in order.
  friend bool operator==(const ValorPy& a, const ValorPy& b);

 private:
  template <class T>
  static ValorPy con(T&& t) {
    ValorPy v;
    v.dato = std::forward<T>(t);
    return v;
  }
};

struct EntradaPy {
  std::string clave;
  ValorPy valor;
  friend bool operator==(const EntradaPy&, const EntradaPy&) = default;
};

// Python's type name: "NoneType", "bool", "int", "float", "str", "list", "dict".
const char* nombre_tipo(const ValorPy& v);

// The entry's value for the key (exact text), or null.
const ValorPy* buscar_en_dict(const DictPy& d, std::string_view clave);

// Sets a key as a Python dict does: an existing key keeps its position and
// takes the new value; a new key goes last.
void poner_en_dict(DictPy& d, std::string clave, ValorPy valor);

// A dict built key after key with poner_en_dict's rule, in time that grows
// with the number of keys and not with its square: a body of a few kilobytes
// can hold thousands of keys, and each one must not scan all the others.
// Small dicts are a plain scan and keep no index.
class DictEnConstruccion {
 public:
  void poner(std::string clave, ValorPy valor);
  DictPy terminar() && { return std::move(entradas_); }

 private:
  DictPy entradas_;
  std::unordered_map<std::string, size_t> posiciones_;  // empty while the dict is small
};

// The diagnostic form for internal texts: Bool(true), Int(12), Float(1.5),
// Float(1e16), Str("a\"b"), List([Int(1), None]), Dict([("a", Int(1))]).
std::string forma_diagnostica(const ValorPy& v);

// The float inside that form: 1.5, 3.0, 1e16, 1e-5, NaN, inf, -inf.
std::string forma_diagnostica_float(double x);

std::ostream& operator<<(std::ostream& o, const ValorPy& v);

}  // namespace puro
