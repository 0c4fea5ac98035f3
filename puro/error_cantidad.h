// The one error of exact arithmetic: quantities, decimals, fractions and
// Python-compatible number text. Each variant follows a Python exception
// class (CantidadInvalida is the system's own refusal, in Spanish).
#pragma once

#include <ostream>
#include <string>

namespace puro {

struct ErrorCantidad {
  enum class Clase {
    CantidadInvalida,  // a quantity, amount, unit or decimal text refused
    Valor,             // Python's ValueError
    Tipo,              // Python's TypeError
    DivisionPorCero,   // Python's ZeroDivisionError
    Desborde,          // Python's OverflowError
  };

  Clase clase;
  std::string mensaje;

  static ErrorCantidad CantidadInvalida(std::string m) { return {Clase::CantidadInvalida, std::move(m)}; }
  static ErrorCantidad Valor(std::string m) { return {Clase::Valor, std::move(m)}; }
  static ErrorCantidad Tipo(std::string m) { return {Clase::Tipo, std::move(m)}; }
  static ErrorCantidad DivisionPorCero(std::string m) { return {Clase::DivisionPorCero, std::move(m)}; }
  static ErrorCantidad Desborde(std::string m) { return {Clase::Desborde, std::move(m)}; }

  friend bool operator==(const ErrorCantidad&, const ErrorCantidad&) = default;
};

// "CantidadInvalida", "Valor", ...
const char* nombre_clase(ErrorCantidad::Clase c);

// The diagnostic form: the variant's name and the quoted message in
// parentheses, CantidadInvalida("Unidad desconocida: 'kgs'").
std::string forma_diagnostica(const ErrorCantidad& e);

std::ostream& operator<<(std::ostream& o, const ErrorCantidad& e);

}  // namespace puro
