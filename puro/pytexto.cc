/*
 * Reads and writes UTF-8 one code point at a time and builds the Python-like text operations on
 * that. Functions that walk characters advance by the largo that decodificar or
 * decodificar_anterior returns, so they agree on where each character begins, even among invalid
 * bytes. The class tests take a code point and consult fixed ASCII ranges, sorted tables or both.
 * Slices are views into the caller's text, which must outlive them.
 */
#include "puro/pytexto.h"

#include <algorithm>

#include "puro/pytexto_tablas.h"

namespace puro::pytexto {
namespace {

// A length of 1 makes a walk step over just the bad byte and try again at the next one, so it
// always advances.
constexpr Caracter kInvalido{kReemplazo, 1, false};

bool es_continuacion(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

Caracter decodificar(std::string_view texto, std::size_t pos) {
  // Plain char may be signed, which would make bytes from 0x80 up negative and break the
  // comparisons below.
  const auto* p = reinterpret_cast<const unsigned char*>(texto.data()) + pos;
  const std::size_t queda = texto.size() - pos;
  const unsigned char b0 = p[0];
  if (b0 < 0x80) return {b0, 1, true};

  std::size_t largo;
  char32_t punto;
  // The range allowed for the second byte excludes overlong forms,
  // surrogates and values past U+10FFFF in one test.
  unsigned char min2 = 0x80, max2 = 0xBF;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII; like stray
  // continuations, they end in the last branch.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    largo = 2;
    punto = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    largo = 3;
    punto = b0 & 0x0F;
    // E0 followed by less than A0 would encode a value below U+0800, which fits in two bytes; ED
    // followed by A0 or more would give U+D800 and up, the surrogates.
    if (b0 == 0xE0) min2 = 0xA0;
    if (b0 == 0xED) max2 = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    largo = 4;
    punto = b0 & 0x07;
    if (b0 == 0xF0) min2 = 0x90;
    if (b0 == 0xF4) max2 = 0x8F;
  } else {
    return kInvalido;
  }
  // The length test must come first: it keeps p[1] and the loop below from reading past the end.
  if (queda < largo || p[1] < min2 || p[1] > max2) return kInvalido;
  for (std::size_t i = 1; i < largo; ++i) {
    if (!es_continuacion(p[i])) return kInvalido;
    // Each continuation adds six bits: C3 B1 gives 0x03, then 0x03 << 6 | 0x31 = 0xF1, "ñ".
    punto = (punto << 6) | (p[i] & 0x3F);
  }
  return {punto, largo, true};
}

Caracter decodificar_anterior(std::string_view texto, std::size_t fin) {
  // A lead byte within the last four bytes starts the only sequence that can
  // end at `fin`; when the forward reading from it does not end there, the
  // last byte stands alone, as the forward walk would also have read it.
  const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
  std::size_t inicio = fin - 1;
  while (inicio > 0 && fin - inicio < 4 && es_continuacion(p[inicio])) --inicio;
  if (!es_continuacion(p[inicio])) {
    // Cutting the text at fin makes a sequence that runs beyond it read as truncated. With C3 B1
    // 80 and fin = 3, the reading from C3 ends at 2, not 3, so the final 80 is returned alone as
    // invalid.
    Caracter c = decodificar(texto.substr(0, fin), inicio);
    if (inicio + c.largo == fin) return c;
  }
  return kInvalido;
}

void agregar_utf8(std::string& destino, char32_t c) {
  // Replacing first guarantees that the four-byte branch gets at most U+10FFFF, which its 3 + 18
  // payload bits can hold.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReemplazo;
  if (c < 0x80) {
    destino += static_cast<char>(c);
  } else if (c < 0x800) {
    destino += static_cast<char>(0xC0 | (c >> 6));
    destino += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    destino += static_cast<char>(0xE0 | (c >> 12));
    destino += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    destino += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    destino += static_cast<char>(0xF0 | (c >> 18));
    destino += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    destino += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    destino += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::size_t contar_caracteres(std::string_view texto) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < texto.size(); i += decodificar(texto, i).largo) ++n;
  return n;
}

bool es_espacio(char32_t c) {
  auto tabla = pytexto_tablas::espacios();
  return std::binary_search(tabla.begin(), tabla.end(), c);
}

bool es_alfanumerico(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return pytexto_tablas::en_rangos(pytexto_tablas::alfanumericos(), c);
}

bool continua_identificador(char32_t c) {
  if (c < 0x80) return c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return pytexto_tablas::en_rangos(pytexto_tablas::continuan_identificador(), c);
}

bool es_imprimible(char32_t c) {
  if (c < 0x80) return c >= 0x20 && c <= 0x7E;
  // The table holds no surrogates and ends at U+10FFFF, so without this line both groups would
  // pass as printable.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
  return !pytexto_tablas::en_rangos(pytexto_tablas::no_imprimibles(), c);
}

std::optional<int> valor_de_digito(char32_t c) {
  auto ceros = pytexto_tablas::ceros_de_digitos();
  // Finds the last zero not above c: U+0663 lands on U+0660 and gives 3, while U+066A is 10 away
  // and gives none. Below "0" there is no previous zero, hence the check against begin().
  auto it = std::upper_bound(ceros.begin(), ceros.end(), c);
  if (it == ceros.begin()) return std::nullopt;
  char32_t distancia = c - *std::prev(it);
  if (distancia >= 10) return std::nullopt;
  return static_cast<int>(distancia);
}

std::string_view strip(std::string_view texto) {
  std::size_t desde = 0;
  while (desde < texto.size()) {
    Caracter c = decodificar(texto, desde);
    if (!c.valido || !es_espacio(c.punto)) break;
    desde += c.largo;
  }
  std::size_t hasta = texto.size();
  // Both directions share character boundaries, so hasta stops at desde at the latest; a text of
  // white space alone leaves an empty slice.
  while (hasta > desde) {
    Caracter c = decodificar_anterior(texto, hasta);
    if (!c.valido || !es_espacio(c.punto)) break;
    hasta -= c.largo;
  }
  return texto.substr(desde, hasta - desde);
}

std::string_view prefijo_caracteres(std::string_view texto, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n && pos < texto.size(); ++i) pos += decodificar(texto, pos).largo;
  return texto.substr(0, pos);
}

std::string quitar_puntos(std::string_view texto) {
  std::string salida;
  salida.reserve(texto.size());
  // Going byte by byte is enough, since 0x2E does not occur inside a multibyte UTF-8 sequence.
  for (char c : texto) {
    if (c != '.') salida += c;
  }
  return salida;
}

// The Unicode White_Space property (U+001C..U+001F are not in it).
bool es_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Unlike strip, this leaves U+001C to U+001F in place, because it asks es_white_space instead of
// es_espacio.
std::string_view recortar_white_space(std::string_view t) {
  while (!t.empty()) {
    Caracter c = decodificar(t, 0);
    if (!c.valido || !es_white_space(c.punto)) break;
    t.remove_prefix(c.largo);
  }
  while (!t.empty()) {
    Caracter c = decodificar_anterior(t, t.size());
    if (!c.valido || !es_white_space(c.punto)) break;
    t.remove_suffix(c.largo);
  }
  return t;
}

std::string unir(const std::vector<std::string>& partes, std::string_view separador) {
  std::string r;
  for (std::size_t i = 0; i < partes.size(); ++i) {
    // Empty parts still get their separators: "a", "" and "b" joined with "," give "a,,b"; an
    // empty list gives "".
    if (i > 0) r += separador;
    r += partes[i];
  }
  return r;
}

}  // namespace puro::pytexto
