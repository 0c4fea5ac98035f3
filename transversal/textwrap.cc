#include "transversal/textwrap.h"

#include <algorithm>
#include <cstdint>

#include "puro/pytexto.h"

namespace transversal::textwrap {
namespace {

using Texto = std::u32string;

Texto decodificar(std::string_view s) {
  Texto t;
  t.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto c = puro::pytexto::decodificar(s, i);
    t.push_back(c.punto);
    i += c.largo;
  }
  return t;
}

void agregar(std::string& destino, const Texto& t) {
  for (char32_t c : t) puro::pytexto::agregar_utf8(destino, c);
}

// str.expandtabs(8), then the translation of '\t\n\x0b\x0c\r' to spaces.
Texto preparar(const Texto& t) {
  Texto out;
  out.reserve(t.size());
  int64_t columna = 0;
  for (char32_t c : t) {
    if (c == '\t') {
      const int64_t hasta = (columna / 8 + 1) * 8;
      out.append(static_cast<size_t>(hasta - columna), U' ');
      columna = hasta;
      continue;
    }
    columna = (c == '\n' || c == '\r') ? 0 : columna + 1;
    out.push_back((c == '\n' || c == '\x0b' || c == '\x0c' || c == '\r') ? U' ' : c);
  }
  return out;
}

// The classes of the chunking expression: \w, [\w!"'&.,?] and [^\d\W].
bool es_palabra(char32_t c) { return c == '_' || puro::pytexto::es_alfanumerico(c); }
bool es_puntuable(char32_t c) {
  return es_palabra(c) || c == '!' || c == '"' || c == '\'' || c == '&' || c == '.' || c == ',' || c == '?';
}
bool es_letra(char32_t c) { return es_palabra(c) && !puro::pytexto::valor_de_digito(c); }

// (?=-{2,}\w) at p.
bool guiones_y_palabra(const Texto& t, size_t p) {
  size_t k = p;
  while (k < t.size() && t[k] == '-') ++k;
  return k - p >= 2 && k < t.size() && es_palabra(t[k]);
}

// At the hyphen t[j] of a word: (?<=lt{2}-) or (?<=lt-lt-) after it, and
// (?=lt-?lt) after it.
bool guion_que_corta(const Texto& t, size_t j) {
  auto letra = [&](size_t i) { return i < t.size() && es_letra(t[i]); };
  const bool detras = (j >= 2 && letra(j - 2) && letra(j - 1)) ||
                      (j >= 3 && letra(j - 3) && t[j - 2] == '-' && letra(j - 1));
  if (!detras) return false;
  const size_t p = j + 1;
  return letra(p) && (letra(p + 1) || (p + 1 < t.size() && t[p + 1] == '-' && letra(p + 2)));
}

// The end of the chunk that starts at i: what TextWrapper.wordsep_re
// matches there. Every position starts a match, so no text falls between.
size_t fin_del_trozo(const Texto& t, size_t i) {
  const size_t n = t.size();
  if (t[i] == ' ') {
    size_t j = i;
    while (j < n && t[j] == ' ') ++j;
    return j;
  }
  // A dash of two or more hyphens between words.
  if (t[i] == '-' && i > 0 && es_puntuable(t[i - 1]) && guiones_y_palabra(t, i)) {
    size_t k = i;
    while (k < n && t[k] == '-') ++k;
    return k;
  }
  // A word, as short as the first of its endings allows.
  for (size_t j = i + 1;; ++j) {
    if (j < n && t[j] == '-' && guion_que_corta(t, j)) return j + 1;
    if (j == n || t[j] == ' ') return j;
    if (es_puntuable(t[j - 1]) && guiones_y_palabra(t, j)) return j;
  }
}

bool solo_blancos(const Texto& t) {
  return std::all_of(t.begin(), t.end(), [](char32_t c) { return puro::pytexto::es_espacio(c); });
}

}  // namespace

std::vector<std::string> envolver(std::string_view texto, int ancho, std::string_view sangria) {
  std::vector<std::string> lineas;
  if (ancho < 1) return lineas;
  const Texto t = preparar(decodificar(texto));
  const int64_t largo_sangria = static_cast<int64_t>(decodificar(sangria).size());

  // The chunks, last first, as TextWrapper keeps them.
  std::vector<Texto> trozos;
  for (size_t i = 0; i < t.size();) {
    const size_t fin = fin_del_trozo(t, i);
    trozos.push_back(t.substr(i, fin - i));
    i = fin;
  }
  std::reverse(trozos.begin(), trozos.end());

  while (!trozos.empty()) {
    const bool primera = lineas.empty();
    const int64_t espacio = ancho - (primera ? 0 : largo_sangria);
    if (!primera && solo_blancos(trozos.back())) trozos.pop_back();

    std::vector<Texto> linea;
    int64_t largo = 0;
    while (!trozos.empty() && largo + static_cast<int64_t>(trozos.back().size()) <= espacio) {
      largo += static_cast<int64_t>(trozos.back().size());
      linea.push_back(std::move(trozos.back()));
      trozos.pop_back();
    }
    if (!trozos.empty() && static_cast<int64_t>(trozos.back().size()) > espacio) {
      // A word longer than the room is broken, after its last hyphen within
      // the room when it has one. A full line takes an empty piece, which
      // the next step drops in place of the line's trailing blank: so Python
      // keeps that blank.
      Texto& trozo = trozos.back();
      const int64_t queda = espacio < 1 ? 1 : espacio - largo;
      size_t fin = static_cast<size_t>(queda);
      if (static_cast<int64_t>(trozo.size()) > queda && queda > 0) {
        const size_t guion = trozo.rfind(U'-', static_cast<size_t>(queda) - 1);
        if (guion != Texto::npos && guion > 0 &&
            std::any_of(trozo.begin(), trozo.begin() + static_cast<ptrdiff_t>(guion),
                        [](char32_t c) { return c != '-'; })) {
          fin = guion + 1;
        }
      }
      linea.push_back(trozo.substr(0, fin));
      trozo.erase(0, fin);
    }
    if (!linea.empty() && solo_blancos(linea.back())) linea.pop_back();
    if (!linea.empty()) {
      std::string s(primera ? std::string_view() : sangria);
      for (const Texto& pieza : linea) agregar(s, pieza);
      lineas.push_back(std::move(s));
    }
  }
  return lineas;
}

}  // namespace transversal::textwrap
