/*
 * Runs a compiled template by walking its tree: ejecutar() goes through statements, evaluar()
 * computes expressions, and the text is appended to one output string. A Marco carries the current
 * scope, output, template and Cadena down the calls; changing a copy of it is how a loop, capture
 * or macro body gets its own surroundings. Names are looked up from the innermost scope outwards,
 * then in the including templates, the context and the globals. Errors are thrown as Fallo, get
 * their place in the nearest ejecutar() and become a Resultado in renderizar(). Nested work takes
 * a Hondura, which bounds the depth of the whole render.
 */
#include "jinja/evaluador.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "puro/pytexto.h"

namespace jinja::evaluador {
namespace {

// Bound on nested evaluation (expressions, bodies, macro calls, includes,
// parents) so that no template can exhaust the stack of a request thread.
constexpr int kProfundidadMaxima = 1000;
// Containers compared deeper than this are refused.
constexpr int kProfundidadComparacion = 200;

// Unwinds a render to renderizar(); never leaves this file.
struct Fallo {
  Error error;
};

[[noreturn]] void fallar(TipoError tipo, std::string detalle) { throw Fallo{error(tipo, std::move(detalle))}; }

struct Contexto;

// One level of variables. The names point into the compiled templates,
// which outlive the render.
struct Ambito {
  // poner() keeps the names unique and local() searches in order. A pointer from local() goes
  // stale when a later poner() grows the vector, so evaluar() copies the value at once.
  std::vector<std::pair<std::string_view, Valor>> vars;
  // Borrowed, usually from a frame further up the stack; the parent scope has to outlive this one.
  const Ambito* padre = nullptr;
  // Set only on the top level of a template chain, where lookups continue.
  const Contexto* contexto = nullptr;

  const Valor* local(std::string_view n) const {
    for (const auto& [k, v] : vars) {
      if (k == n) return &v;
    }
    return nullptr;
  }
  // Writes to this scope alone and replaces an existing entry. A set inside a loop therefore does
  // not change a variable of the same name outside it.
  void poner(std::string_view n, Valor v) {
    for (auto& [k, actual] : vars) {
      if (k == n) {
        actual = std::move(v);
        return;
      }
    }
    vars.emplace_back(n, std::move(v));
  }
};

// What a template chain sees beyond its own top level: for an included
// template, the scopes around the include; for the first one, the values
// rendered with and then the environment's globals.
struct Contexto {
  // Shared by the first template and all its parents, so what a child sets at its top level is
  // visible to the parent that runs next.
  Ambito variables;
  // When this is set the lookup moves on to the including scopes and does not read valores here;
  // the including chain supplies them at its end.
  const Ambito* sitio = nullptr;
  const Valor* valores = nullptr;
  const Entorno* entorno = nullptr;
};

// A template and the parents it extends, rendered one after the other with
// one context and one table of blocks (the most derived body of each name).
struct Cadena {
  Contexto contexto;
  struct Bloque {
    std::string_view nombre;
    const Plantilla* plantilla;
    const Cuerpo* cuerpo;
  };
  // Filled from the most derived template upwards, so the first entry of a name is the one to run.
  std::vector<Bloque> bloques;
  const Plantilla* padre = nullptr;  // set by extends, taken when the template ends

  // The top scope points back to the contexto in the same object. A copy would still point into
  // the original, hence the deleted copy constructor.
  Cadena(const Entorno& e) {
    contexto.entorno = &e;
    contexto.variables.contexto = &contexto;
  }
  Cadena(const Cadena&) = delete;

  // Adds just the names not yet present. If a.html and its parent base.html both define b, a.html
  // is registered first and its body stays. The entries point into p, which must live as long as
  // the chain.
  void registrar(const Plantilla& p) {
    for (const auto& [nombre, cuerpo] : p.bloques) {
      bool ya = false;
      for (const Bloque& b : bloques) {
        if (b.nombre == nombre) {
          ya = true;
          break;
        }
      }
      if (!ya) bloques.push_back({nombre, &p, &cuerpo});
    }
  }
  const Bloque* bloque(std::string_view nombre) const {
    for (const Bloque& b : bloques) {
      if (b.nombre == nombre) return &b;
    }
    return nullptr;
  }
};

struct Render {
  const Entorno& entorno;
  // One count for the whole render, shared by expressions, bodies, macros, includes and parents,
  // however they are mixed.
  int profundidad = 0;
  // Every template met keeps alive until the render ends.
  std::vector<std::shared_ptr<const Plantilla>> retenidas;
};

// Counts one level for as long as the object lives, so an exception gives the level back as well.
struct Hondura {
  explicit Hondura(Render& r) : r_(r) {
    if (++r_.profundidad > kProfundidadMaxima) {
      // A constructor that throws gets no destructor call, so the level is given back by hand
      // first.
      --r_.profundidad;
      fallar(TipoError::OperacionInvalida, "recursion limit exceeded");
    }
  }
  ~Hondura() { --r_.profundidad; }
  Hondura(const Hondura&) = delete;

 private:
  Render& r_;
};

// The surroundings of the code being run, all borrowed. Bodies that need a different scope or
// output work on a changed copy, so nothing has to be restored afterwards.
struct Marco {
  Render* render;
  const Plantilla* plantilla;  // whose code runs: escaping and error places
  Ambito* ambito;
  std::string* salida;
  Cadena* cadena;
  // Running the top level of a template: output stops once it extends another.
  bool en_raiz;

  // Setting padre silences the remaining top-level text of a child. Blocks, macros and captures
  // run with en_raiz false and still write to their output.
  bool suprimido() const { return en_raiz && cadena->padre != nullptr; }
};

// A macro as a value: its definition plus the scope, template and chain it was defined in. It owns
// none of them, so it must not be called after that scope has ended.
class Macro : public Objeto {
 public:
  Macro(const Sentencia& def, const Plantilla* plantilla, const Ambito* cierre, Cadena* cadena)
      : def_(def), plantilla_(plantilla), cierre_(cierre), cadena_(cadena) {}
  std::string texto() const override { return "<Macro '" + def_.nombre + "'>"; }
  std::string_view nombre_tipo() const override { return "Macro"; }

  const Sentencia& def_;
  const Plantilla* plantilla_;
  const Ambito* cierre_;
  Cadena* cadena_;
};

// The value behind the name loop. One object serves all passes of a loop, which moves indice_ on
// before each body.
class Bucle : public Objeto {
 public:
  explicit Bucle(std::size_t total) : total_(total) {}
  std::string texto() const override {
    return "<LoopContext " + std::to_string(indice_ + 1) + "/" + std::to_string(total_) + ">";
  }
  std::string_view nombre_tipo() const override { return "LoopContext"; }

  // The loop attributes templates use; any other is refused rather than
  // silently undefined.
  Valor atributo(std::string_view n) const {
    if (n == "index") return Valor::de_entero(static_cast<Entero>(indice_ + 1));
    if (n == "first") return Valor::de_bool(indice_ == 0);
    fallar(TipoError::OperacionInvalida, "loop." + std::string(n) + " is not supported");
  }

  // Counted from 0, while index and texto() show it from 1.
  mutable std::size_t indice_ = 0;
  std::size_t total_;
};

// Walks up the scopes to the top of the chain and, for an included template, goes on at the
// include's scope. From there on loop is skipped, but an included template's own loop was found in
// the first walk. The last stops are the context's values and the globals; nullptr means
// undefined.
const Valor* buscar(const Ambito* a, std::string_view n) {
  bool sin_bucle = false;  // an included template does not see the loop state around it
  for (;;) {
    const Ambito* ultimo = a;
    for (; a != nullptr; a = a->padre) {
      // Remembers the outermost scope, the one that carries the contexto.
      ultimo = a;
      if (sin_bucle && n == "loop") continue;
      if (const Valor* v = a->local(n)) return v;
    }
    const Contexto* c = ultimo->contexto;
    if (c == nullptr) return nullptr;
    if (c->sitio != nullptr) {
      a = c->sitio;
      sin_bucle = true;
      continue;
    }
    if (c->valores != nullptr) {
      if (const Valor* v = c->valores->buscar(n)) return v;
    }
    return c->entorno->global(n);
  }
}

// A short description of an expression for messages: "usuario.nombre".
std::string describir(const Expresion& e) {
  switch (e.clase) {
    case Expresion::Clase::Nombre: return e.nombre;
    case Expresion::Clase::Atributo: return describir(*e.hijos[0]) + "." + e.nombre;
    case Expresion::Clase::Indice: return describir(*e.hijos[0]) + "[...]";
    case Expresion::Clase::Llamada: return describir(*e.hijos[0]) + "(...)";
    // Literals, sums and the like have no short name, so (a + b).c is described as "value.c".
    default: return "value";
  }
}

// ---- comparisons, with Python's rules

bool es_numero(const Valor& v) {
  return v.tipo() == Valor::Tipo::Booleano || v.tipo() == Valor::Tipo::Entero || v.tipo() == Valor::Tipo::Flotante;
}

// Expects a boolean or an integer; callers sort out floats beforehand.
Entero como_entero(const Valor& v) {
  return v.tipo() == Valor::Tipo::Booleano ? static_cast<Entero>(v.booleano()) : v.entero();
}

// -1, 0 or 1; 2 when a NaN makes them unordered.
int comparar_numeros(const Valor& a, const Valor& b) {
  bool fa = a.tipo() == Valor::Tipo::Flotante;
  bool fb = b.tipo() == Valor::Tipo::Flotante;
  if (!fa && !fb) {
    Entero x = como_entero(a), y = como_entero(b);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (fa && fb) {
    double x = a.flotante(), y = b.flotante();
    if (std::isnan(x) || std::isnan(y)) return 2;
    return x < y ? -1 : x > y ? 1 : 0;
  }
  // An integer against a float, exactly (no rounding of the integer).
  bool invertido = fa;
  // The comparison is worked out as integer against float; when the float came first, the sign is
  // turned at the end.
  Entero i = invertido ? como_entero(b) : como_entero(a);
  double d = invertido ? a.flotante() : b.flotante();
  int r;
  if (std::isnan(d)) return 2;
  constexpr double kLimite = 170141183460469231731687303715884105728.0;  // 2^127
  // These two checks must precede the cast, since converting a double outside the integer's range
  // is undefined. They also settle the infinities; -2^127 itself still fits and passes.
  if (d >= kLimite) {
    r = -1;
  } else if (d < -kLimite) {
    r = 1;
  } else {
    // Whole parts are compared first, then the fraction decides. For 1 against 1.5 both whole
    // parts are 1 and the rest is 0.5, so the result is -1; for -1 against -1.5 the rest is -0.5
    // and the result 1.
    double t = std::trunc(d);
    Entero ti = static_cast<Entero>(t);
    if (i != ti) {
      r = i < ti ? -1 : 1;
    } else {
      double resto = d - t;
      r = resto > 0 ? -1 : resto < 0 ? 1 : 0;
    }
  }
  return invertido ? -r : r;
}

bool iguales(const Valor& a, const Valor& b, int hondura = 0);

// A list and a tuple are unequal even with the same items, as in Python.
bool iguales_listas(const Valor& a, const Valor& b, int hondura) {
  if (a.es_tupla() != b.es_tupla()) return false;
  auto x = a.elementos(), y = b.elementos();
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!iguales(x[i], y[i], hondura + 1)) return false;
  }
  return true;
}

bool iguales(const Valor& a, const Valor& b, int hondura) {
  if (hondura > kProfundidadComparacion) fallar(TipoError::OperacionInvalida, "values nested too deeply to compare");
  if (es_numero(a) && es_numero(b)) return comparar_numeros(a, b) == 0;
  if (a.tipo() != b.tipo()) return false;
  switch (a.tipo()) {
    case Valor::Tipo::Indefinido:
    case Valor::Tipo::Nada: return true;
    case Valor::Tipo::Texto: return a.texto() == b.texto();
    case Valor::Tipo::Lista: return iguales_listas(a, b, hondura);
    case Valor::Tipo::Mapa: {
      // Order plays no part. With equal sizes and unique keys, finding every key of a in b is
      // enough.
      auto x = a.entradas();
      if (x.size() != b.entradas().size()) return false;
      for (const auto& [k, v] : x) {
        const Valor* otro = b.buscar(k);
        if (otro == nullptr || !iguales(v, *otro, hondura + 1)) return false;
      }
      return true;
    }
    // Objects are equal just when they are the same object.
    case Valor::Tipo::Objeto: return a.objeto() == b.objeto();
    default: return false;
  }
}

// An undefined operand is reported with its own kind, ValorIndefinido, and not as a mismatch of
// types.
[[noreturn]] void no_ordenables(const Valor& a, const Valor& b, std::string_view op) {
  if (a.es_indefinido() || b.es_indefinido()) fallar(TipoError::ValorIndefinido, "undefined value in comparison");
  fallar(TipoError::OperacionInvalida, "'" + std::string(op) + "' not supported between instances of '" +
                                           std::string(nombre_tipo(a)) + "' and '" + std::string(nombre_tipo(b)) + "'");
}

// a < b as Python answers it; incomparable kinds are an error.
bool menor(const Valor& a, const Valor& b, std::string_view op, int hondura = 0) {
  if (hondura > kProfundidadComparacion) fallar(TipoError::OperacionInvalida, "values nested too deeply to compare");
  // Testing for -1 exactly makes a comparison with NaN, which gives 2, come out false.
  if (es_numero(a) && es_numero(b)) return comparar_numeros(a, b) == -1;
  if (a.tipo() == Valor::Tipo::Texto && b.tipo() == Valor::Tipo::Texto) return a.texto() < b.texto();
  if (a.tipo() == Valor::Tipo::Lista && b.tipo() == Valor::Tipo::Lista && a.es_tupla() == b.es_tupla()) {
    auto x = a.elementos(), y = b.elementos();
    std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
      // The first unequal pair decides, so [1, 2] < [1, 3] rests on 2 < 3. If no pair differs the
      // shorter one is smaller, as in [1] < [1, 0].
      if (!iguales(x[i], y[i], hondura + 1)) return menor(x[i], y[i], op, hondura + 1);
    }
    return x.size() < y.size();
  }
  // a > b is evaluated as b < a with op ">". Swapping the operands back here lets the message name
  // them in the order the template has them.
  no_ordenables(op == ">" ? b : a, op == ">" ? a : b, op);
}

// Looking a key up in a map hashes it, and Python hashes a tuple through its
// items: the first list or map met, at any depth, makes it unhashable.
void exigir_hashable(const Valor& v, int hondura = 0) {
  if (hondura > kProfundidadComparacion) fallar(TipoError::OperacionInvalida, "values nested too deeply to compare");
  if (v.tipo() == Valor::Tipo::Mapa) fallar(TipoError::OperacionInvalida, "unhashable type: 'dict'");
  if (v.tipo() != Valor::Tipo::Lista) return;
  if (!v.es_tupla()) fallar(TipoError::OperacionInvalida, "unhashable type: 'list'");
  for (const Valor& item : v.elementos()) exigir_hashable(item, hondura + 1);
}

bool contiene(const Valor& contenedor, const Valor& item) {
  switch (contenedor.tipo()) {
    case Valor::Tipo::Indefinido: return false;
    case Valor::Tipo::Texto:
      if (item.tipo() != Valor::Tipo::Texto) {
        fallar(TipoError::OperacionInvalida,
               "'in <string>' requires string as left operand, not " + std::string(nombre_tipo(item)));
      }
      // The empty text is found in any text, as in Python.
      return contenedor.texto().find(item.texto()) != std::string_view::npos;
    case Valor::Tipo::Lista:
      for (const Valor& v : contenedor.elementos()) {
        if (iguales(v, item)) return true;
      }
      return false;
    case Valor::Tipo::Mapa:
      // Comes before the lookup so that a list as the left operand is an error, while a hashable
      // value that is no text, such as 1, is just not found.
      exigir_hashable(item);
      return item.tipo() == Valor::Tipo::Texto && contenedor.buscar(item.texto()) != nullptr;
    default:
      fallar(TipoError::OperacionInvalida,
             "argument of type '" + std::string(nombre_tipo(contenedor)) + "' is not iterable");
  }
}

// ---- arithmetic, with Python's rules

[[noreturn]] void indefinido(const Expresion& donde) {
  fallar(TipoError::ValorIndefinido, "'" + describir(donde) + "' is undefined");
}

// Integers are 128-bit here, where Python's have no bound.
[[noreturn]] void desborde() { fallar(TipoError::OperacionInvalida, "integer result too large"); }

// The sign turns a boolean into an integer, so -true is -1. Only the smallest integer overflows
// when negated, because +2^127 does not fit.
Valor con_signo(const Valor& v, bool negativo, const Expresion& donde) {
  switch (v.tipo()) {
    case Valor::Tipo::Indefinido: indefinido(donde);
    case Valor::Tipo::Booleano:
    case Valor::Tipo::Entero: {
      Entero i = como_entero(v);
      if (!negativo) return Valor::de_entero(i);
      Entero r;
      if (__builtin_sub_overflow(Entero(0), i, &r)) desborde();
      return Valor::de_entero(r);
    }
    case Valor::Tipo::Flotante: return Valor::de_flotante(negativo ? -v.flotante() : v.flotante());
    default:
      fallar(TipoError::OperacionInvalida, std::string("bad operand type for unary ") + (negativo ? "-" : "+") +
                                               ": '" + std::string(nombre_tipo(v)) + "'");
  }
}

// A large integer may be rounded here, in contrast to comparar_numeros(), which compares it
// exactly.
double como_flotante(const Valor& v) {
  return v.tipo() == Valor::Tipo::Flotante ? v.flotante() : static_cast<double>(como_entero(v));
}

[[noreturn]] void sin_operacion(const Valor& a, const Valor& b, std::string_view op) {
  fallar(TipoError::OperacionInvalida, "unsupported operand type(s) for " + std::string(op) + ": '" +
                                           std::string(nombre_tipo(a)) + "' and '" + std::string(nombre_tipo(b)) + "'");
}

// a + b or a - b. An undefined operand is an error whatever the other is;
// texts, lists and tuples join with their own kind only; a safe text
// escapes the plain text it is joined with and stays safe.
Valor operar(const Valor& a, const Valor& b, bool resta, const Expresion& e) {
  if (a.es_indefinido()) indefinido(*e.hijos[0]);
  if (b.es_indefinido()) indefinido(*e.hijos[1]);
  if (es_numero(a) && es_numero(b)) {
    if (a.tipo() == Valor::Tipo::Flotante || b.tipo() == Valor::Tipo::Flotante) {
      double x = como_flotante(a), y = como_flotante(b);
      return Valor::de_flotante(resta ? x - y : x + y);
    }
    Entero r;
    // The builtins report an overflow instead of wrapping, and r is used just when they report
    // none.
    if (resta ? __builtin_sub_overflow(como_entero(a), como_entero(b), &r)
              : __builtin_add_overflow(como_entero(a), como_entero(b), &r))
      desborde();
    return Valor::de_entero(r);
  }
  // Numbers have returned by now, and nothing else can be subtracted.
  if (resta) sin_operacion(a, b, "-");
  if (a.tipo() == Valor::Tipo::Texto) {
    if (b.tipo() != Valor::Tipo::Texto) {
      // A safe text declines anything but text, and Python then says so.
      if (a.es_seguro()) sin_operacion(a, b, "+");
      fallar(TipoError::OperacionInvalida,
             "can only concatenate str (not \"" + std::string(nombre_tipo(b)) + "\") to str");
    }
    if (!a.es_seguro() && !b.es_seguro()) return Valor::de_texto(std::string(a.texto()) + std::string(b.texto()));
    std::string r;
    // At least one side is safe text. Each side is handled by its own mark: a plain '"' in front
    // of a safe "<i>" gives the entity for the quote followed by the untouched tag.
    for (const Valor* lado : {&a, &b}) {
      if (lado->es_seguro()) r += lado->texto();
      else escapar_html(lado->texto(), r);
    }
    return Valor::seguro(std::move(r));
  }
  if (a.tipo() == Valor::Tipo::Lista) {
    std::string_view clase = a.es_tupla() ? "tuple" : "list";
    if (b.tipo() != Valor::Tipo::Lista || b.es_tupla() != a.es_tupla()) {
      fallar(TipoError::OperacionInvalida, "can only concatenate " + std::string(clase) + " (not \"" +
                                               std::string(nombre_tipo(b)) + "\") to " + std::string(clase));
    }
    // The items are copied into a new vector, so both operands keep their contents.
    std::vector<Valor> items(a.elementos().begin(), a.elementos().end());
    items.insert(items.end(), b.elementos().begin(), b.elementos().end());
    return a.es_tupla() ? Valor::de_tupla(std::move(items)) : Valor::de_lista(std::move(items));
  }
  sin_operacion(a, b, "+");
}

// ---- evaluation

Valor evaluar(const Expresion& e, Marco& m);
void ejecutar(const Cuerpo& c, Marco& m);

// The first child is the called or filtered expression, followed by the positional arguments and
// then one child for each entry of claves. For f(1, 'x', b=none) the children are f, 1, 'x' and
// none, with posicionales 2 and claves holding b. All are evaluated from left to right.
Argumentos argumentos(const Expresion& e, Marco& m) {
  Argumentos a;
  std::size_t primero = 1;
  a.posicionales.reserve(e.posicionales);
  for (std::size_t i = 0; i < e.posicionales; ++i) a.posicionales.push_back(evaluar(*e.hijos[primero + i], m));
  for (std::size_t i = 0; i < e.claves.size(); ++i) {
    a.nombrados.emplace_back(e.claves[i], evaluar(*e.hijos[primero + e.posicionales + i], m));
  }
  return a;
}

// Bridges the two ways of failing: functions and filters return a Resultado, while the evaluator
// unwinds with Fallo.
Valor resultado(Resultado<Valor> r) {
  if (!r) throw Fallo{std::move(r).error()};
  return std::move(r).valor();
}

// Binds the arguments to the parameters in a fresh scope and runs the body into a string of its
// own. nombres and expresiones run in parallel, and a null expression means the parameter has no
// default. The returned text is safe when the macro's own template escapes, whatever the calling
// one does.
Valor llamar_macro(const Macro& mac, const Argumentos& args, Marco& m) {
  const Sentencia& d = mac.def_;
  std::size_t n = d.nombres.size();
  if (args.posicionales.size() > n) {
    fallar(TipoError::DemasiadosArgumentos,
           "macro '" + d.nombre + "' takes not more than " + std::to_string(n) + " argument(s)");
  }
  std::vector<const Valor*> por_nombre(n, nullptr);
  for (const auto& [clave, valor] : args.nombrados) {
    std::size_t k = 0;
    while (k < n && d.nombres[k] != clave) ++k;
    // Refuses an unknown keyword and a parameter already filled by position. For m(a, b) called as
    // m(1, a=2), a is found at 0, which is below the one positional argument.
    if (k == n || k < args.posicionales.size()) {
      fallar(TipoError::DemasiadosArgumentos, "macro '" + d.nombre + "' takes no keyword argument '" + clave + "'");
    }
    por_nombre[k] = &valor;
  }
  Hondura h(*m.render);
  std::string salida;
  Ambito ambito;
  // The body sees the scope of its definition and not the caller's variables.
  ambito.padre = mac.cierre_;
  Marco mm{m.render, mac.plantilla_, &ambito, &salida, mac.cadena_, false};
  for (std::size_t i = 0; i < n; ++i) {
    if (i < args.posicionales.size()) {
      ambito.poner(d.nombres[i], args.posicionales[i]);
    } else if (por_nombre[i] != nullptr) {
      ambito.poner(d.nombres[i], *por_nombre[i]);
    } else if (d.expresiones[i] != nullptr) {
      // Defaults are evaluated in the macro's own scope, in parameter order, so a default can use
      // the parameters before it: with m(a, b=a), m(1) sets b to 1.
      ambito.poner(d.nombres[i], evaluar(*d.expresiones[i], mm));
    } else {
      ambito.poner(d.nombres[i], Valor());
    }
  }
  ejecutar(d.cuerpos[0], mm);
  return mac.plantilla_->escapar ? Valor::seguro(std::move(salida)) : Valor::de_texto(std::move(salida));
}

Valor llamar(const Expresion& e, Marco& m) {
  Valor llamado = evaluar(*e.hijos[0], m);
  // Checked before the arguments are evaluated, so an undefined function is reported ahead of an
  // error inside its arguments.
  if (llamado.es_indefinido()) fallar(TipoError::ValorIndefinido, "'" + describir(*e.hijos[0]) + "' is undefined");
  Argumentos args = argumentos(e, m);
  if (llamado.tipo() == Valor::Tipo::Objeto) {
    if (auto* mac = dynamic_cast<const Macro*>(llamado.objeto())) return llamar_macro(*mac, args, m);
    if (auto* f = dynamic_cast<const FuncionRegistrada*>(llamado.objeto())) return resultado(f->funcion()(args));
  }
  fallar(TipoError::OperacionInvalida, "'" + std::string(nombre_tipo(llamado)) + "' object is not callable");
}

Valor longitud(const Valor& v) {
  switch (v.tipo()) {
    // An undefined value counts as empty, matching a loop over it, which makes no pass.
    case Valor::Tipo::Indefinido: return Valor::de_entero(0);
    case Valor::Tipo::Texto: return Valor::de_entero(static_cast<Entero>(puro::pytexto::contar_caracteres(v.texto())));
    case Valor::Tipo::Lista: return Valor::de_entero(static_cast<Entero>(v.elementos().size()));
    case Valor::Tipo::Mapa: return Valor::de_entero(static_cast<Entero>(v.entradas().size()));
    default:
      fallar(TipoError::OperacionInvalida, "object of type '" + std::string(nombre_tipo(v)) + "' has no len()");
  }
}

Valor filtrar(const Expresion& e, Marco& m) {
  Valor v = evaluar(*e.hijos[0], m);
  // Arguments are evaluated even if the filter ends up ignoring them, so an error in the fallback
  // of default() shows although the value is defined.
  Argumentos args = argumentos(e, m);
  switch (e.integrado) {
    case FiltroIntegrado::Registrado: return resultado((*e.filtro)(v, args));
    case FiltroIntegrado::Longitud:
      if (auto err = args.limitar(0)) throw Fallo{std::move(*err)};
      return longitud(v);
    case FiltroIntegrado::Defecto: {
      if (auto err = args.limitar(2, {"default_value", "boolean"})) throw Fallo{std::move(*err)};
      const Valor* defecto = args.posicionales.size() > 0 ? &args.posicionales[0] : nullptr;
      const Valor* booleano = args.posicionales.size() > 1 ? &args.posicionales[1] : nullptr;
      for (const auto& [clave, valor] : args.nombrados) {
        // A reference to one of the two pointers, so a single check serves both names. For
        // x|default('a', default_value='b') defecto is already set by position and the call is
        // refused.
        const Valor*& destino = clave == "default_value" ? defecto : booleano;
        if (destino != nullptr && destino != &valor) {
          fallar(TipoError::DemasiadosArgumentos, "default() got multiple values for argument '" + clave + "'");
        }
        destino = &valor;
      }
      // Normally just an undefined value is replaced: ''|default('x') stays empty. With a true
      // second argument any false value is, so ''|default('x', true) gives x.
      bool usar = v.es_indefinido() || (booleano != nullptr && es_verdadero(*booleano) && !es_verdadero(v));
      if (!usar) return v;
      return defecto != nullptr ? *defecto : Valor::de_texto("");
    }
  }
  return v;
}

// A missing key gives undefined, but reading from an undefined value is an error. If a is a map
// without b, a.b is undefined and a.b.c fails with "'a.b' is undefined"; donde is the expression
// of the object and serves that message.
Valor atributo(const Valor& obj, std::string_view nombre, const Expresion& donde) {
  switch (obj.tipo()) {
    case Valor::Tipo::Indefinido:
      fallar(TipoError::ValorIndefinido, "'" + describir(donde) + "' is undefined");
    case Valor::Tipo::Mapa: {
      const Valor* v = obj.buscar(nombre);
      return v != nullptr ? *v : Valor();
    }
    case Valor::Tipo::Objeto:
      if (auto* b = dynamic_cast<const Bucle*>(obj.objeto())) return b->atributo(nombre);
      return Valor();
    default:
      // Python objects without that attribute: Jinja2 answers undefined.
      return Valor();
  }
}

// Position `i` of a sequence of `n` items, Python style (negative from the end).
bool posicion(const Valor& clave, std::size_t n, std::size_t& i) {
  if (clave.tipo() != Valor::Tipo::Entero && clave.tipo() != Valor::Tipo::Booleano) return false;
  Entero k = como_entero(clave);
  // With 3 items, -1 becomes 2, while -4 becomes -1 and is refused below. On refusal i is left
  // untouched.
  if (k < 0) k += static_cast<Entero>(n);
  if (k < 0 || k >= static_cast<Entero>(n)) return false;
  i = static_cast<std::size_t>(k);
  return true;
}

Valor indice(const Valor& obj, const Valor& clave, const Expresion& donde) {
  std::size_t i = 0;
  switch (obj.tipo()) {
    case Valor::Tipo::Indefinido:
      fallar(TipoError::ValorIndefinido, "'" + describir(donde) + "' is undefined");
    case Valor::Tipo::Lista: {
      auto el = obj.elementos();
      return posicion(clave, el.size(), i) ? el[i] : Valor();
    }
    case Valor::Tipo::Texto: {
      std::string_view s = obj.texto();
      if (!posicion(clave, puro::pytexto::contar_caracteres(s), i)) return Valor();
      std::size_t b = 0;
      // Characters can take several bytes, so the start of character i is found by stepping over
      // the ones before it; the cost grows with the position.
      for (std::size_t k = 0; k < i; ++k) b += puro::pytexto::decodificar(s, b).largo;
      return Valor::de_texto(std::string(s.substr(b, puro::pytexto::decodificar(s, b).largo)));
    }
    case Valor::Tipo::Mapa: {
      if (clave.tipo() != Valor::Tipo::Texto) return Valor();
      const Valor* v = obj.buscar(clave.texto());
      return v != nullptr ? *v : Valor();
    }
    case Valor::Tipo::Objeto:
      // Makes loop['first'] the same as loop.first, including the refusal of attributes that are
      // not supported.
      if (clave.tipo() == Valor::Tipo::Texto) return atributo(obj, clave.texto(), donde);
      return Valor();
    default:
      return Valor();
  }
}

// Each expression node holds one level while its children are evaluated. Results are returned by
// value, so they do not depend on scopes that change later.
Valor evaluar(const Expresion& e, Marco& m) {
  Hondura h(*m.render);
  switch (e.clase) {
    case Expresion::Clase::Literal: return e.literal;
    case Expresion::Clase::Nombre: {
      const Valor* v = buscar(m.ambito, e.nombre);
      return v != nullptr ? *v : Valor();
    }
    case Expresion::Clase::Atributo: return atributo(evaluar(*e.hijos[0], m), e.nombre, *e.hijos[0]);
    case Expresion::Clase::Indice: {
      Valor obj = evaluar(*e.hijos[0], m);
      // The object is computed in a statement of its own, which fixes the order: object first,
      // then key.
      return indice(obj, evaluar(*e.hijos[1], m), *e.hijos[0]);
    }
    case Expresion::Clase::Llamada: return llamar(e, m);
    case Expresion::Clase::Filtro: return filtrar(e, m);
    case Expresion::Clase::Lista:
    case Expresion::Clase::Tupla: {
      std::vector<Valor> items;
      items.reserve(e.hijos.size());
      for (const auto& h : e.hijos) items.push_back(evaluar(*h, m));
      return e.clase == Expresion::Clase::Lista ? Valor::de_lista(std::move(items)) : Valor::de_tupla(std::move(items));
    }
    case Expresion::Clase::No: return Valor::de_bool(!es_verdadero(evaluar(*e.hijos[0], m)));
    case Expresion::Clase::Negativo:
    case Expresion::Clase::Positivo:
      return con_signo(evaluar(*e.hijos[0], m), e.clase == Expresion::Clase::Negativo, *e.hijos[0]);
    case Expresion::Clase::Suma:
    case Expresion::Clase::Resta: {
      Valor a = evaluar(*e.hijos[0], m);
      return operar(a, evaluar(*e.hijos[1], m), e.clase == Expresion::Clase::Resta, e);
    }
    case Expresion::Clase::Y: {
      Valor a = evaluar(*e.hijos[0], m);
      // The result is the deciding operand itself and not a boolean, as in Python: '' or 'x' gives
      // 'x'. The right side is not evaluated when the left one settles the answer.
      return es_verdadero(a) ? evaluar(*e.hijos[1], m) : a;
    }
    case Expresion::Clase::O: {
      Valor a = evaluar(*e.hijos[0], m);
      return es_verdadero(a) ? a : evaluar(*e.hijos[1], m);
    }
    case Expresion::Clase::Comparacion: {
      Valor izq = evaluar(*e.hijos[0], m);
      // Handles chains such as 1 < x < 3: each right operand becomes the next left one and is
      // evaluated once. The first false step ends the chain and the remaining operands are not
      // evaluated.
      for (std::size_t i = 0; i < e.comparadores.size(); ++i) {
        Valor der = evaluar(*e.hijos[i + 1], m);
        bool r = false;
        switch (e.comparadores[i]) {
          case Comparador::Igual: r = iguales(izq, der); break;
          case Comparador::Distinto: r = !iguales(izq, der); break;
          case Comparador::Menor: r = menor(izq, der, "<"); break;
          // Greater is less with the operands exchanged; the op passed along lets an error message
          // undo the exchange.
          case Comparador::Mayor: r = menor(der, izq, ">"); break;
          case Comparador::En: r = contiene(der, izq); break;
          case Comparador::NoEn: r = !contiene(der, izq); break;
        }
        if (!r) return Valor::de_bool(false);
        izq = std::move(der);
      }
      return Valor::de_bool(true);
    }
    case Expresion::Clase::Condicional:
      // The condition is the second child, since it stands behind the value in the source. Without
      // an else part a false condition gives undefined.
      if (es_verdadero(evaluar(*e.hijos[1], m))) return evaluar(*e.hijos[0], m);
      return e.hijos.size() > 2 ? evaluar(*e.hijos[2], m) : Valor();
  }
  return Valor();
}

// ---- statements

std::string nombre_de_plantilla(const Valor& v) {
  if (v.tipo() == Valor::Tipo::Texto) return std::string(v.texto());
  if (v.es_indefinido()) fallar(TipoError::ValorIndefinido, "the template name is undefined");
  fallar(TipoError::OperacionInvalida, "a template name must be a string, not " + std::string(nombre_tipo(v)));
}

// The reference points at the template and not into the vector, so it stays valid when retenidas
// grows. Retaining it matters because scopes, macros and block tables hold views and pointers into
// templates.
const Plantilla& cargar(const std::string& nombre, Render& r) {
  auto p = r.entorno.plantilla(nombre);
  if (!p) throw Fallo{std::move(p).error()};
  r.retenidas.push_back(std::move(p).valor());
  return *r.retenidas.back();
}

void correr_cadena(const Plantilla& inicial, Cadena& c, std::string& salida, Render& r) {
  salida.reserve(salida.size() + inicial.bytes_de_texto);
  c.registrar(inicial);
  const Plantilla* actual = &inicial;
  std::vector<std::unique_ptr<Hondura>> padres;
  for (;;) {
    Marco m{&r, actual, &c.contexto.variables, &salida, &c, true};
    ejecutar(actual->raiz, m);
    if (c.padre == nullptr) return;
    actual = c.padre;
    // Cleared before the parent runs; left set, it would silence the parent's output and make its
    // own extends look like a second one.
    c.padre = nullptr;
    salida.reserve(salida.size() + actual->bytes_de_texto);
    // A chain of parents that loops is cut by the same bound as recursion.
    padres.push_back(std::make_unique<Hondura>(r));
    // After the child's, so the parent adds just the blocks that no derived template has defined.
    c.registrar(*actual);
  }
}

// Calls f with the item, its position from 0 and the total. Maps give their keys and texts their
// characters; an undefined value gives no pass at all.
template <class F>
void iterar(const Valor& v, F&& f) {
  switch (v.tipo()) {
    case Valor::Tipo::Indefinido: return;
    case Valor::Tipo::Lista: {
      auto el = v.elementos();
      for (std::size_t i = 0; i < el.size(); ++i) f(el[i], i, el.size());
      return;
    }
    case Valor::Tipo::Mapa: {
      auto en = v.entradas();
      for (std::size_t i = 0; i < en.size(); ++i) f(Valor::de_texto(en[i].first), i, en.size());
      return;
    }
    case Valor::Tipo::Texto: {
      std::string_view s = v.texto();
      // Counted ahead because the byte length is no measure of the number of passes; i counts
      // characters and b bytes.
      std::size_t total = puro::pytexto::contar_caracteres(s);
      std::size_t i = 0;
      for (std::size_t b = 0; b < s.size(); ++i) {
        std::size_t largo = puro::pytexto::decodificar(s, b).largo;
        f(Valor::de_texto(std::string(s.substr(b, largo))), i, total);
        b += largo;
      }
      return;
    }
    default:
      fallar(TipoError::OperacionInvalida, "'" + std::string(nombre_tipo(v)) + "' object is not iterable");
  }
}

void ejecutar_sentencia(const Sentencia& s, Marco& m) {
  switch (s.clase) {
    case Sentencia::Clase::Datos:
      if (!m.suprimido()) m.salida->append(s.nombre);
      return;
    case Sentencia::Clase::Salida: {
      // The expression is not even evaluated, so an error in output that would be dropped does not
      // fail the render.
      if (m.suprimido()) return;
      Valor v = evaluar(*s.expresiones[0], m);
      m.render->entorno.formatear(v, m.plantilla->escapar, *m.salida);
      return;
    }
    case Sentencia::Clase::Si: {
      for (std::size_t i = 0; i < s.expresiones.size(); ++i) {
        if (es_verdadero(evaluar(*s.expresiones[i], m))) {
          ejecutar(s.cuerpos[i], m);
          return;
        }
      }
      // One body more than there are conditions means the last one is the else part.
      if (s.cuerpos.size() > s.expresiones.size()) ejecutar(s.cuerpos.back(), m);
      return;
    }
    case Sentencia::Clase::Para: {
      Valor secuencia = evaluar(*s.expresiones[0], m);
      Ambito ambito;
      ambito.padre = m.ambito;
      // The copy keeps en_raiz, so a top-level loop stays silent after an extends.
      Marco mm = m;
      mm.ambito = &ambito;
      std::shared_ptr<Bucle> bucle;
      Valor valor_bucle;
      iterar(secuencia, [&](const Valor& item, std::size_t i, std::size_t total) {
        // Made on the first pass, when iterar() reports the total; an empty sequence needs none.
        if (!bucle) {
          bucle = std::make_shared<Bucle>(total);
          valor_bucle = Valor::de_objeto(bucle);
        }
        bucle->indice_ = i;
        // Every pass starts from a clean scope, as in Jinja2.
        ambito.vars.clear();
        ambito.poner(s.nombre, item);
        ambito.poner("loop", valor_bucle);
        ejecutar(s.cuerpos[0], mm);
      });
      return;
    }
    case Sentencia::Clase::Asignar:
      // Evaluated completely before the name is written, so the expression still sees the old
      // value, as in {% set n = n + 1 %}.
      m.ambito->poner(s.nombre, evaluar(*s.expresiones[0], m));
      return;
    case Sentencia::Clase::Capturar: {
      std::string capturado;
      Ambito ambito;
      ambito.padre = m.ambito;
      Marco mm = m;
      mm.ambito = &ambito;
      mm.salida = &capturado;
      // The text goes to a variable and not to the page, so it is collected even after an extends.
      mm.en_raiz = false;
      ejecutar(s.cuerpos[0], mm);
      // Safe text when the template escapes: its values were escaped while being captured and must
      // not be escaped again when printed.
      m.ambito->poner(s.nombre, m.plantilla->escapar ? Valor::seguro(std::move(capturado))
                                                     : Valor::de_texto(std::move(capturado)));
      return;
    }
    case Sentencia::Clase::Con: {
      Ambito ambito;
      ambito.padre = m.ambito;
      // The values are read in the outer scope, all before any is bound.
      std::vector<Valor> valores;
      for (const auto& e : s.expresiones) valores.push_back(evaluar(*e, m));
      for (std::size_t i = 0; i < valores.size(); ++i) ambito.poner(s.nombres[i], std::move(valores[i]));
      Marco mm = m;
      mm.ambito = &ambito;
      ejecutar(s.cuerpos[0], mm);
      return;
    }
    case Sentencia::Clase::Macro:
      // The current scope is remembered as the macro's outer scope, by pointer; names set there
      // later are visible to the macro too.
      m.ambito->poner(s.nombre, Valor::de_objeto(std::make_shared<Macro>(s, m.plantilla, m.ambito, m.cadena)));
      return;
    case Sentencia::Clase::Bloque: {
      // In a child the block is just a definition, already registered; it runs where the outermost
      // parent places it.
      if (m.suprimido()) return;
      const Cadena::Bloque* b = m.cadena->bloque(s.nombre);
      if (b == nullptr) return;
      Hondura h(*m.render);
      // A block sees the template's top level, not the scopes around it.
      Ambito ambito;
      ambito.padre = &m.cadena->contexto.variables;
      // The body may come from another template than the running one, so escaping and error places
      // follow b->plantilla. The output stays the same.
      Marco mm{m.render, b->plantilla, &ambito, m.salida, m.cadena, false};
      ejecutar(*b->cuerpo, mm);
      return;
    }
    case Sentencia::Clase::Extiende: {
      std::string nombre = nombre_de_plantilla(evaluar(*s.expresiones[0], m));
      // cargar() would overwrite a parent already chosen, so a second extends in the same template
      // is refused first.
      if (m.cadena->padre != nullptr) fallar(TipoError::OperacionInvalida, "extended multiple times");
      m.cadena->padre = &cargar(nombre, *m.render);
      return;
    }
    case Sentencia::Clase::Incluye: {
      std::string nombre = nombre_de_plantilla(evaluar(*s.expresiones[0], m));
      const Plantilla& incluida = cargar(nombre, *m.render);
      Hondura h(*m.render);
      // An included template gets its own chain: its blocks and parents do not mix with those of
      // the includer, and its top-level variables vanish with c. Reading goes the other way
      // through sitio.
      Cadena c(m.render->entorno);
      c.contexto.sitio = m.ambito;
      correr_cadena(incluida, c, *m.salida, *m.render);
      return;
    }
  }
}

// Runs the statements in order and takes one level for the body. A Fallo passing through gets its
// place here and is thrown on.
void ejecutar(const Cuerpo& c, Marco& m) {
  Hondura h(*m.render);
  for (const auto& s : c) {
    try {
      ejecutar_sentencia(*s, m);
    } catch (Fallo& f) {
      // The innermost body is the first to catch the error and fills the place in; outer bodies
      // and includes find it set and leave it.
      if (f.error.plantilla.empty()) {
        f.error.plantilla = m.plantilla->nombre;
        f.error.linea = s->linea;
      }
      throw;
    }
  }
}

}  // namespace

// Sets up the state of one render, runs the chain and turns a Fallo into an Error. The state is
// local, so renders of the same template on different threads share just the compiled tree and the
// size hint.
Resultado<std::string> renderizar(const Entorno& entorno, const Plantilla& plantilla, const Valor& contexto) {
  Render r{entorno, 0, {}};
  std::string salida;
  // One allocation of the right size instead of growing through a page.
  salida.reserve(plantilla.ultima_salida.load(std::memory_order_relaxed));
  Cadena c(entorno);
  // Borrowed for the render. Another kind of value leaves valores null, and lookups go straight on
  // to the globals.
  if (contexto.tipo() == Valor::Tipo::Mapa) c.contexto.valores = &contexto;
  try {
    correr_cadena(plantilla, c, salida, r);
  } catch (Fallo& f) {
    // Text written before the failure is dropped; the caller gets either the complete output or
    // the error.
    return std::move(f.error);
  }
  // Just a hint for the next reserve(), so relaxed order is enough and the last render to finish
  // wins. A failed render leaves the old size in place.
  plantilla.ultima_salida.store(salida.size(), std::memory_order_relaxed);
  return salida;
}

}  // namespace jinja::evaluador
