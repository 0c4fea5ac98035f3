/*
 * Looks the switch up in the process environment on each call, uncached.
 */
#include "servidor/entorno.h"

#include <cstdlib>

namespace servidor {

bool interruptor_activo(const std::string& nombre) {
  const char* v = std::getenv(nombre.c_str());
  return v != nullptr && *v != '\0';
}

}  // namespace servidor
