// The JSON side of the templates: converting engine values, writing JSON
// text in the two styles, and the tojson filter.
#include <cmath>
#include <limits>
#include <map>

#include "nucleo/json_respuesta.h"
#include "puro/pyrepr.h"
#include "servidor/plantillas.h"

namespace servidor::plantillas {

using jinja::Resultado;
using jinja::TipoError;
using jinja::Valor;

namespace {

// A context deeper than this is refused instead of recursing further.
constexpr int kProfundidadMaxima = 500;

// Builds the JSON tree from an engine value by recursion. hondura starts at 0 and grows by one per
// list or map, so level 500 is still converted and level 501 is refused. The first error in a
// child ends the whole conversion and the part already built is dropped.
Resultado<ValorJson> convertir(const Valor& v, int hondura) {
  if (hondura > kProfundidadMaxima) {
    return jinja::error(TipoError::OperacionInvalida, "valor demasiado anidado para tojson");
  }
  ValorJson j;
  switch (v.tipo()) {
    case Valor::Tipo::Indefinido:
      return jinja::error(TipoError::ValorIndefinido, "Object of type Undefined is not JSON serializable");
    case Valor::Tipo::Nada:
      // The untouched j is a JSON null; a float that is not finite returns it the same way.
      return j;
    case Valor::Tipo::Booleano:
      j.tipo = ValorJson::Tipo::Booleano;
      j.booleano = v.booleano();
      return j;
    case Valor::Tipo::Entero: {
      // The engine's integer is wider than 64 bits, so the range is checked before either cast.
      // For example, 2^63 - 1 becomes Entero, 2^63 and 2^64 - 1 become Natural, and 2^64 or -2^63
      // - 1 is an error.
      jinja::Entero i = v.entero();
      if (i >= std::numeric_limits<std::int64_t>::min() && i <= std::numeric_limits<std::int64_t>::max()) {
        j.tipo = ValorJson::Tipo::Entero;
        j.entero = static_cast<std::int64_t>(i);
      } else if (i > 0 && i <= std::numeric_limits<std::uint64_t>::max()) {
        j.tipo = ValorJson::Tipo::Natural;
        j.natural = static_cast<std::uint64_t>(i);
      } else {
        jinja::Error e = jinja::error(TipoError::OperacionInvalida, "número no serializable");
        e.causa = "number out of range";
        return e;
      }
      return j;
    }
    case Valor::Tipo::Flotante:
      // JSON has no way to write NaN or infinity, so they become null instead of an error.
      if (std::isfinite(v.flotante())) {
        j.tipo = ValorJson::Tipo::Flotante;
        j.flotante = v.flotante();
      }
      return j;
    case Valor::Tipo::Texto:
      j.tipo = ValorJson::Tipo::Texto;
      j.texto = std::string(v.texto());
      return j;
    case Valor::Tipo::Lista:
      j.tipo = ValorJson::Tipo::Arreglo;
      for (const Valor& item : v.elementos()) {
        auto c = convertir(item, hondura + 1);
        // Must come before the value is moved out, because a failed child has none.
        if (!c) return c;
        j.arreglo.push_back(std::move(c).valor());
      }
      return j;
    case Valor::Tipo::Mapa: {
      // Sorted by bytes, a later equal key replacing the earlier entry.
      std::map<std::string, ValorJson> ordenado;
      for (const auto& [clave, valor] : v.entradas()) {
        auto c = convertir(valor, hondura + 1);
        if (!c) return c;
        ordenado.insert_or_assign(clave, std::move(c).valor());
      }
      j.tipo = ValorJson::Tipo::Objeto;
      // The map hands its entries over in key order, so the keys b, a, B are stored as B, a, b.
      // The writer then keeps that order.
      for (auto& [clave, valor] : ordenado) j.objeto.emplace_back(clave, std::move(valor));
      return j;
    }
    case Valor::Tipo::Objeto:
      // Leaves the switch for the error at the end.
      break;
  }
  return jinja::error(TipoError::OperacionInvalida, "tojson de un Plain no está traducido");
}

}  // namespace

Resultado<ValorJson> valor_a_json(const Valor& valor) { return convertir(valor, 0); }

// The same escaping as the JSON answers: ASCII only, a stray byte as U+FFFD.
void escribir_texto_json(std::string_view texto, std::string& salida) {
  // The opening and closing quotes are part of what is appended.
  nucleo::escribir_texto_json(salida, texto, nucleo::Escapes::Ascii);
}

// Appends to salida without clearing it, so nested values write straight into the same string. The
// two styles differ in their separators alone: {"a": [1, 2]} for Tojson and {"a":[1,2]} for the
// other.
void escribir_json(const ValorJson& valor, EstiloJson estilo, std::string& salida) {
  std::string_view entre = estilo == EstiloJson::Tojson ? ", " : ",";
  std::string_view clave_valor = estilo == EstiloJson::Tojson ? ": " : ":";
  switch (valor.tipo) {
    case ValorJson::Tipo::Nulo: salida += "null"; return;
    case ValorJson::Tipo::Booleano: salida += valor.booleano ? "true" : "false"; return;
    case ValorJson::Tipo::Entero: salida += std::to_string(valor.entero); return;
    case ValorJson::Tipo::Natural: salida += std::to_string(valor.natural); return;
    // Python's float form keeps the fraction, so 1.0 is written as 1.0 and not as 1.
    case ValorJson::Tipo::Flotante: salida += puro::pyrepr::repr_float(valor.flotante); return;
    case ValorJson::Tipo::Texto: escribir_texto_json(valor.texto, salida); return;
    case ValorJson::Tipo::Arreglo:
      salida.push_back('[');
      for (std::size_t i = 0; i < valor.arreglo.size(); ++i) {
        // The separator goes before every item but the first, so an empty list gives [] and there
        // is no trailing comma.
        if (i > 0) salida += entre;
        escribir_json(valor.arreglo[i], estilo, salida);
      }
      salida.push_back(']');
      return;
    case ValorJson::Tipo::Objeto:
      salida.push_back('{');
      for (std::size_t i = 0; i < valor.objeto.size(); ++i) {
        if (i > 0) salida += entre;
        escribir_texto_json(valor.objeto[i].first, salida);
        salida += clave_valor;
        escribir_json(valor.objeto[i].second, estilo, salida);
      }
      salida.push_back('}');
      return;
  }
}

std::string json_para_html(const ValorJson& valor) {
  std::string texto;
  escribir_json(valor, EstiloJson::Tojson, texto);
  std::string r;
  // A lower bound, since each replaced character grows from one byte to six.
  r.reserve(texto.size());
  // The writer's output is ASCII and these four characters can only stand
  // inside strings, where the escape means the same.
  for (char c : texto) {
    switch (c) {
      case '<': r += "\\u003c"; break;
      case '>': r += "\\u003e"; break;
      case '&': r += "\\u0026"; break;
      case '\'': r += "\\u0027"; break;
      default: r.push_back(c);
    }
  }
  return r;
}

std::string json_compacto(const ValorJson& valor) {
  std::string texto;
  escribir_json(valor, EstiloJson::Compacto, texto);
  // The final newline belongs to the compact form; the HTML form has none.
  texto.push_back('\n');
  return texto;
}

Resultado<Valor> tojson(const Valor& valor, const jinja::Argumentos& args) {
  // Any argument is refused, even None or an indent.
  if (!args.posicionales.empty() || !args.nombrados.empty()) {
    return jinja::error(TipoError::DemasiadosArgumentos, "too many arguments");
  }
  auto j = valor_a_json(valor);
  if (!j) return std::move(j).error();
  // Marked as already escaped; otherwise autoescaping would turn the quotes of the JSON into
  // entities.
  return Valor::seguro(json_para_html(*j));
}

}  // namespace servidor::plantillas
