#include "nucleo/json_respuesta.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "puro/entero.h"
#include "puro/numeros.h"
#include "puro/pyrepr.h"
#include "puro/pytexto.h"

namespace nucleo {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The bytes a JSON string holds as they are: printable ASCII but the quote
// and the backslash, and DEL only when the text is not kept to ASCII. Looked
// up, since every byte of every text and key is asked.
constexpr std::array<bool, 256> tabla_literal(bool ascii) {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[c] = c != '"' && c != '\\' && (c != 0x7F || !ascii);
  return t;
}
constexpr std::array<bool, 256> kLiteralAscii = tabla_literal(true);
constexpr std::array<bool, 256> kLiteralUtf8 = tabla_literal(false);

// Whether any of the eight bytes of `w` is not literal, tested on the word
// at once: a byte with its high bit, one below 0x20 (exact once no byte has
// the high bit), the quote, the backslash and, for ASCII, DEL (a zero byte
// of w ^ that byte repeated).
bool hay_no_literal(uint64_t w, bool ascii) {
  constexpr uint64_t kUnos = 0x0101010101010101, kAltos = 0x8080808080808080;
  const auto hay_cero = [](uint64_t v) { return (v - kUnos) & ~v & kAltos; };
  uint64_t r = (w & kAltos) | ((w - 0x20 * kUnos) & ~w & kAltos);
  r |= hay_cero(w ^ ('"' * kUnos)) | hay_cero(w ^ ('\\' * kUnos));
  if (ascii) r |= hay_cero(w ^ (0x7F * kUnos));
  return r != 0;
}

// A key to put in byte order: its first eight bytes as one big-endian
// number (zero-padded) decide nearly every comparison without reading the
// key's text; equal prefixes fall back to the whole keys. The padding keeps
// byte order: a key that ends within eight bytes ties only with keys that
// go on with zero bytes there, and comes before any other key it begins.
struct ClaveOrdenada {
  uint64_t prefijo;
  const EntradaRespuesta* entrada;
};

uint64_t prefijo_de(const std::string& clave) {
  unsigned char bytes[8] = {};
  std::memcpy(bytes, clave.data(), std::min<std::size_t>(clave.size(), 8));
  uint64_t p = 0;
  for (unsigned char b : bytes) p = p << 8 | b;
  return p;
}

bool antes(const ClaveOrdenada& a, const ClaveOrdenada& b) {
  if (a.prefijo != b.prefijo) return a.prefijo < b.prefijo;
  return a.entrada->clave < b.entrada->clave;
}

bool misma_clave(const ClaveOrdenada& a, const ClaveOrdenada& b) {
  return a.prefijo == b.prefijo && a.entrada->clave == b.entrada->clave;
}

// Appends to the caller's string through an index: the string is grown
// ahead by doubling (its new bytes zeroed once) and cut back to what was
// written when this goes, so that a piece costs a copy rather than a call
// that checks the capacity and ends the string again.
class Salida {
 public:
  explicit Salida(std::string& d) : d_(d), usado_(d.size()) {}
  ~Salida() { d_.resize(usado_); }
  Salida(const Salida&) = delete;
  Salida& operator=(const Salida&) = delete;

  void poner(char c) {
    reservar(1);
    d_[usado_++] = c;
  }
  void poner(std::string_view t) {
    reservar(t.size());
    std::memcpy(d_.data() + usado_, t.data(), t.size());
    usado_ += t.size();
  }
  // Room for n more bytes at the end; avanzar() then takes in what was
  // written there.
  char* reservar(std::size_t n) {
    if (d_.size() - usado_ < n) d_.resize(std::max(d_.size() * 2, usado_ + n + 64));
    return d_.data() + usado_;
  }
  void avanzar(std::size_t n) { usado_ += n; }

 private:
  std::string& d_;
  std::size_t usado_;
};

void escape_u(Salida& d, unsigned unidad) {
  char* p = d.reservar(6);
  p[0] = '\\';
  p[1] = 'u';
  p[2] = kHex[(unidad >> 12) & 0xF];
  p[3] = kHex[(unidad >> 8) & 0xF];
  p[4] = kHex[(unidad >> 4) & 0xF];
  p[5] = kHex[unidad & 0xF];
  d.avanzar(6);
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

namespace {

void escribir_texto(Salida& d, std::string_view texto, Escapes escapes) {
  const bool ascii = escapes == Escapes::Ascii;
  // ASCII bytes that stand for themselves; runs of them are copied at once.
  const std::array<bool, 256>& tabla = ascii ? kLiteralAscii : kLiteralUtf8;
  auto literal = [&tabla](unsigned char c) { return tabla[c]; };
  d.poner('"');
  size_t i = 0;
  while (i < texto.size()) {
    if (literal(static_cast<unsigned char>(texto[i]))) {
      size_t j = i + 1;
      for (uint64_t w; j + 8 <= texto.size(); j += 8) {
        std::memcpy(&w, texto.data() + j, 8);
        if (hay_no_literal(w, ascii)) break;
      }
      while (j < texto.size() && literal(static_cast<unsigned char>(texto[j]))) ++j;
      d.poner(texto.substr(i, j - i));
      i = j;
      continue;
    }
    auto c = puro::pytexto::decodificar(texto, i);
    i += c.largo;
    if (!ascii && c.punto >= 0x20 && c.punto != '"' && c.punto != '\\') {
      std::string utf8;
      puro::pytexto::agregar_utf8(utf8, c.punto);
      d.poner(utf8);
      continue;
    }
    switch (c.punto) {
      case '"': d.poner("\\\""); break;
      case '\\': d.poner("\\\\"); break;
      case '\b': d.poner("\\b"); break;
      case '\t': d.poner("\\t"); break;
      case '\n': d.poner("\\n"); break;
      case '\f': d.poner("\\f"); break;
      case '\r': d.poner("\\r"); break;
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
  d.poner('"');
}

bool escribir_valor(Salida& d, const ValorRespuesta& v) {
  switch (v.tipo()) {
    case ValorRespuesta::Tipo::Null: d.poner("null"); return true;
    case ValorRespuesta::Tipo::Bool: d.poner(*v.si_bool() ? "true" : "false"); return true;
    case ValorRespuesta::Tipo::Str: escribir_texto(d, *v.si_texto(), Escapes::Ascii); return true;
    case ValorRespuesta::Tipo::List: {
      d.poner('[');
      bool primero = true;
      for (const auto& e : *v.si_lista()) {
        if (!primero) d.poner(',');
        primero = false;
        if (!escribir_valor(d, e)) return false;
      }
      d.poner(']');
      return true;
    }
    case ValorRespuesta::Tipo::Dict: {
      // In byte order of the keys, a key set twice once with its last
      // value: sorted stably, the last of each run of equal keys is written.
      // Most dicts are small (a row, a card): those are put in order on the
      // stack by insertion, which is stable too, without allocating.
      const ValorRespuesta::Dict& dict = *v.si_dict();
      constexpr std::size_t kEnLaPila = 24;
      std::array<ClaveOrdenada, kEnLaPila> en_la_pila;
      std::vector<ClaveOrdenada> en_el_monton;
      ClaveOrdenada* orden = en_la_pila.data();
      if (dict.size() > kEnLaPila) {
        en_el_monton.resize(dict.size());
        orden = en_el_monton.data();
      }
      const std::size_t n = dict.size();
      for (std::size_t i = 0; i < n; ++i) orden[i] = {prefijo_de(dict[i].clave), &dict[i]};
      if (n > kEnLaPila) {
        std::stable_sort(orden, orden + n, antes);
      } else {
        for (std::size_t i = 1; i < n; ++i)
          for (std::size_t j = i; j > 0 && antes(orden[j], orden[j - 1]); --j) std::swap(orden[j], orden[j - 1]);
      }
      d.poner('{');
      bool primero = true;
      for (std::size_t i = 0; i < n; ++i) {
        if (i + 1 < n && misma_clave(orden[i + 1], orden[i])) continue;
        if (!primero) d.poner(',');
        primero = false;
        escribir_texto(d, orden[i].entrada->clave, Escapes::Ascii);
        d.poner(':');
        if (!escribir_valor(d, orden[i].entrada->valor)) return false;
      }
      d.poner('}');
      return true;
    }
    case ValorRespuesta::Tipo::Int: {
      // Most integers fit 64 bits: written without the big number's text.
      const puro::Entero& n = *v.si_entero();
      if (const auto pequeno = puro::a_i64(n)) {
        char* p = d.reservar(24);
        d.avanzar(std::to_chars(p, p + 24, *pequeno).ptr - p);
        return true;
      }
      d.poner(n.str());
      return true;
    }
    default: {
      auto t = texto_de_numero(v);
      if (!t) return false;
      d.poner(*t);
      return true;
    }
  }
}

}  // namespace

void escribir_texto_json(std::string& destino, std::string_view texto, Escapes escapes) {
  Salida d(destino);
  escribir_texto(d, texto, escapes);
}

bool escribir_json(std::string& destino, const ValorRespuesta& v) {
  Salida d(destino);
  return escribir_valor(d, v);
}

std::optional<std::string> serializar_json(const ValorRespuesta& v) {
  std::string d;
  if (!escribir_json(d, v)) return std::nullopt;
  d += '\n';
  return d;
}

}  // namespace nucleo
