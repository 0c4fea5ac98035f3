/*
 * Turns a request body, or one value already parsed, into a checked value or a Spanish message. A
 * body passes the type test, then leer_json, then the truth and dict tests. The field readers take
 * a single value and need no earlier call here; they ask for its kind first, and the one change of
 * kind they make is integer to float.
 */
#include "nucleo/entrada/campos.h"

#include <cmath>

#include "nucleo/entrada.h"
#include "nucleo/py.h"
#include "puro/numeros.h"
#include "puro/pytexto.h"

namespace nucleo::entrada {

namespace {

// Cutting comes before stripping, so the space left before the ";" in "application/json ; x=1"
// goes too. Without a ";", find gives npos and substr keeps the whole text.
bool es_tipo_json(std::string_view tipo) {
  tipo = tipo.substr(0, tipo.find(';'));
  std::string t(puro::pytexto::strip(tipo));
  for (char& c : t) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (t == "application/json") return true;
  return t.starts_with("application/") && t.ends_with("+json");
}

std::string recibido(const puro::ValorPy& v) { return " (recibido " + py::repr_o_error(v) + ")"; }

}  // namespace

std::optional<puro::ValorPy> cuerpo_json(std::optional<std::string_view> tipo_contenido, std::string_view cuerpo) {
  if (!es_tipo_json(tipo_contenido.value_or(""))) return std::nullopt;
  return leer_json(cuerpo);
}

puro::Resultado<puro::ValorPy, std::string> cuerpo_objeto_json(std::optional<std::string_view> tipo_contenido,
                                                               std::string_view cuerpo) {
  std::optional<puro::ValorPy> v = cuerpo_json(tipo_contenido, cuerpo);
  // The truth test must precede the dict test: "[]" becomes an empty dict here, while "[1]" goes
  // on to the message.
  if (!v || !py::es_verdadero(*v)) return puro::ValorPy::Dict();
  if (!v->es(puro::ValorPy::Tipo::Dict)) {
    return puro::falla(std::string("El cuerpo del pedido tiene que ser un objeto JSON"));
  }
  return std::move(*v);
}

puro::Resultado<bool, std::string> a_booleano(const puro::ValorPy& valor, std::string_view campo) {
  // The pointer is tested, not the bool behind it, so a false value counts as success.
  if (const bool* b = valor.como_bool()) return *b;
  return puro::falla(std::string(campo) + " tiene que ser true o false" + recibido(valor));
}

puro::Resultado<double, std::string> a_numero_finito(const puro::ValorPy& valor, std::string_view campo) {
  double x = 0;
  if (const puro::Entero* n = valor.como_int()) {
    auto f = puro::numeros::entero_a_float(*n);
    if (!f) return puro::falla(std::string(campo) + " es demasiado grande para representarse como número");
    x = *f;
  } else if (const double* f = valor.como_float()) {
    x = *f;
  } else {
    return puro::falla(std::string(campo) + " tiene que ser un número" + recibido(valor));
  }
  // Stops the NaN and infinities that leer_json accepts as numbers.
  if (!std::isfinite(x)) return puro::falla(std::string(campo) + " tiene que ser un número finito");
  return x;
}

puro::Resultado<std::int64_t, std::string> a_i64_representable(const puro::Entero& n, std::string_view campo,
                                                               std::string_view explicacion) {
  // -2^63 fits the type but not the range: the negation of every accepted
  // value must be accepted too.
  std::optional<std::int64_t> r = puro::a_i64(n);
  if (!r || *r == INT64_MIN) {
    return puro::falla(std::string(campo) + " se sale de lo que el sistema puede representar: " +
                       std::string(explicacion));
  }
  return *r;
}

puro::Resultado<std::string, std::string> clave_idempotencia(const puro::ValorPy* valor, LargoDeClave largo) {
  if (const std::string* texto = valor ? valor->como_str() : nullptr) {
    const std::string_view limpia = puro::pytexto::strip(*texto);
    const std::string_view contada = largo == LargoDeClave::AntesDeLimpiar ? std::string_view(*texto) : limpia;
    // Two spaces, 99 letters and two spaces count 103 before stripping and are refused, but 99
    // after it and pass. limpia is only a view of the caller's text, so the answer is built as its
    // own string.
    if (!limpia.empty() && puro::pytexto::contar_caracteres(contada) <= 100) return std::string(limpia);
  }
  return puro::falla(std::string("Falta la clave de la operación (idempotency_key)"));
}

}  // namespace nucleo::entrada
