/*
 * Compares, names, searches, builds and prints Python values. A dict is a vector of entries, so
 * plain lookup and insertion scan it, while DictEnConstruccion adds a hash index from key to
 * position once 16 entries exist. The diagnostic text comes from one recursive writer that appends
 * to a single string.
 */
#include "puro/valor_py.h"

#include <cmath>

#include "puro/diagnostico.h"
#include "puro/pyrepr.h"

namespace puro {

bool operator==(const ValorPy& a, const ValorPy& b) { return a.dato == b.dato; }

const char* nombre_tipo(const ValorPy& v) {
  switch (v.tipo()) {
    case ValorPy::Tipo::None: return "NoneType";
    case ValorPy::Tipo::Bool: return "bool";
    case ValorPy::Tipo::Int: return "int";
    case ValorPy::Tipo::Float: return "float";
    case ValorPy::Tipo::Str: return "str";
    case ValorPy::Tipo::List: return "list";
    case ValorPy::Tipo::Dict: return "dict";
  }
  // A valueless variant has the index npos, which matches no case.
  return "?";
}

// The pointer goes into the vector, so a later insertion into d can leave it dangling.
const ValorPy* buscar_en_dict(const DictPy& d, std::string_view clave) {
  for (const EntradaPy& e : d) {
    if (e.clave == clave) return &e.valor;
  }
  return nullptr;
}

void poner_en_dict(DictPy& d, std::string clave, ValorPy valor) {
  for (EntradaPy& e : d) {
    if (e.clave == clave) {
      e.valor = std::move(valor);
      return;
    }
  }
  d.push_back(EntradaPy{std::move(clave), std::move(valor)});
}

namespace {

constexpr size_t kEntradasSinIndice = 16;

}  // namespace

void DictEnConstruccion::poner(std::string clave, ValorPy valor) {
  if (posiciones_.empty()) {
    poner_en_dict(entradas_, std::move(clave), std::move(valor));
    // The size is counted in distinct keys, so repeats do not bring the switch nearer. Once
    // filled, the index is no longer empty and this branch is not entered again.
    if (entradas_.size() == kEntradasSinIndice) {
      for (size_t i = 0; i < entradas_.size(); ++i) posiciones_.emplace(entradas_[i].clave, i);
    }
    return;
  }
  // The position is taken before push_back: the 17th distinct key gets 16, the place it is about
  // to fill. The key is copied here because the entry still needs it below.
  auto [it, nueva] = posiciones_.try_emplace(clave, entradas_.size());
  if (!nueva) {
    entradas_[it->second].valor = std::move(valor);
    return;
  }
  entradas_.push_back(EntradaPy{std::move(clave), std::move(valor)});
}

std::string forma_diagnostica_float(double x) {
  if (std::isnan(x)) return "NaN";
  return pyrepr::repr_float(x, pyrepr::Exponente::Corto);
}

namespace {

void escribir(std::string& r, const ValorPy& v) {
  switch (v.tipo()) {
    case ValorPy::Tipo::None: r += "None"; return;
    // The case has matched the kind, so the como_ pointers in this switch are not null.
    case ValorPy::Tipo::Bool: r += *v.como_bool() ? "Bool(true)" : "Bool(false)"; return;
    case ValorPy::Tipo::Int: r += "Int(" + v.como_int()->str() + ")"; return;
    case ValorPy::Tipo::Float: r += "Float(" + forma_diagnostica_float(*v.como_float()) + ")"; return;
    case ValorPy::Tipo::Str: r += "Str(" + diagnostico::citar(*v.como_str()) + ")"; return;
    case ValorPy::Tipo::List: {
      r += "List([";
      bool primero = true;
      for (const ValorPy& e : *v.como_lista()) {
        if (!primero) r += ", ";
        primero = false;
        // Recursion goes as deep as the value is nested.
        escribir(r, e);
      }
      r += "])";
      return;
    }
    case ValorPy::Tipo::Dict: {
      r += "Dict([";
      bool primero = true;
      for (const EntradaPy& e : *v.como_dict()) {
        if (!primero) r += ", ";
        primero = false;
        r += "(" + diagnostico::citar(e.clave) + ", ";
        escribir(r, e.valor);
        r += ")";
      }
      r += "])";
      return;
    }
  }
}

}  // namespace

std::string forma_diagnostica(const ValorPy& v) {
  std::string r;
  escribir(r, v);
  return r;
}

std::ostream& operator<<(std::ostream& o, const ValorPy& v) { return o << forma_diagnostica(v); }

}  // namespace puro
