/*
 * Checks the two text forms of a domain error and the ways one is made from arithmetic and SQLite
 * failures. Expected errors are compared whole, class and message together. The SQLite cases use
 * an in-memory database, so the messages come from the library itself.
 */
#include "nucleo/error_negocio.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "puro/resultado.h"

namespace nucleo {
namespace {

TEST(ErrorNegocio, FormasDeTextoYDiagnostico) {
  struct Caso {
    ErrorNegocio e;
    const char* texto;
    const char* diagnostico;
  } casos[] = {
      {ErrorNegocio::Valor("Falta el nombre"), "Falta el nombre", "Valor(\"Falta el nombre\")"},
      {ErrorNegocio::Valor(""), "", "Valor(\"\")"},
      {ErrorNegocio::CajaCerrada("No hay caja abierta"), "No hay caja abierta",
       "CajaCerrada(\"No hay caja abierta\")"},
      {ErrorNegocio::FueraDeRango(), "El identificador está fuera de rango", "FueraDeRango"},
      {ErrorNegocio::Interno("database is locked"), "Interno(\"database is locked\")",
       "Interno(\"database is locked\")"},
      {ErrorNegocio::Interno("near \"x\": syntax error\r\n\t\0z"),
       "Interno(\"near \\\"x\\\": syntax error\\r\\n\\t\")", nullptr},
      {ErrorNegocio::SoloLectura("Los datos se están restaurando"), "Los datos se están restaurando",
       "SoloLectura(\"Los datos se están restaurando\")"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(mostrar_error_negocio(c.e), c.texto);
    // A null diagnostico skips this check. The one row that uses it is Interno, whose text form
    // already is the diagnostic form. Its literal holds a zero byte, and conversion to std::string
    // stops there, so the expected text ends at \t without the z.
    if (c.diagnostico) {
      EXPECT_EQ(forma_diagnostica(c.e), c.diagnostico);
    }
  }
  std::string con_nul("a\0b\x7f\xc2\x85", 6);
  EXPECT_EQ(forma_diagnostica(ErrorNegocio::Interno(con_nul)), "Interno(\"a\\0b\\u{7f}\\u{85}\")");
}

TEST(ErrorNegocio, DesdeErrorCantidad) {
  using puro::ErrorCantidad;
  struct Caso {
    ErrorCantidad de;
    ErrorNegocio a;
  } casos[] = {
      {ErrorCantidad::CantidadInvalida("m1"), ErrorNegocio::Valor("m1")},
      {ErrorCantidad::Valor("m2"), ErrorNegocio::Valor("m2")},
      {ErrorCantidad::Tipo("m3"), ErrorNegocio::Interno("TypeError: m3")},
      {ErrorCantidad::DivisionPorCero("Fraction(7, 0)"),
       ErrorNegocio::Interno("ZeroDivisionError: Fraction(7, 0)")},
      {ErrorCantidad::Desborde("integer division result too large for a float"),
       ErrorNegocio::FueraDeRango()},
  };
  for (const auto& c : casos) EXPECT_EQ(ErrorNegocio(c.de), c.a);
}

puro::Resultado<int, puro::ErrorCantidad> falla_cantidad() {
  return puro::falla(puro::ErrorCantidad::Tipo("x"));
}

// PROBAR returns early with the error, converted by ErrorNegocio's explicit constructor, so the
// addition is never reached here.
puro::Resultado<int, ErrorNegocio> usa_cantidad() { return PROBAR(falla_cantidad()) + 1; }

TEST(ErrorNegocio, ProbarConvierteErroresDeCantidad) {
  auto r = usa_cantidad();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), ErrorNegocio::Interno("TypeError: x"));
}

TEST(ErrorNegocio, Constructores) {
  EXPECT_EQ(error_valor("m"), ErrorNegocio::Valor("m"));
  EXPECT_EQ(error_costo_negativo(), ErrorNegocio::Valor("El costo no puede ser negativo"));
  // Without a connection there is no message to read, so the text is SQLite's general description
  // of the code.
  EXPECT_EQ(error_desde_sqlite(nullptr, SQLITE_BUSY), ErrorNegocio::Interno("database is locked"));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  // A failed prepare leaves st null, so there is no statement to finalize before closing. The
  // connection must stay open until its message has been read.
  int rc = sqlite3_prepare_v2(db, "SELEC 1", -1, &st, nullptr);
  EXPECT_EQ(error_desde_sqlite(db, rc), ErrorNegocio::Interno("near \"SELEC\": syntax error"));
  sqlite3_close(db);
}

}  // namespace
}  // namespace nucleo
