// A template environment: where template texts come from, when output is
// HTML-escaped, how values print, and the functions and filters templates
// may call. Templates are compiled the first time their name is needed and
// kept for the life of the environment.
//
// Supported syntax (with Jinja2's meaning): {% extends %} and {% block %},
// {% include %} (the included template sees the including context),
// {% with %}, {% set %} with a value or a captured block, {% macro %} and
// calls of macros, {% for %} with loop.index and loop.first, {% if %} /
// {% elif %} / {% else %}, attribute and item access, conditional
// expressions, list and tuple literals, strings in either quote, numbers,
// and / or / not, == != < > in and not in, calls with positional and keyword
// arguments, the filters length and default plus the registered ones,
// whitespace control with "-", comments, lenient undefined values, and one
// trailing line end of a template dropped. Anything else is a syntax error,
// and another loop attribute is an error when read rather than undefined.
//
// Configure first, then render from any number of threads at once: the
// rendering methods are const and the cache guards itself.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "jinja/error.h"
#include "jinja/valor.h"

namespace jinja {

class Plantilla;  // a compiled template

// The arguments of a call: positional ones in order, then the keywords.
struct Argumentos {
  std::vector<Valor> posicionales;
  std::vector<std::pair<std::string, Valor>> nombrados;

  // The keyword argument of that name, or nullptr.
  const Valor* nombrado(std::string_view nombre) const;
  // A "too many arguments" error when there are more than `maximo`
  // positional arguments or a keyword outside `admitidos`.
  std::optional<Error> limitar(std::size_t maximo, std::initializer_list<std::string_view> admitidos = {}) const;
};

// A global function: what the template passed, and what the call gives.
using Funcion = std::function<Resultado<Valor>(const Argumentos&)>;
// A filter: the filtered value and the arguments after it.
using Filtro = std::function<Resultado<Valor>(const Valor&, const Argumentos&)>;
// A template's text by its name; nullopt when there is no such template.
using Cargador = std::function<Resultado<std::optional<std::string>>(std::string_view nombre)>;
// Writes one {{ }} result; `escapar` says whether the template escapes.
using Formateador = std::function<void(const Valor& valor, bool escapar, std::string& salida)>;

// The engine's own output of a {{ }} result: nothing for undefined, a safe
// text unchanged, anything else as texto_de(), escaped when `escapar`.
void formatear_por_defecto(const Valor& valor, bool escapar, std::string& salida);

class Entorno {
 public:
  Entorno();
  ~Entorno();
  Entorno(const Entorno&) = delete;
  Entorno& operator=(const Entorno&) = delete;

  // Without a loader every name is not found; without an escape rule nothing
  // is escaped; without a formatter formatear_por_defecto is used.
  void fijar_cargador(Cargador cargador);
  void fijar_escape(std::function<bool(std::string_view nombre)> escapar);
  void fijar_formateador(Formateador formateador);
  // A filter registered under the name of a built-in one replaces it.
  void agregar_funcion(std::string nombre, Funcion funcion);
  void agregar_filtro(std::string nombre, Filtro filtro);

  // The compiled template of that name, compiled on first use. A name that
  // was not found or failed to load or compile is not remembered.
  Resultado<std::shared_ptr<const Plantilla>> plantilla(std::string_view nombre) const;

  // Compiles a text under a name without caching it (its includes and
  // parents still come from the loader).
  Resultado<std::shared_ptr<const Plantilla>> compilar(std::string_view nombre, std::string_view texto) const;

  // Renders with a context of named values (a map; anything else counts as
  // empty).
  Resultado<std::string> renderizar(std::string_view nombre, const Valor& contexto) const;
  Resultado<std::string> renderizar(const Plantilla& plantilla, const Valor& contexto) const;

  // For the engine itself.
  const Valor* global(std::string_view nombre) const;
  const Filtro* filtro(std::string_view nombre) const;
  bool escapa(std::string_view nombre) const;
  void formatear(const Valor& valor, bool escapar, std::string& salida) const;

 private:
  struct Transparente {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  Cargador cargador_;
  std::function<bool(std::string_view)> escapar_;
  Formateador formateador_;
  std::unordered_map<std::string, Valor, Transparente, std::equal_to<>> globales_;
  std::map<std::string, Filtro, std::less<>> filtros_;

  mutable std::shared_mutex cache_mutex_;
  mutable std::unordered_map<std::string, std::shared_ptr<const Plantilla>, Transparente, std::equal_to<>> cache_;
};

}  // namespace jinja
