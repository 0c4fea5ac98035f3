/*
 * Builds each output line in memory before writing it.
 */
#include "servidor/main/salida.h"

#include <string>

namespace servidor::main {

void escribir_linea(std::FILE* flujo, std::string_view linea) {
  std::string completa(linea);
  completa += '\n';
  // A separate call for the line feed could let another thread in between.
  std::fwrite(completa.data(), 1, completa.size(), flujo);
  std::fflush(flujo);
}

}  // namespace servidor::main
