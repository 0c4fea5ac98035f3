// The two texts of a supplier's chat link, as the earlier edition wrote
// them with Python's re and urllib.
#pragma once

#include <string>
#include <string_view>

#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "puro/resultado.h"

namespace nucleo::py {

// The phone's decimal digits (any script's, kept as written) with 595 in
// front unless they begin with it, one leading "0" dropped first; "" for
// NULL, the integer 0, a text without digits. Any other cell that is not
// text is Interno "TypeError: expected string or bytes-like object, got
// ..." (the stored cell cannot be matched).
puro::Resultado<std::string, ErrorNegocio> normalizar_telefono(const ValorSql& telefono);

// urllib.parse.quote with its default safe characters: ASCII letters and
// digits and "-._~/" stay, every other UTF-8 byte becomes "%XX".
std::string codificar_porciento(std::string_view texto);

}  // namespace nucleo::py
