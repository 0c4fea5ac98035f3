// What the accounting's operations share: the user's refusal as Valor, the
// field readers' messages raised as Valor, and the category check three
// writes make before or after their own statement.
#pragma once

#include <cstdint>
#include <string>

#include "nucleo/a_negocio.h"
#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "puro/resultado.h"

namespace caja::contabilidad {

using nucleo::valor;

// A field reader's value, or its message as Valor.
using nucleo::como_valor;

// Nothing when the expense category exists; else Valor "La categoría de
// gasto no existe".
puro::Resultado<puro::Nada, nucleo::ErrorNegocio> exigir_categoria(const nucleo::Conexion& c, int64_t id_categoria);

}  // namespace caja::contabilidad
