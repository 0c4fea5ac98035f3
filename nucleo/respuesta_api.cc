/*
 * Visits the variant held in `forma` for its `estado`.
 */
#include "nucleo/respuesta_api.h"

namespace nucleo {

int RespuestaApi::estado() const {
  return std::visit([](const auto& f) { return f.estado; }, forma);
}

}  // namespace nucleo
