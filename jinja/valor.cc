/*
 * Builds, reads, prints and releases the engine's values. Factories set the type tag and either an
 * inline scalar or a shared pointer whose static type is erased; accessors cast it back relying on
 * that tag, so tag and pointer must agree. Containers are filled before they are handed over and
 * afterwards only read, until their last owner goes. Printing and truth tests switch on the tag,
 * and release goes through a work list shared by lists and maps.
 */
#include "jinja/valor.h"

#include <charconv>
#include <unordered_map>

#include "puro/pyrepr.h"

namespace jinja {

// Containers tear their nested containers down with a work list of their own:
// a context nested a hundred thousand levels deep must not end the process
// when it is released.
struct Pendiente;

// Storage for both lists and tuples; marca_ in the Valor tells them apart.
struct Lista {
  std::vector<Valor> elementos;
  ~Lista();
  // Moves every container that only this one owns onto a list and releases
  // them one at a time, each after its own children were taken away.
  static void tomar(Valor& v, std::vector<Pendiente>& pila);
  static void desarmar(std::vector<Pendiente>& pila);
};

struct Mapa {
  // In order of first appearance. indice holds views into these keys, so the vector must not
  // reallocate or change its keys once indexed.
  std::vector<Valor::Entrada> entradas;
  // Only for maps big enough that a linear search costs more than hashing.
  std::unordered_map<std::string_view, std::size_t> indice;
  ~Mapa();
};

struct Pendiente {
  Valor::Tipo tipo;
  std::shared_ptr<const void> p;
};

namespace {

// Compared with the number of entries given, before repeated keys are merged.
constexpr std::size_t kMinimoParaIndice = 12;
// Deeper containers print as "[...]" instead of recursing further.
constexpr int kProfundidadTexto = 200;

}  // namespace

// The move leaves v.p_ empty, so when v itself is destroyed there is nothing left to recurse into.
// A container with other owners stays put and simply loses one reference.
void Lista::tomar(Valor& v, std::vector<Pendiente>& pila) {
  // Sole owner: nobody else can see the children being moved out.
  if ((v.tipo_ == Valor::Tipo::Lista || v.tipo_ == Valor::Tipo::Mapa) && v.p_.use_count() == 1) {
    pila.push_back({v.tipo_, std::move(v.p_)});
  }
}

void Lista::desarmar(std::vector<Pendiente>& pila) {
  while (!pila.empty()) {
    // actual is destroyed at the end of each turn, after its solely owned children have moved to
    // pila. Its own destructor then finds nothing to take, so destruction does not recurse deeper
    // as the nesting grows.
    Pendiente actual = std::move(pila.back());
    pila.pop_back();
    if (actual.tipo == Valor::Tipo::Lista) {
      // Dropping const is allowed because de_lista and de_mapa create these objects non-const.
      for (Valor& v : const_cast<Lista*>(static_cast<const Lista*>(actual.p.get()))->elementos) tomar(v, pila);
    } else {
      for (auto& e : const_cast<Mapa*>(static_cast<const Mapa*>(actual.p.get()))->entradas) tomar(e.second, pila);
    }
  }
}

Lista::~Lista() {
  std::vector<Pendiente> pila;
  for (Valor& v : elementos) tomar(v, pila);
  desarmar(pila);
}

Mapa::~Mapa() {
  std::vector<Pendiente> pila;
  for (Valor::Entrada& e : entradas) Lista::tomar(e.second, pila);
  Lista::desarmar(pila);
}

Objeto::~Objeto() = default;

Valor Valor::nada() {
  Valor v;
  v.tipo_ = Tipo::Nada;
  return v;
}

Valor Valor::de_bool(bool b) {
  Valor v;
  v.tipo_ = Tipo::Booleano;
  v.b_ = b;
  return v;
}

Valor Valor::de_entero(Entero i) {
  Valor v;
  v.tipo_ = Tipo::Entero;
  v.i_ = i;
  return v;
}

Valor Valor::de_flotante(double f) {
  Valor v;
  v.tipo_ = Tipo::Flotante;
  v.f_ = f;
  return v;
}

Valor Valor::de_texto(std::string s) {
  Valor v;
  v.tipo_ = Tipo::Texto;
  v.p_ = std::make_shared<const std::string>(std::move(s));
  return v;
}

Valor Valor::seguro(std::string s) {
  Valor v = de_texto(std::move(s));
  v.marca_ = true;
  return v;
}

Valor Valor::de_lista(std::vector<Valor> elementos) {
  Valor v;
  v.tipo_ = Tipo::Lista;
  auto l = std::make_shared<Lista>();
  l->elementos = std::move(elementos);
  v.p_ = std::move(l);
  return v;
}

Valor Valor::de_tupla(std::vector<Valor> elementos) {
  Valor v = de_lista(std::move(elementos));
  // The same flag means safe for a text and tuple for a list, which is why es_seguro and es_tupla
  // also check the type.
  v.marca_ = true;
  return v;
}

Valor Valor::de_mapa(std::vector<Entrada> entradas) {
  Valor v;
  v.tipo_ = Tipo::Mapa;
  auto m = std::make_shared<Mapa>();
  std::unordered_map<std::string_view, std::size_t> vistos;
  bool indexar = entradas.size() >= kMinimoParaIndice;
  m->entradas.reserve(entradas.size());
  for (Entrada& e : entradas) {
    if (indexar) {
      auto it = vistos.find(e.first);
      if (it != vistos.end()) {
        // The pairs a:1, b:2, a:3 end as a:3, b:2. Only the value is replaced, so the stored key
        // and its view in vistos stay valid.
        m->entradas[it->second].second = std::move(e.second);
        continue;
      }
    } else {
      bool repetida = false;
      for (Entrada& ya : m->entradas) {
        if (ya.first == e.first) {
          ya.second = std::move(e.second);
          repetida = true;
          break;
        }
      }
      if (repetida) continue;
    }
    m->entradas.push_back(std::move(e));
    // The views point into strings whose place no longer changes once the
    // vector is reserved for every entry.
    if (indexar) vistos.emplace(m->entradas.back().first, m->entradas.size() - 1);
  }
  if (indexar) m->indice = std::move(vistos);
  v.p_ = std::move(m);
  return v;
}

Valor Valor::de_objeto(std::shared_ptr<const Objeto> objeto) {
  Valor v;
  v.tipo_ = Tipo::Objeto;
  // Converted from a pointer to Objeto itself, so the cast in objeto() gets back the same address
  // whatever the derived class.
  v.p_ = std::move(objeto);
  return v;
}

// Does no type check; the view lasts only while some Valor still shares the string.
std::string_view Valor::texto() const { return *static_cast<const std::string*>(p_.get()); }

std::span<const Valor> Valor::elementos() const {
  return static_cast<const Lista*>(p_.get())->elementos;
}

std::span<const Valor::Entrada> Valor::entradas() const {
  return static_cast<const Mapa*>(p_.get())->entradas;
}

const Objeto* Valor::objeto() const { return static_cast<const Objeto*>(p_.get()); }

const Valor* Valor::buscar(std::string_view clave) const {
  if (tipo_ != Tipo::Mapa) return nullptr;
  const Mapa& m = *static_cast<const Mapa*>(p_.get());
  if (!m.indice.empty()) {
    auto it = m.indice.find(clave);
    return it == m.indice.end() ? nullptr : &m.entradas[it->second].second;
  }
  for (const Entrada& e : m.entradas) {
    if (e.first == clave) return &e.second;
  }
  return nullptr;
}

bool es_verdadero(const Valor& v) {
  switch (v.tipo()) {
    case Valor::Tipo::Indefinido:
    case Valor::Tipo::Nada:
      return false;
    case Valor::Tipo::Booleano:
      return v.booleano();
    case Valor::Tipo::Entero:
      return v.entero() != 0;
    case Valor::Tipo::Flotante:
      // NaN differs from 0.0, so it counts as true, as in Python.
      return v.flotante() != 0.0;
    case Valor::Tipo::Texto:
      return !v.texto().empty();
    case Valor::Tipo::Lista:
      return !v.elementos().empty();
    case Valor::Tipo::Mapa:
      return !v.entradas().empty();
    case Valor::Tipo::Objeto:
      return true;
  }
  return false;
}

namespace {

void escribir_entero(Entero i, std::string& salida) {
  // A 128-bit integer needs at most 39 digits and a sign.
  char buf[48];
  // Division of 128-bit integers is slow; nearly every integer fits in 64 bits.
  if (i >= INT64_MIN && i <= INT64_MAX) {
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(i));
    salida.append(buf, r.ptr);
    return;
  }
  char* fin = buf + sizeof buf;
  char* p = fin;
  // Work on the negative side: it also holds the smallest value.
  bool negativo = i < 0;
  Entero n = negativo ? i : -i;
  // n is zero or negative, so n % 10 lies between -9 and 0: a remainder of -7 gives '0' + 7.
  // Digits come out last first, hence the writing backwards from the end of buf.
  do {
    *--p = static_cast<char>('0' - static_cast<int>(n % 10));
    n /= 10;
  } while (n != 0);
  if (negativo) *--p = '-';
  salida.append(p, fin);
}

// Python's str and repr in one. repr is false only for the outermost value and true for nested
// ones, so the text a prints as a on its own but as 'a' inside a list. profundidad counts the
// containers already open.
void escribir(const Valor& v, std::string& salida, bool repr, int profundidad) {
  switch (v.tipo()) {
    case Valor::Tipo::Indefinido:
      if (repr) salida += "Undefined";
      return;
    case Valor::Tipo::Nada:
      salida += "None";
      return;
    case Valor::Tipo::Booleano:
      salida += v.booleano() ? "True" : "False";
      return;
    case Valor::Tipo::Entero:
      escribir_entero(v.entero(), salida);
      return;
    case Valor::Tipo::Flotante:
      salida += puro::pyrepr::repr_float(v.flotante());
      return;
    case Valor::Tipo::Texto:
      if (repr) {
        salida += puro::pyrepr::repr_texto(v.texto());
      } else {
        salida.append(v.texto());
      }
      return;
    case Valor::Tipo::Lista: {
      bool tupla = v.es_tupla();
      auto elementos = v.elementos();
      salida.push_back(tupla ? '(' : '[');
      if (profundidad >= kProfundidadTexto) {
        salida += "...";
      } else {
        for (std::size_t i = 0; i < elementos.size(); ++i) {
          if (i > 0) salida += ", ";
          escribir(elementos[i], salida, true, profundidad + 1);
        }
        // A one-element tuple needs the comma, (1,), to differ from a parenthesised value.
        if (tupla && elementos.size() == 1) salida.push_back(',');
      }
      salida.push_back(tupla ? ')' : ']');
      return;
    }
    case Valor::Tipo::Mapa: {
      salida.push_back('{');
      if (profundidad >= kProfundidadTexto) {
        salida += "...";
      } else {
        bool primero = true;
        for (const auto& [clave, valor] : v.entradas()) {
          if (!primero) salida += ", ";
          primero = false;
          salida += puro::pyrepr::repr_texto(clave);
          salida += ": ";
          escribir(valor, salida, true, profundidad + 1);
        }
      }
      salida.push_back('}');
      return;
    }
    case Valor::Tipo::Objeto:
      salida += v.objeto()->texto();
      return;
  }
}

}  // namespace

void escribir_texto(const Valor& v, std::string& salida) { escribir(v, salida, false, 0); }

std::string texto_de(const Valor& v) {
  std::string s;
  escribir_texto(v, s);
  return s;
}

// desde marks the start of the run not yet copied. For a&b the run a goes out at the ampersand,
// then its replacement, and b after the loop.
void escapar_html(std::string_view texto, std::string& salida) {
  std::size_t desde = 0;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const char* rep = nullptr;
    switch (texto[i]) {
      case '&': rep = "&amp;"; break;
      case '<': rep = "&lt;"; break;
      case '>': rep = "&gt;"; break;
      case '"': rep = "&quot;"; break;
      case '\'': rep = "&#x27;"; break;
      case '/': rep = "&#x2f;"; break;
      // Goes on with the for loop, leaving the byte in the pending run. The six characters are
      // ASCII, which never appears inside a multi-byte UTF-8 sequence, so scanning bytes is
      // enough.
      default: continue;
    }
    salida.append(texto.substr(desde, i - desde));
    salida += rep;
    desde = i + 1;
  }
  salida.append(texto.substr(desde));
}

std::string_view nombre_tipo(const Valor& v) {
  switch (v.tipo()) {
    case Valor::Tipo::Indefinido: return "Undefined";
    case Valor::Tipo::Nada: return "NoneType";
    case Valor::Tipo::Booleano: return "bool";
    case Valor::Tipo::Entero: return "int";
    case Valor::Tipo::Flotante: return "float";
    case Valor::Tipo::Texto: return v.es_seguro() ? "Markup" : "str";
    case Valor::Tipo::Lista: return v.es_tupla() ? "tuple" : "list";
    case Valor::Tipo::Mapa: return "dict";
    case Valor::Tipo::Objeto: return v.objeto()->nombre_tipo();
  }
  return "object";
}

}  // namespace jinja
