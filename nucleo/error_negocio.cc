/*
 * Builds domain errors out of arithmetic and SQLite failures and renders them as text. Conversions
 * settle the class and message once; afterwards mostrar_error_negocio and forma_diagnostica choose
 * the wording from the class alone.
 */
#include "nucleo/error_negocio.h"

#include <sqlite3.h>

#include "puro/diagnostico.h"

namespace nucleo {

// The class starts as Valor, so the cases that keep it only move the message.
ErrorNegocio::ErrorNegocio(puro::ErrorCantidad e) : clase(Clase::Valor) {
  using C = puro::ErrorCantidad::Clase;
  switch (e.clase) {
    case C::CantidadInvalida:
    case C::Valor:
      mensaje = std::move(e.mensaje);
      break;
    case C::Tipo:
      clase = Clase::Interno;
      mensaje = "TypeError: " + e.mensaje;
      break;
    case C::DivisionPorCero:
      clase = Clase::Interno;
      mensaje = "ZeroDivisionError: " + e.mensaje;
      break;
    case C::Desborde:
      // The message stays empty, which equality with ErrorNegocio::FueraDeRango() depends on,
      // since messages are compared too.
      clase = Clase::FueraDeRango;
      break;
  }
}

ErrorNegocio error_valor(std::string_view mensaje) { return ErrorNegocio::Valor(std::string(mensaje)); }

ErrorNegocio error_costo_negativo() { return ErrorNegocio::Valor("El costo no puede ser negativo"); }

// Reading the failure is more than formatting: leer_error_sqlite may also mark the connection as
// suspect and leave a note on the thread.
ErrorNegocio error_desde_sqlite(sqlite3* db, int codigo) {
  return error_desde_sqlite(leer_error_sqlite(db, codigo));
}

ErrorNegocio error_desde_sqlite(ErrorSqlite e) { return ErrorNegocio(std::move(e)); }

ErrorNegocio error_desde_sqlite(std::string mensaje) { return ErrorNegocio::Interno(std::move(mensaje)); }

const char* nombre_clase(ErrorNegocio::Clase c) {
  switch (c) {
    case ErrorNegocio::Clase::Valor: return "Valor";
    case ErrorNegocio::Clase::CajaCerrada: return "CajaCerrada";
    case ErrorNegocio::Clase::CuentaCambio: return "CuentaCambio";
    case ErrorNegocio::Clase::ReintegroRebota: return "ReintegroRebota";
    case ErrorNegocio::Clase::FueraDeRango: return "FueraDeRango";
    case ErrorNegocio::Clase::Interno: return "Interno";
    case ErrorNegocio::Clase::SoloLectura: return "SoloLectura";
  }
  // Reached only by a value outside the enumerators. Without a default case, compilers can warn
  // when a new class is not named here.
  return "?";
}

std::string mostrar_error_negocio(const ErrorNegocio& e) {
  switch (e.clase) {
    case ErrorNegocio::Clase::FueraDeRango: return "El identificador está fuera de rango";
    case ErrorNegocio::Clase::Interno: return forma_diagnostica(e);
    default: return e.mensaje;
  }
}

// The message is quoted and escaped, so line breaks in it cannot split a log line.
std::string forma_diagnostica(const ErrorNegocio& e) {
  if (e.clase == ErrorNegocio::Clase::FueraDeRango) return nombre_clase(e.clase);
  return std::string(nombre_clase(e.clase)) + "(" + puro::diagnostico::citar(e.mensaje) + ")";
}

std::ostream& operator<<(std::ostream& o, const ErrorNegocio& e) { return o << forma_diagnostica(e); }

}  // namespace nucleo
