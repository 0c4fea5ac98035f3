/*
 * Turns names and other typed text into forms that can be compared, one decoded character at a
 * time. Normalising and case folding share one loop and differ in the rule that supplies the
 * replacements. Normalising then lower-cases the result and collapses its blanks.
 */
#include "nucleo/texto.h"

#include "nucleo/texto_tablas.h"
#include "puro/pytexto.h"

namespace nucleo::texto {
namespace {

namespace tablas = texto_tablas;
using puro::pytexto::agregar_utf8;
using puro::pytexto::decodificar;

constexpr char32_t kHangulPrimera = 0xAC00;
constexpr char32_t kHangulUltima = 0xD7A3;

// Each valid character through `reemplazar`, which appends its replacement
// or answers false to keep it as it is.
template <typename Reemplazo>
std::string por_caracter(std::string_view texto, Reemplazo reemplazar) {
  std::string out;
  out.reserve(texto.size());
  for (size_t i = 0; i < texto.size();) {
    const auto c = decodificar(texto, i);
    // An invalid byte short-circuits the test, so no rule sees it and its bytes are copied as they
    // came.
    if (!c.valido || !reemplazar(c.punto, out)) out.append(texto.substr(i, c.largo));
    i += c.largo;
  }
  return out;
}

bool descomponer(char32_t c, std::string& out) {
  if (c < 0x80) return false;  // no ASCII character decomposes
  if (agregar_jamo_de_hangul(c, out)) return true;
  if (auto r = tablas::buscar(tablas::descomposicion(), c)) {
    out += *r;
    return true;
  }
  return false;
}

bool plegar(char32_t c, std::string& out) {
  if (c < 0x80) {  // ASCII folds as it lowers
    out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return true;
  }
  if (auto r = tablas::buscar(tablas::plegado(), c)) {
    out += *r;
    return true;
  }
  return false;
}

}  // namespace

bool agregar_jamo_de_hangul(char32_t c, std::string& destino) {
  if (c < kHangulPrimera || c > kHangulUltima) return false;
  // U+D55C gives s = 10588: 10588 / 588 = 18 for U+1112, then 4 / 28 = 0 for U+1161, and 10588 %
  // 28 = 4 for U+11AB.
  const char32_t s = c - kHangulPrimera;
  agregar_utf8(destino, 0x1100 + s / 588);
  agregar_utf8(destino, 0x1161 + (s % 588) / 28);
  if (s % 28 != 0) agregar_utf8(destino, 0x11A7 + s % 28);
  return true;
}

std::string normalizar_texto(std::string_view texto) {
  // Collapsing comes last: a lone mark between two blanks vanishes first and leaves them side by
  // side.
  return colapsar_espacios(a_minusculas(por_caracter(texto, descomponer)));
}

std::string plegar_caso(std::string_view texto) { return por_caracter(texto, plegar); }

std::string colapsar_espacios(std::string_view texto) {
  std::string out;
  out.reserve(texto.size());
  bool pendiente = false;  // a blank owed before the next word
  for (size_t i = 0; i < texto.size();) {
    const auto c = decodificar(texto, i);
    if (c.valido && puro::pytexto::es_espacio(c.punto)) {
      // Nothing is owed before the first word, and a blank still owed at the end is dropped.
      pendiente = !out.empty();
    } else {
      if (pendiente) out += ' ';
      pendiente = false;
      out.append(texto.substr(i, c.largo));
    }
    i += c.largo;
  }
  return out;
}

}  // namespace nucleo::texto
