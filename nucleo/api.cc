#include "nucleo/api.h"

#include <cmath>
#include <optional>
#include <string>

namespace nucleo {

puro::Resultado<double, ErrorNegocio> a_flotante_representable(const puro::numeros::NumeroPy& numero,
                                                               std::string_view campo, std::string_view texto) {
  std::optional<double> x;
  if (const double* f = std::get_if<double>(&numero)) {
    x = *f;
  } else {
    x = puro::numeros::entero_a_float(std::get<puro::Entero>(numero));
  }
  if (!x || !std::isfinite(*x)) {
    return puro::falla(ErrorNegocio::Valor(std::string(campo) + " se sale de lo que el sistema puede representar: " +
                                           std::string(texto)));
  }
  return *x;
}

}  // namespace nucleo
