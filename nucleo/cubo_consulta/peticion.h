// What the sales cube reads from a request. For now the one reading that
// pasted purchases share with it: a typed calendar date.
#pragma once

#include <optional>
#include <string_view>

#include "puro/tiempo.h"

namespace nucleo::cubo_consulta {

// The whole text as day "/" month "/" year (`dia_primero`) or year "-"
// month "-" day: the day 1 to 31 in one or two digits (a leading zero, or a
// blank before a lone digit), the month 1 to 12 in one or two, the year in
// exactly four; any decimal digit of Unicode counts where the value is free
// ("5/3/２０２４"). None for any other text, the year 0 or a day the month
// does not have.
std::optional<puro::tiempo::Fecha> fecha_de_texto(std::string_view texto, bool dia_primero);

}  // namespace nucleo::cubo_consulta
