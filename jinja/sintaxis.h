// The compiled form of a template and the parser that builds it (internal to
// the engine). The tree is plain data; the evaluator walks it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jinja/entorno.h"
#include "jinja/error.h"
#include "jinja/valor.h"

namespace jinja {

struct Expresion;
struct Sentencia;
using Cuerpo = std::vector<std::unique_ptr<Sentencia>>;

enum class Comparador : std::uint8_t { Igual, Distinto, Menor, Mayor, En, NoEn };
enum class FiltroIntegrado : std::uint8_t { Registrado, Longitud, Defecto };

struct Expresion {
  enum class Clase : std::uint8_t {
    Literal,      // literal
    Nombre,       // nombre
    Atributo,     // hijos[0] . nombre
    Indice,       // hijos[0] [ hijos[1] ]
    Llamada,      // hijos[0] ( arguments )
    Filtro,       // hijos[0] | nombre ( arguments )
    Lista,        // hijos
    Tupla,        // hijos
    No,           // not hijos[0]
    Negativo,     // - hijos[0]
    Positivo,     // + hijos[0]
    Suma,         // hijos[0] + hijos[1]
    Resta,        // hijos[0] - hijos[1]
    Y,            // hijos[0] and hijos[1]
    O,            // hijos[0] or hijos[1]
    Comparacion,  // hijos[0] comparadores[i] hijos[i + 1] ...
    Condicional,  // hijos[0] if hijos[1] else hijos[2] (absent: undefined)
  };
  Clase clase = Clase::Literal;
  std::uint32_t linea = 0;
  Valor literal;
  std::string nombre;
  std::vector<std::unique_ptr<Expresion>> hijos;
  // Calls and filters: after hijos[0] come `posicionales` positional
  // arguments, then one keyword argument per entry of `claves`.
  std::size_t posicionales = 0;
  std::vector<std::string> claves;
  std::vector<Comparador> comparadores;
  FiltroIntegrado integrado = FiltroIntegrado::Registrado;
  const Filtro* filtro = nullptr;
};

struct Sentencia {
  enum class Clase : std::uint8_t {
    Datos,     // nombre: the text
    Salida,    // {{ expresiones[0] }}
    Si,        // expresiones: one test per branch; cuerpos: one per branch, then the else
    Para,      // for nombre in expresiones[0]: cuerpos[0]
    Asignar,   // set nombre = expresiones[0]
    Capturar,  // set nombre: cuerpos[0]
    Con,       // with nombres[i] = expresiones[i]: cuerpos[0]
    Macro,     // macro nombre(nombres, defaults in expresiones or null): cuerpos[0]
    Bloque,    // block nombre (its body is in the template's table)
    Extiende,  // extends expresiones[0]
    Incluye,   // include expresiones[0]
  };
  Clase clase = Clase::Datos;
  std::uint32_t linea = 0;
  std::string nombre;
  std::vector<std::unique_ptr<Expresion>> expresiones;
  std::vector<std::string> nombres;
  std::vector<Cuerpo> cuerpos;
};

class Plantilla {
 public:
  std::string nombre;
  bool escapar = false;
  Cuerpo raiz;
  std::vector<std::pair<std::string, Cuerpo>> bloques;
  // Bytes of literal text in the whole template, a hint for the output size.
  std::size_t bytes_de_texto = 0;
  // Size of the last output rendered from this template, the better hint.
  mutable std::atomic<std::size_t> ultima_salida{0};

  const Cuerpo* bloque(std::string_view nombre_bloque) const;
};

namespace sintaxis {

// Compiles a text. Filters are resolved now: `filtros` gives the registered
// ones (which take precedence over the built-in length and default); an
// unknown filter is a syntax error, as are unsupported constructs and
// nesting deeper than the engine allows. Errors carry the name and line.
Resultado<std::shared_ptr<const Plantilla>> compilar(std::string nombre, std::string_view texto, bool escapar,
                                                     const std::function<const Filtro*(std::string_view)>& filtros);

}  // namespace sintaxis
}  // namespace jinja
