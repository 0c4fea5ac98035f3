// The text of a cell where only a TEXT value means anything: any other
// kind (NULL included) reads as the empty text. Python's str() of a cell is
// another rule: str_de_celda.
#pragma once

#include <string>

#include "nucleo/filas.h"

namespace nucleo {

inline std::string texto_de_celda(const ValorSql& celda) {
  const std::string* t = celda.si_texto();
  return t ? *t : std::string();
}

}  // namespace nucleo
