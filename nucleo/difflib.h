// How alike two texts are, as Python's
// difflib.SequenceMatcher(None, a, b).ratio() measures it over code points,
// to the last bit: twice the matched characters over both lengths. The
// second text is the indexed one; from 200 characters on, a character
// that fills more than 1% of it (plus one) starts no match, though it
// still extends one. So the order of the two texts matters.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nucleo::difflib {

// The second text of a comparison, indexed once so that one text can be
// compared with many others at the price of one index. It keeps the
// working space of its comparisons: one thread at a time uses it.
class Indexada {
 public:
  explicit Indexada(std::string_view b);
  std::size_t largo() const { return b_.size(); }
  // calcular_ratio(a, b) of the code points of a.
  double ratio(std::u32string_view a);

 private:
  std::u32string b_;
  // The ascending positions of each character in b, without the popular ones.
  std::unordered_map<char32_t, std::vector<int>> posiciones_;
  // The run lengths ending at each position of b for the previous and the
  // current character of a, zero between comparisons, and which are set.
  std::vector<int> largos_, nuevos_, tocados_, tocados_nuevos_;
};

double calcular_ratio(std::string_view a, std::string_view b);

// The code points of a text (a byte that is not UTF-8 is U+FFFD).
std::u32string puntos_de(std::string_view texto);

}  // namespace nucleo::difflib
