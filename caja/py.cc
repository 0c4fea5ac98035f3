#include "caja/py.h"

#include "nucleo/py.h"
#include "puro/pyrepr.h"
#include "puro/pytexto.h"

namespace caja::py {

namespace {

// The words of a text: runs of characters that are not white space.
template <class F>
void por_palabra(std::string_view t, F&& f) {
  size_t i = 0;
  while (i < t.size()) {
    size_t inicio = i;
    puro::pytexto::Caracter c = puro::pytexto::decodificar(t, i);
    if (c.valido && puro::pytexto::es_espacio(c.punto)) {
      i += c.largo;
      continue;
    }
    while (i < t.size()) {
      c = puro::pytexto::decodificar(t, i);
      if (c.valido && puro::pytexto::es_espacio(c.punto)) break;
      i += c.largo;
    }
    f(t.substr(inicio, i - inicio));
  }
}

}  // namespace

std::optional<puro::Entero> int_desde_texto(std::string_view texto) { return nucleo::py::int_de_texto(texto); }

nucleo::ErrorNegocio error_int_base_10(std::string_view texto) {
  return nucleo::ErrorNegocio::Valor("invalid literal for int() with base 10: " + puro::pyrepr::repr_texto(texto));
}

puro::Entero digitos_a_entero_grande(std::string_view texto) {
  std::string digitos;
  for (size_t i = 0; i < texto.size();) {
    puro::pytexto::Caracter c = puro::pytexto::decodificar(texto, i);
    i += c.largo;
    std::optional<int> d = c.valido ? puro::pytexto::valor_de_digito(c.punto) : std::nullopt;
    digitos += static_cast<char>('0' + d.value_or(0));
  }
  return puro::entero_de_digitos(digitos);
}

std::string repr_o_marcador(const puro::ValorPy& v) {
  auto r = puro::pyrepr::repr_valor(v);
  return r.ok() ? std::move(r).valor() : "<repr>";
}

std::string str_o_marcador(const puro::ValorPy& v) {
  auto r = puro::pyrepr::str_valor(v);
  return r.ok() ? std::move(r).valor() : "<str>";
}

bool valor_py_verdadero(const puro::ValorPy& v) { return nucleo::py::es_verdadero(v); }

bool valor_py_igual_a_entero(const puro::ValorPy& v, int64_t n) { return nucleo::py::igual_a_entero(v, n); }

std::string quitar_blancos_extremos(std::string_view texto) { return std::string(puro::pytexto::strip(texto)); }

std::string unir_palabras(std::string_view texto) {
  std::string r;
  por_palabra(texto, [&](std::string_view p) {
    if (!r.empty()) r += ' ';
    r += p;
  });
  return r;
}

std::string quitar_espacios(std::string_view texto) {
  std::string r;
  por_palabra(texto, [&](std::string_view p) { r += p; });
  return r;
}

}  // namespace caja::py
