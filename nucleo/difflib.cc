/*
 * Finds the longest run common to both texts, repeats the search in the stretches left and right
 * of it, and turns the summed lengths into a ratio. The constructor builds the index of the second
 * text; ratio reads it and shares the run-length arrays between searches, so a search has to leave
 * them zeroed.
 */
#include "nucleo/difflib.h"

#include <tuple>

#include "puro/pytexto.h"

namespace nucleo::difflib {

std::u32string puntos_de(std::string_view texto) {
  std::u32string r;
  r.reserve(texto.size());
  for (std::size_t pos = 0; pos < texto.size();) {
    const auto c = puro::pytexto::decodificar(texto, pos);
    r.push_back(c.punto);
    pos += c.largo;
  }
  return r;
}

Indexada::Indexada(std::string_view b) : b_(puntos_de(b)), largos_(b_.size(), 0), nuevos_(b_.size(), 0) {
  const int n = static_cast<int>(b_.size());
  for (int j = 0; j < n; ++j) posiciones_[b_[j]].push_back(j);
  if (n >= 200) {
    // For 200 characters the limit is 3, so one that appears 4 times is dropped.
    const std::size_t ntest = static_cast<std::size_t>(n / 100 + 1);
    std::erase_if(posiciones_, [&](const auto& par) { return par.second.size() > ntest; });
  }
}

double Indexada::ratio(std::u32string_view a) {
  const std::u32string& b = b_;
  const std::size_t total = a.size() + b.size();
  if (total == 0) return 1.0;
  // The longest match of a[alo:ahi] in b[blo:bhi], earliest in a and then
  // in b, extended over popular characters at both ends.
  auto mas_largo = [&](int alo, int ahi, int blo, int bhi) {
    int besti = alo, bestj = blo, size = 0;
    for (int i = alo; i < ahi; ++i) {
      auto it = posiciones_.find(a[i]);
      if (it != posiciones_.end()) {
        for (int j : it->second) {
          if (j < blo) continue;
          if (j >= bhi) break;
          // A match at j lengthens the run that ended at j - 1 for the previous character of a.
          // The strict comparison below keeps the earliest of equally long runs.
          const int k = (j > 0 ? largos_[j - 1] : 0) + 1;
          nuevos_[j] = k;
          tocados_nuevos_.push_back(j);
          if (k > size) {
            besti = i - k + 1;
            bestj = j - k + 1;
            size = k;
          }
        }
      }
      // Clears just the entries that were set, so the cost follows the matches and not the length
      // of b.
      for (int j : tocados_) largos_[j] = 0;
      tocados_.clear();
      std::swap(largos_, nuevos_);
      std::swap(tocados_, tocados_nuevos_);
    }
    for (int j : tocados_) largos_[j] = 0;
    tocados_.clear();
    while (besti > alo && bestj > blo && a[besti - 1] == b[bestj - 1]) {
      --besti;
      --bestj;
      ++size;
    }
    while (besti + size < ahi && bestj + size < bhi && a[besti + size] == b[bestj + size]) ++size;
    return std::tuple<int, int, int>{besti, bestj, size};
  };
  struct Rango {
    int alo, ahi, blo, bhi;
  };
  // A stack of pending ranges replaces recursion; their order does not matter to the sum.
  std::vector<Rango> pila{{0, static_cast<int>(a.size()), 0, static_cast<int>(b.size())}};
  long long coincidencias = 0;
  while (!pila.empty()) {
    const Rango r = pila.back();
    pila.pop_back();
    const auto [i, j, k] = mas_largo(r.alo, r.ahi, r.blo, r.bhi);
    if (k == 0) continue;
    coincidencias += k;
    if (r.alo < i && r.blo < j) pila.push_back({r.alo, i, r.blo, j});
    if (i + k < r.ahi && j + k < r.bhi) pila.push_back({i + k, r.ahi, j + k, r.bhi});
  }
  return 2.0 * static_cast<double>(coincidencias) / static_cast<double>(total);
}

double calcular_ratio(std::string_view a, std::string_view b) { return Indexada(b).ratio(puntos_de(a)); }

}  // namespace nucleo::difflib
