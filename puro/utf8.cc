#include "puro/utf8.h"

#include "puro/pytexto.h"

namespace puro::utf8 {
namespace {

struct Punto {
  char32_t cp;
  size_t largo;  // a sequence cut short takes the bytes that were valid so far
  bool valido;
};

Punto leer(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return {c, 1, true};
  size_t n;
  char32_t cp;
  unsigned char min2 = 0x80, max2 = 0xBF;  // bounds of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0F;
    if (c == 0xE0) min2 = 0xA0;
    if (c == 0xED) max2 = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07;
    if (c == 0xF0) min2 = 0x90;
    if (c == 0xF4) max2 = 0x8F;
  } else {
    return {0xFFFD, 1, false};
  }
  for (size_t k = 1; k < n; ++k) {
    // A sequence cut short takes the bytes that were valid so far.
    if (i + k >= s.size()) return {0xFFFD, k, false};
    const unsigned char d = b(i + k);
    const unsigned char lo = k == 1 ? min2 : 0x80, hi = k == 1 ? max2 : 0xBF;
    if (d < lo || d > hi) return {0xFFFD, k, false};
    cp = (cp << 6) | (d & 0x3F);
  }
  return {cp, n, true};
}

}  // namespace

std::string reparar(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    // ASCII, most of what is stored, goes over a run at a time.
    size_t fin = i;
    while (fin < s.size() && static_cast<unsigned char>(s[fin]) < 0x80) ++fin;
    if (fin > i) {
      out.append(s.substr(i, fin - i));
      i = fin;
      continue;
    }
    const Punto p = leer(s, i);
    if (p.valido)
      out.append(s.substr(i, p.largo));
    else
      pytexto::agregar_utf8(out, pytexto::kReemplazo);
    i += p.largo;
  }
  return out;
}

bool es_valido(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = pytexto::decodificar(s, i);
    if (!c.valido) return false;
    i += c.largo;
  }
  return true;
}

}  // namespace puro::utf8
