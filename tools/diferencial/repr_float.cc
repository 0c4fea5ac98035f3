// Reads doubles as 16 hex digits of their bits, one per line, and writes
// our repr of each, one per line. Driven by tools/diferencial/repr_float.
#include <bit>
#include <cstdint>
#include <iostream>
#include <string>

#include "nucleo/binario.h"
#include "puro/pyrepr.h"

int main() {
  std::ios::sync_with_stdio(false);
  std::string linea;
  while (std::getline(std::cin, linea)) {
    double x = std::bit_cast<double>(std::stoull(linea, nullptr, 16));
    std::cout << puro::pyrepr::repr_float(x) << '\t' << nucleo::binario::float_a_texto_g(x, 12) << '\t'
              << puro::pyrepr::repr_float(nucleo::redondear_float(x, 2)) << '\n';
  }
}
