/*
 * Turns a template name into rendered text: plantilla() looks in the cache, asks the loader on a
 * miss, compiles through sintaxis and stores the result, and evaluador then runs it against the
 * context. The evaluator calls back into the same environment for globals, further templates and
 * the printing of values. Setters and registrations take no lock, so they must be finished before
 * several threads render; cache_mutex_ guards the cache alone. Failures travel as Resultado values
 * that callers pass up.
 */
#include "jinja/entorno.h"

#include <mutex>

#include "jinja/evaluador.h"
#include "jinja/sintaxis.h"

namespace jinja {

std::string_view nombre_tipo(TipoError tipo) {
  switch (tipo) {
    case TipoError::PlantillaNoEncontrada: return "template not found";
    case TipoError::Sintaxis: return "syntax error";
    case TipoError::OperacionInvalida: return "invalid operation";
    case TipoError::FaltaArgumento: return "missing argument";
    case TipoError::DemasiadosArgumentos: return "too many arguments";
    case TipoError::ValorIndefinido: return "undefined value";
  }
  return "error";
}

std::string Error::texto() const {
  std::string s(nombre_tipo(tipo));
  if (!detalle.empty()) s += ": " + detalle;
  if (!plantilla.empty()) {
    s += " (in " + plantilla;
    if (linea > 0) s += ":" + std::to_string(linea);
    s += ")";
  }
  if (!causa.empty()) s += ": " + causa;
  return s;
}

const Valor* Argumentos::nombrado(std::string_view nombre) const {
  for (const auto& [k, v] : nombrados) {
    if (k == nombre) return &v;
  }
  return nullptr;
}

// A returned value means refusal, nullopt that the arguments fit. A parameter given both by
// position and by keyword is not noticed here; filtrar() checks that itself for default().
std::optional<Error> Argumentos::limitar(std::size_t maximo, std::initializer_list<std::string_view> admitidos) const {
  if (posicionales.size() > maximo) return error(TipoError::DemasiadosArgumentos, "too many arguments");
  for (const auto& [k, v] : nombrados) {
    bool conocido = false;
    for (std::string_view a : admitidos) conocido = conocido || a == k;
    if (!conocido) return error(TipoError::DemasiadosArgumentos, "unknown keyword argument '" + k + "'");
  }
  return std::nullopt;
}

void formatear_por_defecto(const Valor& valor, bool escapar, std::string& salida) {
  if (valor.es_indefinido()) return;
  if (valor.tipo() == Valor::Tipo::Texto && (valor.es_seguro() || !escapar)) {
    salida.append(valor.texto());
    return;
  }
  if (!escapar) {
    escribir_texto(valor, salida);
    return;
  }
  if (valor.tipo() == Valor::Tipo::Texto) {
    escapar_html(valor.texto(), salida);
    return;
  }
  // The whole text of a list or map is escaped at once, so the quotes printed around its items are
  // escaped too.
  escapar_html(texto_de(valor), salida);
}

Entorno::Entorno() = default;
Entorno::~Entorno() = default;

void Entorno::fijar_cargador(Cargador cargador) { cargador_ = std::move(cargador); }
void Entorno::fijar_escape(std::function<bool(std::string_view)> escapar) { escapar_ = std::move(escapar); }
void Entorno::fijar_formateador(Formateador formateador) { formateador_ = std::move(formateador); }

void Entorno::agregar_funcion(std::string nombre, Funcion funcion) {
  // The name is copied into the object before the next line moves it into the key; in the other
  // order the function would receive a moved-from name.
  Valor v = Valor::de_objeto(std::make_shared<evaluador::FuncionRegistrada>(nombre, std::move(funcion)));
  globales_.insert_or_assign(std::move(nombre), std::move(v));
}

void Entorno::agregar_filtro(std::string nombre, Filtro filtro) {
  filtros_.insert_or_assign(std::move(nombre), std::move(filtro));
}

const Valor* Entorno::global(std::string_view nombre) const {
  auto it = globales_.find(nombre);
  return it == globales_.end() ? nullptr : &it->second;
}

// std::map nodes stay put when more filters are added, so a pointer handed out during compilation
// stays valid; replacing a filter assigns into the same node.
const Filtro* Entorno::filtro(std::string_view nombre) const {
  auto it = filtros_.find(nombre);
  return it == filtros_.end() ? nullptr : &it->second;
}

bool Entorno::escapa(std::string_view nombre) const { return escapar_ && escapar_(nombre); }

void Entorno::formatear(const Valor& valor, bool escapar, std::string& salida) const {
  if (formateador_) {
    formateador_(valor, escapar, salida);
  } else {
    formatear_por_defecto(valor, escapar, salida);
  }
}

Resultado<std::shared_ptr<const Plantilla>> Entorno::compilar(std::string_view nombre, std::string_view texto) const {
  return sintaxis::compilar(std::string(nombre), texto, escapa(nombre),
                            [this](std::string_view f) { return filtro(f); });
}

Resultado<std::shared_ptr<const Plantilla>> Entorno::plantilla(std::string_view nombre) const {
  {
    std::shared_lock lectura(cache_mutex_);
    auto it = cache_.find(nombre);
    if (it != cache_.end()) return it->second;
  }
  // Loading and compiling happen outside the lock: two threads asking for
  // the same new name at once both compile it, and the first one stored wins.
  Resultado<std::optional<std::string>> texto =
      cargador_ ? cargador_(nombre) : Resultado<std::optional<std::string>>(std::nullopt);
  if (!texto) {
    // A text that could not be read is reported under its own name.
    Error e = std::move(texto).error();
    if (e.plantilla.empty()) e.plantilla = std::string(nombre);
    return e;
  }
  if (!texto->has_value()) {
    return error(TipoError::PlantillaNoEncontrada, "template \"" + std::string(nombre) + "\" does not exist");
  }
  auto compilada = compilar(nombre, **texto);
  // Returning before the cache is touched means a template that failed is loaded and compiled
  // again on the next request.
  if (!compilada) return compilada;
  std::unique_lock escritura(cache_mutex_);
  // try_emplace keeps an entry that another thread stored in the meantime, so both callers get the
  // same object and the second compilation is dropped.
  return cache_.try_emplace(std::string(nombre), std::move(compilada).valor()).first->second;
}

Resultado<std::string> Entorno::renderizar(std::string_view nombre, const Valor& contexto) const {
  // p keeps a share of the compiled template for the whole render; the evaluator itself retains
  // just the templates it loads along the way.
  auto p = plantilla(nombre);
  if (!p) return std::move(p).error();
  return evaluador::renderizar(*this, **p, contexto);
}

Resultado<std::string> Entorno::renderizar(const Plantilla& plantilla, const Valor& contexto) const {
  return evaluador::renderizar(*this, plantilla, contexto);
}

}  // namespace jinja
