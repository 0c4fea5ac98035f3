#include "puro/entero.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace puro {
namespace {

std::string digitos_al_azar(std::mt19937_64& azar, size_t n) {
  std::string d(n, '0');
  for (char& c : d) c = static_cast<char>('0' + azar() % 10);
  return d;
}

// The digits' value modulo p, digit by digit: known without any big integer.
uint64_t resto_de_digitos(std::string_view d, uint64_t p) {
  unsigned __int128 r = 0;
  for (char c : d) r = (r * 10 + static_cast<unsigned>(c - '0')) % p;
  return static_cast<uint64_t>(r);
}

// Lengths on both sides of the sizes where the conversion changes its way:
// one block of 19 digits, the flat run of blocks up to 760 digits, and the
// halves it splits longer runs into (uneven halves, halves of halves).
constexpr size_t kLargos[] = {0,   1,   18,  19,   20,   37,   38,   39,   759,  760,  761, 1519,
                              1520, 1521, 2281, 3001, 4099, 6079, 9001, 12345, 30011};

TEST(EnteroDeDigitos, TextosAlAzarDeValorConocido) {
  std::mt19937_64 azar(20250115);
  for (size_t largo : kLargos) {
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
      std::string d = digitos_al_azar(azar, largo);
      if (vuelta == 1 && !d.empty()) d[0] = '0';  // a leading zero, and the first significant digit later
      // The multiprecision library's own reading of the text is the
      // reference (which would take a leading zero for octal).
      const size_t primera = d.find_first_not_of('0');
      const Entero esperado = primera == std::string::npos ? Entero(0) : Entero(d.substr(primera));
      EXPECT_EQ(entero_de_digitos(d), esperado) << "largo " << largo << ", vuelta " << vuelta;
    }
  }
}

TEST(EnteroDeDigitos, DeVueltaDesdeUnEnteroAlAzar) {
  // A random integer written by the library and read back: every limb has
  // its own value, so a half put in the wrong place shows.
  std::mt19937_64 azar(7);
  for (int bits_de_largo : {64, 127, 1000, 2600, 5000, 20011, 70001}) {
    Entero n = 0;
    for (int b = 0; b < bits_de_largo; b += 64) n = (n << 64) | Entero(azar());
    const std::string texto = n.str();
    EXPECT_EQ(entero_de_digitos(texto), n) << texto.size() << " cifras";
    EXPECT_EQ(entero_de_digitos(std::string(25, '0') + texto), n) << texto.size() << " cifras con ceros delante";
  }
}

TEST(EnteroDeDigitos, UnMillonDeCifrasPorSusRestos) {
  std::mt19937_64 azar(99);
  const std::string d = digitos_al_azar(azar, 1'000'003);
  const Entero n = entero_de_digitos(d);
  for (uint64_t p : {uint64_t{1'000'000'007}, uint64_t{2'305'843'009'213'693'951}, uint64_t{18'446'744'073'709'551'557u}})
    EXPECT_EQ(static_cast<uint64_t>(n % Entero(p)), resto_de_digitos(d, p)) << p;
}

}  // namespace
}  // namespace puro
