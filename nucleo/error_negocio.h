// The one error of the domain's operations. It carries a Spanish message for
// the user; its variant decides the HTTP answer. Interno's text is for logs
// only and never reaches the client.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "nucleo/error_sqlite.h"
#include "puro/error_cantidad.h"

struct sqlite3;

namespace nucleo {

struct ErrorNegocio {
  enum class Clase {
    Valor,            // the request's data are not acceptable (400)
    CajaCerrada,      // no cash shift is open (409)
    CuentaCambio,     // conflict with an account's current state (409)
    ReintegroRebota,  // conflict met while refunding (409)
    FueraDeRango,     // a number the system cannot hold; no message (400)
    Interno,          // unexpected failure; text for logs only (500)
    SoloLectura,      // the data may not be changed now (403)
  };

  Clase clase;
  std::string mensaje;  // empty for FueraDeRango

  ErrorNegocio(Clase c, std::string m) : clase(c), mensaje(std::move(m)) {}

  // Python's exceptions as the exact-arithmetic errors carry them:
  // ValueError and the system's own refusals become Valor, TypeError and
  // ZeroDivisionError become Interno with the class name in front,
  // OverflowError becomes FueraDeRango (its text is dropped). With this
  // constructor PROBAR carries an ErrorCantidad out of a function that
  // returns ErrorNegocio.
  explicit ErrorNegocio(puro::ErrorCantidad e);
  // Interno with the SQLite layer's text.
  explicit ErrorNegocio(ErrorSqlite e) : clase(Clase::Interno), mensaje(std::move(e.texto)) {}

  static ErrorNegocio Valor(std::string m) { return {Clase::Valor, std::move(m)}; }
  static ErrorNegocio CajaCerrada(std::string m) { return {Clase::CajaCerrada, std::move(m)}; }
  static ErrorNegocio CuentaCambio(std::string m) { return {Clase::CuentaCambio, std::move(m)}; }
  static ErrorNegocio ReintegroRebota(std::string m) { return {Clase::ReintegroRebota, std::move(m)}; }
  static ErrorNegocio FueraDeRango() { return {Clase::FueraDeRango, std::string()}; }
  static ErrorNegocio Interno(std::string m) { return {Clase::Interno, std::move(m)}; }
  static ErrorNegocio SoloLectura(std::string m) { return {Clase::SoloLectura, std::move(m)}; }

  friend bool operator==(const ErrorNegocio&, const ErrorNegocio&) = default;
};

ErrorNegocio error_valor(std::string_view mensaje);
// Valor("El costo no puede ser negativo").
ErrorNegocio error_costo_negativo();

// Interno with the SQLite layer's own rendering of a failure: the
// connection's error message when there is one, else the description of the
// result code. `db` may be null.
ErrorNegocio error_desde_sqlite(sqlite3* db, int codigo);
ErrorNegocio error_desde_sqlite(ErrorSqlite e);
// Interno with a message of the statement layer (a misuse such as a wrong
// number of parameters).
ErrorNegocio error_desde_sqlite(std::string mensaje);

// "Valor", "FueraDeRango", ...
const char* nombre_clase(ErrorNegocio::Clase c);

// The text form used where an error is logged or stored: the message alone,
// "El identificador está fuera de rango" for FueraDeRango, the diagnostic
// form for Interno.
std::string mostrar_error_negocio(const ErrorNegocio& e);

// The diagnostic form: Valor("..."), FueraDeRango, Interno("...").
std::string forma_diagnostica(const ErrorNegocio& e);

std::ostream& operator<<(std::ostream& o, const ErrorNegocio& e);

}  // namespace nucleo
