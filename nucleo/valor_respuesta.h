// The value every answer is built from: Python-like kinds plus two exact
// ones, hundredths (Centesimos) and ratios (Racional), that stay exact until
// a JSON writer turns them into the float Python would have computed.
//
// Values own their contents: lists and dicts are trees, never shared, and a
// copy is deep. A Dict keeps its entries in insertion order and may hold a
// key more than once; every writer keeps one entry per key (the value of
// its last entry).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "puro/entero.h"

namespace nucleo {

struct EntradaRespuesta;

struct ValorRespuesta {
  enum class Tipo { Null, Bool, Int, Centesimos, Racional, Calculado, Str, List, Dict };  // order of `dato`

  // An exact amount of n / 100.
  struct Centesimos {
    int64_t n;
    friend bool operator==(const Centesimos&, const Centesimos&) = default;
  };
  // The exact ratio num / den. The writers expect den > 0 and treat any
  // other denominator as a quotient that is not a finite float.
  struct Racional {
    puro::Entero num;
    puro::Entero den;
    friend bool operator==(const Racional&, const Racional&) = default;
  };
  using Lista = std::vector<ValorRespuesta>;
  using Dict = std::vector<EntradaRespuesta>;

  std::variant<std::monostate, bool, puro::Entero, Centesimos, Racional, double, std::string, Lista, Dict> dato;

  static ValorRespuesta nulo();
  static ValorRespuesta booleano(bool b);
  static ValorRespuesta entero(puro::Entero n);
  static ValorRespuesta entero(int64_t n);
  static ValorRespuesta centesimos(int64_t n);
  static ValorRespuesta racional(puro::Entero num, puro::Entero den);
  static ValorRespuesta calculado(double x);
  static ValorRespuesta texto(std::string s);
  static ValorRespuesta lista(Lista l);
  static ValorRespuesta dict(Dict d);

  Tipo tipo() const { return static_cast<Tipo>(dato.index()); }
  const bool* si_bool() const { return std::get_if<bool>(&dato); }
  const puro::Entero* si_entero() const { return std::get_if<puro::Entero>(&dato); }
  const Centesimos* si_centesimos() const { return std::get_if<Centesimos>(&dato); }
  const Racional* si_racional() const { return std::get_if<Racional>(&dato); }
  const double* si_calculado() const { return std::get_if<double>(&dato); }
  const std::string* si_texto() const { return std::get_if<std::string>(&dato); }
  const Lista* si_lista() const { return std::get_if<Lista>(&dato); }
  const Dict* si_dict() const { return std::get_if<Dict>(&dato); }
  Lista* si_lista() { return std::get_if<Lista>(&dato); }
  Dict* si_dict() { return std::get_if<Dict>(&dato); }

  // Structural equality (a NaN never equals itself).
  friend bool operator==(const ValorRespuesta&, const ValorRespuesta&);
};

struct EntradaRespuesta {
  std::string clave;
  ValorRespuesta valor;
  friend bool operator==(const EntradaRespuesta&, const EntradaRespuesta&) = default;
};

inline ValorRespuesta ValorRespuesta::nulo() { return {}; }
inline ValorRespuesta ValorRespuesta::booleano(bool b) { return {b}; }
inline ValorRespuesta ValorRespuesta::entero(puro::Entero n) { return {std::move(n)}; }
inline ValorRespuesta ValorRespuesta::entero(int64_t n) { return {puro::Entero(n)}; }
inline ValorRespuesta ValorRespuesta::centesimos(int64_t n) { return {Centesimos{n}}; }
inline ValorRespuesta ValorRespuesta::racional(puro::Entero num, puro::Entero den) {
  return {Racional{std::move(num), std::move(den)}};
}
inline ValorRespuesta ValorRespuesta::calculado(double x) { return {x}; }
inline ValorRespuesta ValorRespuesta::texto(std::string s) { return {std::move(s)}; }
inline ValorRespuesta ValorRespuesta::lista(Lista l) { return {std::move(l)}; }
inline ValorRespuesta ValorRespuesta::dict(Dict d) { return {std::move(d)}; }

// One entry per key: each key at the position of its first entry, with the
// value of its last. The pointers borrow from `d`.
struct EntradaUnica {
  const std::string* clave;
  const ValorRespuesta* valor;
};
std::vector<EntradaUnica> entradas_sin_repetir(const ValorRespuesta::Dict& d);

// The float Python would have computed from an exact kind, correctly
// rounded: Centesimos n / 100, Racional num / den. None for a Racional whose
// denominator is not positive or whose quotient has no finite float, and
// for every other kind.
std::optional<double> float_de_exacto(const ValorRespuesta& v);

// A List of the texts, in order.
ValorRespuesta lista_de_textos(std::vector<std::string> textos);

}  // namespace nucleo
