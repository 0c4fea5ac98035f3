#include "puro/utf8.h"

namespace puro::utf8 {

namespace {

constexpr char32_t kReemplazo = 0xFFFD;

// Length of the well-formed sequence at i, or 0.
size_t largo_secuencia(std::string_view s, size_t i, char32_t& c) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char b0 = b(0);
  if (b0 < 0x80) {
    c = b0;
    return 1;
  }
  size_t n;
  char32_t minimo;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2, minimo = 0x80, c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3, minimo = 0x800, c = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4, minimo = 0x10000, c = b0 & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b(k) & 0x3F);
  }
  if (c < minimo || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

char32_t siguiente(std::string_view s, size_t& i) {
  char32_t c = 0;
  size_t n = largo_secuencia(s, i, c);
  if (n == 0) {
    ++i;
    return kReemplazo;
  }
  i += n;
  return c;
}

void agregar(std::string& d, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReemplazo;
  if (c < 0x80) {
    d += static_cast<char>(c);
  } else if (c < 0x800) {
    d += static_cast<char>(0xC0 | (c >> 6));
    d += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    d += static_cast<char>(0xE0 | (c >> 12));
    d += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    d += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    d += static_cast<char>(0xF0 | (c >> 18));
    d += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    d += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    d += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool es_valido(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    char32_t c;
    size_t n = largo_secuencia(s, i, c);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

size_t largo(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) siguiente(s, i);
  return n;
}

}  // namespace puro::utf8
