#include "puro/valor_py.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace puro {
namespace {

// Builds the dict both ways: key after key through the index that switches
// on at 16 entries, and by the plain rule (a repeated key keeps its place
// and takes the later value).
void comparar(const std::vector<std::string>& claves) {
  DictEnConstruccion rapido;
  DictPy simple;
  for (size_t i = 0; i < claves.size(); ++i) {
    rapido.poner(claves[i], ValorPy::Int(static_cast<int64_t>(i)));
    poner_en_dict(simple, claves[i], ValorPy::Int(static_cast<int64_t>(i)));
  }
  std::string todas;
  for (const auto& c : claves) todas += c + " ";
  EXPECT_EQ(std::move(rapido).terminar(), simple) << todas;
}

std::vector<std::string> distintas(int desde, int hasta) {
  std::vector<std::string> r;
  for (int i = desde; i < hasta; ++i) r.push_back("k" + std::to_string(i));
  return r;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(DictEnConstruccion, ClavesRepetidasAntesYDespuesDeIndexar) {
  const std::vector<std::vector<std::string>> casos = {
      // Repeats while small, then past the switch: the index must hold the
      // places the scan gave, not one per call.
      distintas(0, 5) + std::vector<std::string>{"k0", "k4", "k0"} + distintas(5, 20) + std::vector<std::string>{"k0", "k4", "k19"},
      // The 16th distinct key arrives after repeats: the index is built then.
      distintas(0, 15) + std::vector<std::string>{"k3", "k14"} + distintas(15, 16) + std::vector<std::string>{"k3", "k15", "nueva"},
      // Exactly 16, then only repeats; 15 and a repeat that does not grow it.
      distintas(0, 16) + std::vector<std::string>{"k0", "k15", "k7"},
      distintas(0, 15) + std::vector<std::string>{"k0"} + distintas(15, 17) + std::vector<std::string>{"k16", "k0"},
      // One key over and over, then many.
      std::vector<std::string>(20, "a") + distintas(0, 30) + std::vector<std::string>(3, "a"),
  };
  for (const auto& c : casos) comparar(c);
}

TEST(DictEnConstruccion, SecuenciasAlAzarComoLaReglaSimple) {
  std::mt19937 azar(16);
  for (int vuelta = 0; vuelta < 300; ++vuelta) {
    const int largo = static_cast<int>(azar() % 60);
    const int distintas_posibles = 1 + static_cast<int>(azar() % 40);
    std::vector<std::string> claves;
    for (int i = 0; i < largo; ++i) claves.push_back("k" + std::to_string(azar() % distintas_posibles));
    comparar(claves);
  }
}

TEST(FormaDiagnostica, Floats) {
  const std::pair<double, const char*> casos[] = {
      {1.5, "1.5"},          {3.0, "3.0"},        {-2.5, "-2.5"},         {0.0, "0.0"},
      {-0.0, "-0.0"},        {1e16, "1e16"},      {1e15, "1000000000000000.0"},
      {1e-5, "1e-5"},        {0.0001, "0.0001"},  {1.25e-7, "1.25e-7"},   {123456789012345678.0, "1.2345678901234568e17"},
      {5e-324, "5e-324"},    {1.7976931348623157e308, "1.7976931348623157e308"},
      {-1e100, "-1e100"},    {__builtin_nan(""), "NaN"},                  {__builtin_inf(), "inf"},
      {-__builtin_inf(), "-inf"},
  };
  for (const auto& [x, forma] : casos) EXPECT_EQ(forma_diagnostica_float(x), forma) << forma;
  EXPECT_EQ(forma_diagnostica(ValorPy::List({ValorPy::Float(1e16), ValorPy::Str("a\"b"), ValorPy()})),
            "List([Float(1e16), Str(\"a\\\"b\"), None])");
}

}  // namespace
}  // namespace puro
