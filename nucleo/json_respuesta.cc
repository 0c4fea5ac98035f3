#include "nucleo/json_respuesta.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "puro/entero.h"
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
      // In byte order of the keys, a key set twice once with its last
      // value: sorted stably, the last of each run of equal keys is written.
      // Most dicts are small (a row, a card): those are put in order on the
      // stack by insertion, which is stable too, without allocating.
      const ValorRespuesta::Dict& dict = *v.si_dict();
      constexpr std::size_t kEnLaPila = 24;
      std::array<const EntradaRespuesta*, kEnLaPila> en_la_pila;
      std::vector<const EntradaRespuesta*> en_el_monton;
      const EntradaRespuesta** orden = en_la_pila.data();
      if (dict.size() > kEnLaPila) {
        en_el_monton.resize(dict.size());
        orden = en_el_monton.data();
      }
      const std::size_t n = dict.size();
      const auto antes = [](const EntradaRespuesta* a, const EntradaRespuesta* b) { return a->clave < b->clave; };
      for (std::size_t i = 0; i < n; ++i) orden[i] = &dict[i];
      if (n > kEnLaPila) {
        std::stable_sort(orden, orden + n, antes);
      } else {
        for (std::size_t i = 1; i < n; ++i)
          for (std::size_t j = i; j > 0 && antes(orden[j], orden[j - 1]); --j) std::swap(orden[j], orden[j - 1]);
      }
      d += '{';
      bool primero = true;
      for (std::size_t i = 0; i < n; ++i) {
        if (i + 1 < n && orden[i + 1]->clave == orden[i]->clave) continue;
        if (!primero) d += ',';
        primero = false;
        escribir_texto_json(d, orden[i]->clave);
        d += ':';
        if (!escribir_json(d, orden[i]->valor)) return false;
      }
      d += '}';
      return true;
    }
    case ValorRespuesta::Tipo::Int: {
      // Most integers fit 64 bits: written without the big number's text.
      const puro::Entero& n = *v.si_entero();
      if (const auto pequeno = puro::a_i64(n)) {
        char cifras[24];
        const auto [fin, ec] = std::to_chars(cifras, cifras + sizeof cifras, *pequeno);
        d.append(cifras, fin);
        return true;
      }
      d += n.str();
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
