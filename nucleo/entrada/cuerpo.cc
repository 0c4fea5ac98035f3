/*
 * Reads a request body into a dict and a number field into a finite float, giving a message text
 * on failure. The body's type is judged first, and its bytes are parsed only if that passes; the
 * number check works on a value alone and needs no body.
 */
#include "nucleo/entrada/cuerpo.h"

#include <cmath>

#include "nucleo/entrada.h"
#include "nucleo/py.h"
#include "puro/numeros.h"
#include "puro/pytexto.h"

namespace nucleo::entrada {

namespace {

bool es_tipo_json(std::string_view tipo) {
  tipo = tipo.substr(0, tipo.find(';'));
  std::string t(puro::pytexto::strip(tipo));
  for (char& c : t) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (t == "application/json") return true;
  return t.size() >= 12 && t.starts_with("application/") && t.ends_with("+json");
}

}  // namespace

puro::Resultado<puro::ValorPy, std::string> cuerpo_objeto_json(std::optional<std::string_view> tipo_contenido,
                                                               std::string_view cuerpo) {
  // Returns before parsing, so the bytes under another type cannot cause a message, whatever they
  // hold.
  if (!tipo_contenido || !es_tipo_json(*tipo_contenido)) return puro::ValorPy::Dict();
  std::optional<puro::ValorPy> v = leer_json(cuerpo);
  // A failed parse must be ruled out first, since *v needs a value. Then "0" gives an empty dict,
  // while "5" reaches the message below.
  if (!v || !py::es_verdadero(*v)) return puro::ValorPy::Dict();
  if (!v->es(puro::ValorPy::Tipo::Dict)) {
    return puro::falla(std::string("El cuerpo del pedido tiene que ser un objeto JSON"));
  }
  return std::move(*v);
}

puro::Resultado<double, std::string> a_numero_finito(const puro::ValorPy& v, std::string_view etiqueta) {
  double x = 0;
  if (const puro::Entero* n = v.como_int()) {
    auto f = puro::numeros::entero_a_float(*n);
    // Taken by integers beyond the range of a double, such as 2^1024.
    if (!f) return puro::falla(std::string(etiqueta) + " es demasiado grande para representarse como número");
    x = *f;
  } else if (const double* f = v.como_float()) {
    x = *f;
  } else {
    return puro::falla(std::string(etiqueta) + " tiene que ser un número (recibido " + py::repr_o_error(v) + ")");
  }
  if (!std::isfinite(x)) return puro::falla(std::string(etiqueta) + " tiene que ser un número finito");
  return x;
}

}  // namespace nucleo::entrada
