/*
 * Cuts, joins and normalises paths as text under Windows or POSIX rules, and resolves real names
 * with the machine's help. The work rests on cutting a path into drive, root and tail: joining
 * compares the drives and roots of two paths, and normalising folds the tail while leaving the
 * front alone. hacer_absoluta joins with the base when needed and then normalises. ruta_real
 * starts from that result and climbs towards the root until the machine knows a name.
 */
#include "transversal/pos_paths/rutas.h"

#include <algorithm>
#include <vector>

#include "puro/minusculas.h"
#include "puro/pytexto.h"
#include "puro/utf8.h"

namespace transversal::pos_paths {
namespace {

// Swaps one byte for another and keeps the length, so a position found in the copy is valid in the
// original text.
std::string con_barras_invertidas(std::string_view s) {
  std::string n(s);
  std::replace(n.begin(), n.end(), '/', '\\');
  return n;
}

bool es_separador_windows(char c) { return c == '\\' || c == '/'; }

// Bytes of the first character, 0 for the empty text.
size_t largo_primero(std::string_view s) { return s.empty() ? 0 : puro::pytexto::decodificar(s, 0).largo; }

bool empieza_unc(std::string_view n) {
  constexpr std::string_view kUnc = "\\\\?\\UNC\\";
  if (n.size() < kUnc.size()) return false;
  for (size_t i = 0; i < kUnc.size(); ++i) {
    char c = n[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kUnc[i]) return false;
  }
  return true;
}

// Searches the copy with backslashes but cuts the original, so the parts keep their spelling:
// //srv/share/x gives the drive //srv/share and the root "/".
PartesRuta raiz_windows(std::string_view p) {
  const std::string n = con_barras_invertidas(p);
  const auto cortar = [&](size_t unidad, size_t raiz) {
    return PartesRuta{std::string(p.substr(0, unidad)), std::string(p.substr(unidad, raiz)),
                      std::string(p.substr(unidad + raiz))};
  };
  if (!n.empty() && n[0] == '\\') {
    if (n.size() > 1 && n[1] == '\\') {
      const size_t desde = empieza_unc(n) ? 8 : 2;
      const size_t i = n.find('\\', desde);
      if (i == std::string::npos) return cortar(p.size(), 0);
      const size_t j = n.find('\\', i + 1);
      if (j == std::string::npos) return cortar(p.size(), 0);
      return cortar(j, 1);
    }
    return cortar(0, 1);
  }
  // The drive is one code point, not one byte: with ñ the colon is looked for at index 2.
  const size_t k = largo_primero(n);
  if (k > 0 && n.size() > k && n[k] == ':') {
    if (n.size() > k + 1 && n[k + 1] == '\\') return cortar(k + 1, 1);
    return cortar(k + 1, 0);
  }
  return cortar(0, 0);
}

// Exactly two leading slashes form a root of their own. With three or more the root is a single
// one and the others stay in the tail, where normalising drops them as empty pieces.
PartesRuta raiz_posix(std::string_view p) {
  if (p.empty() || p[0] != '/') return {"", "", std::string(p)};
  if (p.size() < 2 || p[1] != '/' || (p.size() > 2 && p[2] == '/')) return {"", "/", std::string(p.substr(1))};
  return {"", "//", std::string(p.substr(2))};
}

std::vector<std::string> partir(std::string_view s, char sep) {
  std::vector<std::string> piezas;
  size_t desde = 0;
  for (;;) {
    const size_t i = s.find(sep, desde);
    // After the last separator i is npos, and the oversized count is cut by substr to the end of
    // the text. An empty text therefore gives one empty piece, not none.
    piezas.emplace_back(s.substr(desde, i - desde));
    if (i == std::string_view::npos) return piezas;
    desde = i + 1;
  }
}

std::string juntar(const std::vector<std::string>& piezas, char sep) {
  std::string out;
  for (size_t i = 0; i < piezas.size(); ++i) {
    if (i) out += sep;
    out += piezas[i];
  }
  return out;
}

std::string unir_windows(std::string_view primera, std::string_view segunda) {
  PartesRuta r = raiz_windows(primera);
  const PartesRuta p = raiz_windows(segunda);
  if (!p.raiz.empty()) {
    // A rooted second path without a drive keeps the first one's: C:\a and \b give C:\b.
    if (!p.unidad.empty() || r.unidad.empty()) r.unidad = p.unidad;
    r.raiz = p.raiz;
    r.cola = p.cola;
  } else {
    bool relativa = true;
    // Drives that differ only in letter case are the same drive, and the second spelling wins:
    // C:\a and c:b give c:\a\b.
    if (!p.unidad.empty() && p.unidad != r.unidad) {
      if (puro::minusculas::a_minusculas(p.unidad) != puro::minusculas::a_minusculas(r.unidad)) {
        r = p;  // another drive: the first path is dropped
        relativa = false;
      } else {
        r.unidad = p.unidad;
      }
    }
    if (relativa) {
      // Also runs for an empty second path, so C:\a joined with nothing ends in a separator.
      if (!r.cola.empty() && !es_separador_windows(r.cola.back())) r.cola += '\\';
      r.cola += p.cola;
    }
  }
  // \\s\h and x need a separator between them. "C:" must not get one, because C:x and C:\x are
  // different paths.
  if (!r.cola.empty() && r.raiz.empty() && !r.unidad.empty() && r.unidad.back() != ':' &&
      !es_separador_windows(r.unidad.back()))
    return r.unidad + "\\" + r.cola;  // a share followed by a relative part
  return r.unidad + r.raiz + r.cola;
}

std::string normalizar_windows(std::string_view ruta) {
  const PartesRuta r = raiz_windows(con_barras_invertidas(ruta));
  const std::string prefijo = r.unidad + r.raiz;
  std::vector<std::string> piezas = partir(r.cola, '\\');
  size_t i = 0;
  while (i < piezas.size()) {
    if (piezas[i].empty() || piezas[i] == ".") {
      // The index stays put, since the next piece slides into this place.
      piezas.erase(piezas.begin() + static_cast<long>(i));
    } else if (piezas[i] == "..") {
      if (i > 0 && piezas[i - 1] != "..") {
        // Removes a name together with the ".." after it and steps back to the piece that followed
        // them. In C:\a\..\..\b this leaves "..", "b" at index 0, where the root absorbs the
        // second "..".
        piezas.erase(piezas.begin() + static_cast<long>(i) - 1, piezas.begin() + static_cast<long>(i) + 1);
        --i;
      } else if (i == 0 && !r.raiz.empty()) {
        piezas.erase(piezas.begin());
      } else {
        ++i;
      }
    } else {
      ++i;
    }
  }
  // A bare drive gets no ".": C:a\.. becomes "C:".
  if (prefijo.empty() && piezas.empty()) piezas.emplace_back(".");
  return prefijo + juntar(piezas, '\\');
}

std::string normalizar_posix(std::string_view ruta) {
  if (ruta.empty()) return ".";
  const PartesRuta r = raiz_posix(ruta);
  std::vector<std::string> piezas;
  for (auto& p : partir(r.cola, '/')) {
    if (p.empty() || p == ".") continue;
    // A ".." is kept only when it cannot be folded: at the start of a path without a root, or
    // after another kept "..". Directly under the root it is neither kept nor folds anything, so
    // /a/../.. gives "/".
    if (p != ".." || (r.raiz.empty() && piezas.empty()) || (!piezas.empty() && piezas.back() == ".."))
      piezas.push_back(std::move(p));
    else if (!piezas.empty())
      piezas.pop_back();
  }
  std::string out = r.raiz + juntar(piezas, '/');
  return out.empty() ? "." : out;
}

}  // namespace

// Under Windows rules a root alone is not enough: \x still depends on the current drive.
bool es_absoluta(bool posix, std::string_view ruta) {
  if (posix) return !ruta.empty() && ruta[0] == '/';
  if (ruta.size() >= 2 && es_separador_windows(ruta[0]) && es_separador_windows(ruta[1])) return true;
  const size_t k = largo_primero(ruta);
  return k > 0 && ruta.size() > k + 1 && ruta[k] == ':' && es_separador_windows(ruta[k + 1]);
}

PartesRuta separar_raiz(bool posix, std::string_view ruta) {
  return posix ? raiz_posix(ruta) : raiz_windows(ruta);
}

UnidadYResto separar_unidad(bool posix, std::string_view ruta) {
  PartesRuta r = separar_raiz(posix, ruta);
  return {std::move(r.unidad), r.raiz + r.cola};
}

std::string unir_rutas(bool posix, std::string_view primera, std::string_view segunda) {
  if (!posix) return unir_windows(primera, segunda);
  if (!segunda.empty() && segunda[0] == '/') return std::string(segunda);
  std::string out(primera);
  if (!out.empty() && out.back() != '/') out += '/';
  out += segunda;
  return out;
}

std::string normalizar_ruta(bool posix, std::string_view ruta) {
  return posix ? normalizar_posix(ruta) : normalizar_windows(ruta);
}

// Changes spelling only; "." and ".." pieces stay, so paths have to be normalised as well before
// they are compared.
std::string normalizar_mayusculas(bool posix, std::string_view ruta) {
  if (posix) return std::string(ruta);
  return puro::minusculas::a_minusculas(con_barras_invertidas(ruta));
}

std::string hacer_absoluta(bool posix, std::string_view ruta, std::string_view base) {
  if (es_absoluta(posix, ruta)) return normalizar_ruta(posix, ruta);
  return normalizar_ruta(posix, unir_rutas(posix, base, ruta));
}

// Each round asks for the final name of the candidate and, failing that, moves its last name to
// caidos. The candidate gets shorter until a name resolves or nothing is left to take off, which
// ends the loop.
std::string ruta_real(bool posix, std::string_view ruta, std::string_view directorio_actual,
                      plataforma::carpetas::Carpetas& maquina) {
  const std::string absoluta = hacer_absoluta(posix, ruta, directorio_actual);
  std::string candidata = absoluta;
  std::vector<std::string> caidos;  // names that do not exist, innermost last
  for (;;) {
    if (auto final = maquina.nombre_final(candidata)) {
      std::string r = puro::utf8::reparar(*final);
      if (!posix) {
        if (r.rfind("\\\\?\\UNC\\", 0) == 0)
          r = "\\\\" + r.substr(8);
        else if (r.rfind("\\\\?\\", 0) == 0)
          r = r.substr(4);
      }
      // For C:\existe\falta1\falta2 the loop stored falta2 and then falta1, so walking backwards
      // puts them back in path order.
      for (auto it = caidos.rbegin(); it != caidos.rend(); ++it) r = unir_rutas(posix, r, *it);
      return normalizar_ruta(posix, r);
    }
    const UnidadYResto u = separar_unidad(posix, candidata);
    const size_t sep = posix ? u.resto.rfind('/') : u.resto.find_last_of("\\/");
    std::string cabeza, nombre;
    // Reached by a path that stayed relative to its drive: D:y is cut into "D:" and "y", and on
    // the next round "D:" has nothing left.
    if (sep == std::string::npos) {
      if (u.resto.empty()) return absoluta;
      cabeza = u.unidad;
      nombre = u.resto;
    } else {
      // A separator at position 0 is the root and is kept: the parent of C:\existe is C:\, since
      // "C:" alone would mean the current folder of that drive.
      cabeza = u.unidad + u.resto.substr(0, sep == 0 ? 1 : sep);
      nombre = u.resto.substr(sep + 1);
    }
    if (nombre.empty() || cabeza == candidata) return absoluta;
    caidos.push_back(std::move(nombre));
    candidata = std::move(cabeza);
  }
}

}  // namespace transversal::pos_paths
