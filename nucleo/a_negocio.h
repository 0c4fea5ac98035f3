// A reader's failure raised as the ErrorNegocio its caller answers with.
#pragma once

#include <string>
#include <utility>

#include "nucleo/cantidades_plata.h"
#include "nucleo/error_negocio.h"
#include "puro/cantidades.h"
#include "puro/resultado.h"

namespace nucleo {

// The user's refusal: ErrorNegocio::Valor with the message.
inline ErrorNegocio valor(std::string mensaje) { return ErrorNegocio::Valor(std::move(mensaje)); }

// A field reader's value, or its message as Valor.
template <class T>
puro::Resultado<T, ErrorNegocio> como_valor(puro::Resultado<T, std::string> r) {
  if (!r) return puro::falla(valor(std::move(r).error()));
  return std::move(r).valor();
}

// A quantity reader's value, or its error as the quantities word it for a
// user (cantidades_plata::error_cantidad_a_negocio).
template <class T>
puro::Resultado<T, ErrorNegocio> de_cantidad(puro::Resultado<T, puro::ErrorCantidad> r) {
  if (!r) return puro::falla(cantidades_plata::error_cantidad_a_negocio(std::move(r).error()));
  return std::move(r).valor();
}

}  // namespace nucleo
