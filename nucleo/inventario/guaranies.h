// Amounts of money as messages quote them to people: "Gs. 1.234.567".
#pragma once

#include <string>

#include "nucleo/error_negocio.h"
#include "puro/numeros.h"
#include "puro/resultado.h"

namespace nucleo::inventario {

// "Gs. " and the amount as a float rounded to a whole number (ties to even,
// on the float's exact value), with "." between groups of three digits:
// "Gs. -5.000", "Gs. 1.234" for 1234.5, "Gs. -0" for -0.0; "Gs. nan",
// "Gs. inf" and "Gs. -inf" for the non-finite floats. An integer is first
// taken to its nearest float; one too large for a float is FueraDeRango.
puro::Resultado<std::string, ErrorNegocio> formato_guaranies(const puro::numeros::NumeroPy& monto);

}  // namespace nucleo::inventario
