/*
 * Compares the diagnostic text of each error class with a literal, which pins both the class name
 * and the quoting.
 */
#include "puro/error_cantidad.h"

#include <gtest/gtest.h>

namespace puro {
namespace {

// Quotes, a backslash, control characters, non-ASCII letters and an empty message are covered.
TEST(ErrorCantidad, FormaDiagnostica) {
  struct Caso {
    ErrorCantidad e;
    const char* forma;
  } casos[] = {
      {ErrorCantidad::CantidadInvalida("Unidad desconocida: 'kgs'"),
       "CantidadInvalida(\"Unidad desconocida: 'kgs'\")"},
      {ErrorCantidad::DivisionPorCero("Fraction(3, 0)"), "DivisionPorCero(\"Fraction(3, 0)\")"},
      {ErrorCantidad::Valor("a \"b\" \\ c\nd\te\x01"), "Valor(\"a \\\"b\\\" \\\\ c\\nd\\te\\u{1}\")"},
      {ErrorCantidad::Tipo("ñandú"), "Tipo(\"ñandú\")"},
      {ErrorCantidad::Desborde(""), "Desborde(\"\")"},
  };
  for (const auto& c : casos) EXPECT_EQ(forma_diagnostica(c.e), c.forma);
}

}  // namespace
}  // namespace puro
