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
// compared with many others at the price of one index.
class Indexada {
 public:
  explicit Indexada(std::string_view b);
  std::size_t largo() const { return b_.size(); }

 private:
  friend double calcular_ratio(std::string_view a, const Indexada& b);
  std::u32string b_;
  // The ascending positions of each character in b, without the popular ones.
  std::unordered_map<char32_t, std::vector<int>> posiciones_;
};

double calcular_ratio(std::string_view a, const Indexada& b);
double calcular_ratio(std::string_view a, std::string_view b);

// The code points of a text (a byte that is not UTF-8 is U+FFFD).
std::u32string puntos_de(std::string_view texto);

}  // namespace nucleo::difflib
