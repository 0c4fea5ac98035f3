// The program's environment switches (POS_SIN_CUADROS, POS_SIN_NAVEGADOR,
// POS_SIN_BANDEJA...): each acts only when set and not empty.
#pragma once

#include <string>

namespace servidor {

bool interruptor_activo(const std::string& nombre);

}  // namespace servidor
