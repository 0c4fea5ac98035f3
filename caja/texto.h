// Python's test of a request text for blankness, as the cash desk's
// handlers wrote it: `not valor or not valor.strip()`.
#pragma once

#include "nucleo/error_negocio.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace caja {

// True for a value Python finds false and for a text that strips to
// nothing; false for any other text. Any other true value (True, a number,
// a list, a dict) has no strip(): Interno "AttributeError: '{tipo}' object
// has no attribute 'strip'".
puro::Resultado<bool, nucleo::ErrorNegocio> texto_en_blanco(const puro::ValorPy& valor);

}  // namespace caja
