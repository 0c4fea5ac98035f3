// The reader of JSON that a user pastes into a field (typically a menu or a
// purchase answered by an AI chat): CPython's json.loads with its exact
// messages and positions, wrapped in one Spanish sentence that names the
// line. NaN and the infinities are refused, numbers with a fraction or an
// exponent keep their exact text, and when the whole text is not JSON the
// part from the first opening bracket to the last closing one is tried, so
// that prose around the JSON does no harm.
//
// Positions are indices of code points of the text read, as Python's
// string indices are. Nesting is bounded (kProfundidadMaxima) so that no
// pasted text can exhaust the stack.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "nucleo/error_negocio.h"
#include "puro/entero.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo::json_pegado {

struct ValorPegado;
struct EntradaPegada;

// A JSON number written with a fraction or an exponent, as written ("12.50").
struct NumeroJson {
  std::string texto;
  friend bool operator==(const NumeroJson&, const NumeroJson&) = default;
};

struct ValorPegado {
  enum class Tipo { None, Bool, Int, NumeroJSON, Str, List, Dict };

  // The alternatives are in the order of Tipo. A Dict holds one entry per
  // key: a repeated key keeps its first place and takes the last value.
  std::variant<std::monostate, bool, puro::Entero, NumeroJson, std::string, std::vector<ValorPegado>,
               std::vector<EntradaPegada>>
      dato;

  Tipo tipo() const { return static_cast<Tipo>(dato.index()); }
  friend bool operator==(const ValorPegado& a, const ValorPegado& b);
};

struct EntradaPegada {
  std::string clave;
  ValorPegado valor;
  friend bool operator==(const EntradaPegada&, const EntradaPegada&) = default;
};

// "NoneType", "bool", "int", "_NumeroJSON", "str", "list", "dict".
const char* nombre_tipo(const ValorPegado& v);

struct ErrorJsonPegado {
  enum class Tipo {
    Sintaxis,         // a CPython message at a position
    Mensaje,          // a text shown as it is
    SustitutoSuelto,  // a \u escape left a lone surrogate in a string
  };
  Tipo tipo;
  std::string mensaje;    // Sintaxis and Mensaje
  std::size_t posicion = 0;  // Sintaxis

  friend bool operator==(const ErrorJsonPegado&, const ErrorJsonPegado&) = default;
};

// Values nested deeper than this (the top value is at depth 0) are refused
// with kMensajeProfundidad.
inline constexpr int kProfundidadMaxima = 900;
inline constexpr std::string_view kMensajeProfundidad =
    "El JSON pegado tiene más de 900 niveles de listas y objetos, uno dentro de otro";

template <class T>
using Res = puro::Resultado<T, ErrorJsonPegado>;

// The text being read and the one flag the reading keeps: whether a lone
// surrogate was met (stored as U+FFFD meanwhile).
struct Lector {
  std::u32string_view texto;
  bool sustituto_suelto = false;
};

struct Leido {
  ValorPegado valor;
  std::size_t fin;  // the position just after the value
};

// Python's json.loads of a whole text.
Res<ValorPegado> cargar(std::u32string_view texto);
// One step of Python's scanner: the value at `pos`.
Res<Leido> leer_valor(Lector& lector, std::size_t pos, int profundidad = 0);
// The string whose opening quote stands just before `pos`: its text (UTF-8)
// and the position after the closing quote.
Res<std::pair<std::string, std::size_t>> leer_cadena(Lector& lector, std::size_t pos);
// Whether the ASCII literal stands at `pos`.
bool coincide_en(std::u32string_view texto, std::size_t pos, std::string_view literal);

// Sintaxis and Mensaje give Valor with the message alone; SustitutoSuelto
// gives Interno.
ErrorNegocio error_a_negocio(ErrorJsonPegado e);

struct LecturaPegada {
  ValorPegado valor;
  bool recortado;  // read from the bracketed part, the text around it ignored
};

// The pasted field: a text, stripped as Python does; a falsy value of
// another kind reads as empty, a truthy one is Interno AttributeError.
// Empty: Valor "Pegá el JSON antes de interpretar". Syntax errors that the
// bracketed retry does not mend: Valor "El texto pegado no es JSON válido:
// {mensaje} (línea {n})" with the first error's line.
puro::Resultado<LecturaPegada, ErrorNegocio> leer_json_pegado(const puro::ValorPy& campo);

// The same shape as a ValorPy; a NumeroJSON becomes a Str of its text.
puro::ValorPy valor_pegado_a_py(const ValorPegado& v);

}  // namespace nucleo::json_pegado
