/*
 * Turns an integer or float amount into its text: both become a double, non-finite values return
 * early, and the sign is written apart from the grouped digits.
 */
#include "nucleo/inventario/guaranies.h"

#include <cmath>
#include <variant>

#include "nucleo/binario.h"
#include "puro/cantidades.h"

namespace nucleo::inventario {

puro::Resultado<std::string, ErrorNegocio> formato_guaranies(const puro::numeros::NumeroPy& monto) {
  double x;
  if (const auto* n = std::get_if<puro::Entero>(&monto)) {
    const auto f = puro::numeros::entero_a_float(*n);
    if (!f) return puro::falla(ErrorNegocio::FueraDeRango());
    x = *f;
  } else {
    x = std::get<double>(monto);
  }
  if (std::isnan(x)) return std::string("Gs. nan");
  if (std::isinf(x)) return std::string(x > 0 ? "Gs. inf" : "Gs. -inf");
  const double redondo = redondear_float(x, 0);
  // The sign is the float's own, so -0.4 and -0.0 keep theirs: "-0".
  std::string texto = std::signbit(redondo) ? "Gs. -" : "Gs. ";
  // fabs drops the sign that is already in the text: -5000.0 gives 5000 here, and the grouping
  // works on digits alone.
  texto += puro::cantidades::agrupar_miles(entero_exacto_de_float(std::fabs(redondo)).value_or(0).str());
  return texto;
}

}  // namespace nucleo::inventario
