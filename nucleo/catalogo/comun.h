// What every kind of the catalogue's records answers with.
#pragma once

#include "nucleo/error_negocio.h"
#include "puro/resultado.h"

namespace nucleo::catalogo {

template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

}  // namespace nucleo::catalogo
