// The values templates work with. They mirror what a Python Jinja2 template
// sees: undefined, None, booleans, integers, floats, texts (plain or marked
// safe), lists, tuples, maps with text keys, and the engine's own objects
// (macros, functions, the loop state). Containers are immutable and shared,
// so copying a value is cheap.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace jinja {

using Entero = __int128;

// Callable or opaque things the engine makes: macros, registered functions,
// the loop state. They print with texto() and name themselves in messages.
class Objeto {
 public:
  virtual ~Objeto();
  virtual std::string texto() const = 0;
  virtual std::string_view nombre_tipo() const = 0;
};

class Valor {
 public:
  enum class Tipo : std::uint8_t { Indefinido, Nada, Booleano, Entero, Flotante, Texto, Lista, Mapa, Objeto };
  using Entrada = std::pair<std::string, Valor>;

  Valor() = default;  // undefined
  static Valor nada();
  static Valor de_bool(bool b);
  static Valor de_entero(Entero i);
  static Valor de_flotante(double f);
  static Valor de_texto(std::string s);
  // A text that output writes unchanged, never escaping it again.
  static Valor seguro(std::string s);
  static Valor de_lista(std::vector<Valor> elementos);
  static Valor de_tupla(std::vector<Valor> elementos);
  // Keeps the order given; a repeated key keeps its first place and takes the
  // later value, as a Python dict built from the same pairs would.
  static Valor de_mapa(std::vector<Entrada> entradas);
  static Valor de_objeto(std::shared_ptr<const Objeto> objeto);

  Tipo tipo() const { return tipo_; }
  bool es_indefinido() const { return tipo_ == Tipo::Indefinido; }

  // Each REQUIRES the matching tipo().
  bool booleano() const { return b_; }
  Entero entero() const { return i_; }
  double flotante() const { return f_; }
  std::string_view texto() const;
  bool es_seguro() const { return tipo_ == Tipo::Texto && marca_; }
  bool es_tupla() const { return tipo_ == Tipo::Lista && marca_; }
  std::span<const Valor> elementos() const;
  std::span<const Entrada> entradas() const;
  const Objeto* objeto() const;

  // The value under a key of a map; nullptr when absent or not a map.
  const Valor* buscar(std::string_view clave) const;

 private:
  friend struct Lista;
  friend struct Mapa;

  Tipo tipo_ = Tipo::Indefinido;
  bool marca_ = false;  // safe text, or a tuple
  union {
    bool b_;
    Entero i_ = 0;
    double f_;
  };
  // The string, Lista, Mapa or Objeto, by tipo_.
  std::shared_ptr<const void> p_;
};

// Python's truth test: undefined, None, False, 0, 0.0 and empty texts,
// lists and maps are false.
bool es_verdadero(const Valor& v);

// What Python's str() gives, which is what {{ }} prints before escaping:
// nothing for undefined, "None", "True", integers in decimal, floats in
// repr form, texts unchanged, containers in repr form ("['a', 1]").
std::string texto_de(const Valor& v);
void escribir_texto(const Valor& v, std::string& salida);

// The engine's HTML escaping: & < > " ' / become &amp; &lt; &gt; &quot;
// &#x27; &#x2f;.
void escapar_html(std::string_view texto, std::string& salida);

// Python's name of the value's type, for messages ("NoneType", "str").
std::string_view nombre_tipo(const Valor& v);

}  // namespace jinja
