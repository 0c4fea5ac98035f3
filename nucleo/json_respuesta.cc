#include "nucleo/json_respuesta.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "puro/numeros.h"
#include "puro/pyrepr.h"
#include "puro/pytexto.h"

namespace nucleo {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void escape_u(std::string& d, unsigned unidad) {
  d += "\\u";
  d += kHex[(unidad >> 12) & 0xF];
  d += kHex[(unidad >> 8) & 0xF];
  d += kHex[(unidad >> 4) & 0xF];
  d += kHex[unidad & 0xF];
}

// The text of a number kind, or nothing when it has no finite float.
std::optional<std::string> texto_de_numero(const ValorRespuesta& v) {
  switch (v.tipo()) {
    case ValorRespuesta::Tipo::Int: return v.si_entero()->str();
    case ValorRespuesta::Tipo::Centesimos: return texto_centesimos(v.si_centesimos()->n);
    case ValorRespuesta::Tipo::Racional: {
      auto x = float_de_exacto(v);
      if (!x) return std::nullopt;
      return puro::pyrepr::repr_float(*x);
    }
    case ValorRespuesta::Tipo::Calculado: {
      double x = *v.si_calculado();
      if (!std::isfinite(x)) return std::nullopt;
      return puro::pyrepr::repr_float(x);
    }
    default: return std::nullopt;
  }
}

}  // namespace

std::string texto_centesimos(int64_t n) {
  constexpr int64_t kTope = 1000000000000000;  // 10^15
  if (n > -kTope && n < kTope) {
    uint64_t a = n < 0 ? static_cast<uint64_t>(-n) : static_cast<uint64_t>(n);
    std::string r = n < 0 ? "-" : "";
    r += std::to_string(a / 100);
    r += '.';
    uint64_t resto = a % 100;
    if (resto == 0) {
      r += '0';
    } else if (resto % 10 == 0) {
      r += static_cast<char>('0' + resto / 10);
    } else {
      r += static_cast<char>('0' + resto / 10);
      r += static_cast<char>('0' + resto % 10);
    }
    return r;
  }
  // Exact for every 64-bit n: the quotient of n and 100 always fits a double.
  auto x = puro::numeros::dividir_enteros_a_float(puro::Entero(n), puro::Entero(100));
  return puro::pyrepr::repr_float(x.value_or(0.0));
}

void escribir_texto_json(std::string& d, std::string_view texto, Escapes escapes) {
  const bool ascii = escapes == Escapes::Ascii;
  // ASCII bytes that stand for themselves; runs of them are copied at once.
  auto literal = [ascii](unsigned char c) {
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && (c != 0x7F || !ascii);
  };
  d += '"';
  size_t i = 0;
  while (i < texto.size()) {
    if (literal(static_cast<unsigned char>(texto[i]))) {
      size_t j = i + 1;
      while (j < texto.size() && literal(static_cast<unsigned char>(texto[j]))) ++j;
      d.append(texto.substr(i, j - i));
      i = j;
      continue;
    }
    auto c = puro::pytexto::decodificar(texto, i);
    i += c.largo;
    if (!ascii && c.punto >= 0x20 && c.punto != '"' && c.punto != '\\') {
      puro::pytexto::agregar_utf8(d, c.punto);
      continue;
    }
    switch (c.punto) {
      case '"': d += "\\\""; break;
      case '\\': d += "\\\\"; break;
      case '\b': d += "\\b"; break;
      case '\t': d += "\\t"; break;
      case '\n': d += "\\n"; break;
      case '\f': d += "\\f"; break;
      case '\r': d += "\\r"; break;
      default:
        if (c.punto > 0xFFFF) {
          unsigned v = static_cast<unsigned>(c.punto) - 0x10000;
          escape_u(d, 0xD800 + (v >> 10));
          escape_u(d, 0xDC00 + (v & 0x3FF));
        } else {
          escape_u(d, static_cast<unsigned>(c.punto));
        }
    }
  }
  d += '"';
}

bool escribir_json(std::string& d, const ValorRespuesta& v) {
  switch (v.tipo()) {
    case ValorRespuesta::Tipo::Null: d += "null"; return true;
    case ValorRespuesta::Tipo::Bool: d += *v.si_bool() ? "true" : "false"; return true;
    case ValorRespuesta::Tipo::Str: escribir_texto_json(d, *v.si_texto()); return true;
    case ValorRespuesta::Tipo::List: {
      d += '[';
      bool primero = true;
      for (const auto& e : *v.si_lista()) {
        if (!primero) d += ',';
        primero = false;
        if (!escribir_json(d, e)) return false;
      }
      d += ']';
      return true;
    }
    case ValorRespuesta::Tipo::Dict: {
      std::vector<EntradaUnica> orden = entradas_sin_repetir(*v.si_dict());
      std::sort(orden.begin(), orden.end(),
                [](const EntradaUnica& a, const EntradaUnica& b) { return *a.clave < *b.clave; });
      d += '{';
      bool primero = true;
      for (const auto& e : orden) {
        if (!primero) d += ',';
        primero = false;
        escribir_texto_json(d, *e.clave);
        d += ':';
        if (!escribir_json(d, *e.valor)) return false;
      }
      d += '}';
      return true;
    }
    default: {
      auto t = texto_de_numero(v);
      if (!t) return false;
      d += *t;
      return true;
    }
  }
}

std::optional<std::string> serializar_json(const ValorRespuesta& v) {
  std::string d;
  if (!escribir_json(d, v)) return std::nullopt;
  d += '\n';
  return d;
}

}  // namespace nucleo
