/*
 * Turns an error value into diagnostic text: a switch supplies the class name, the message goes
 * through quoting, and the stream operator prints the joined result.
 */
#include "puro/error_cantidad.h"

#include "puro/diagnostico.h"

namespace puro {

const char* nombre_clase(ErrorCantidad::Clase c) {
  switch (c) {
    case ErrorCantidad::Clase::CantidadInvalida: return "CantidadInvalida";
    case ErrorCantidad::Clase::Valor: return "Valor";
    case ErrorCantidad::Clase::Tipo: return "Tipo";
    case ErrorCantidad::Clase::DivisionPorCero: return "DivisionPorCero";
    case ErrorCantidad::Clase::Desborde: return "Desborde";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "?";
}

std::string forma_diagnostica(const ErrorCantidad& e) {
  return std::string(nombre_clase(e.clase)) + "(" + diagnostico::citar(e.mensaje) + ")";
}

std::ostream& operator<<(std::ostream& o, const ErrorCantidad& e) {
  return o << forma_diagnostica(e);
}

}  // namespace puro
