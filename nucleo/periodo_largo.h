// The bound of the reports that walk a period day by day, each day a point
// and a query of its own: a longer period is refused before any work, so
// that one request cannot hold the PC for minutes nor grow the memory by
// gigabytes.
#pragma once

#include <cstdint>

#include "nucleo/error_negocio.h"

namespace nucleo {

// Ten years of days.
inline constexpr int64_t kDiasDelPeriodoMasLargo = 3653;

// Valor("El período es demasiado largo: pedí como máximo 10 años."): a period
// beyond kDiasDelPeriodoMasLargo, or one that reaches past the last day a
// date can hold.
ErrorNegocio error_periodo_demasiado_largo();

}  // namespace nucleo
