/*
 * Builds the business error, with its Spanish text, for an over-long period.
 */
#include "nucleo/periodo_largo.h"

namespace nucleo {

ErrorNegocio error_periodo_demasiado_largo() {
  return ErrorNegocio::Valor("El período es demasiado largo: pedí como máximo 10 años.");
}

}  // namespace nucleo
