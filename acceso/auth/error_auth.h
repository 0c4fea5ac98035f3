// The error of the access component's user, password, session and recovery
// operations. The access API turns each kind into its answer.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "acceso/azar.h"
#include "nucleo/error_sqlite.h"

namespace acceso::auth {

// A station the person may choose at login.
struct EstacionElegible {
  int64_t id;
  std::string nombre_interno;
  friend bool operator==(const EstacionElegible&, const EstacionElegible&) = default;
};

struct ErrorAuth {
  enum class Clase {
    Valor,           // a refusal for the user, in Spanish
    ElegirRol,       // the login needs a role choice: `roles`
    ElegirEstacion,  // the login needs a station choice: `estaciones`
    Interno,         // a failure: Python-style exception texts, "sqlite: ..."
  };

  Clase clase;
  std::string mensaje;  // Valor, Interno
  std::vector<std::string> roles;
  std::vector<EstacionElegible> estaciones;

  static ErrorAuth Valor(std::string m) { return {Clase::Valor, std::move(m), {}, {}}; }
  static ErrorAuth Interno(std::string m) { return {Clase::Interno, std::move(m), {}, {}}; }
  static ErrorAuth ElegirRol(std::vector<std::string> r) { return {Clase::ElegirRol, {}, std::move(r), {}}; }
  static ErrorAuth ElegirEstacion(std::vector<EstacionElegible> e) {
    return {Clase::ElegirEstacion, {}, {}, std::move(e)};
  }

  // Interno "sqlite: {texto}": every failing statement of these operations.
  explicit ErrorAuth(const nucleo::ErrorSqlite& e) : ErrorAuth(Interno("sqlite: " + e.texto)) {}
  // Interno with the text of a missing random source.
  explicit ErrorAuth(azar::SinAzar) : ErrorAuth(Interno(std::string(azar::SinAzar::kTexto))) {}

  ErrorAuth(Clase c, std::string m, std::vector<std::string> r, std::vector<EstacionElegible> e)
      : clase(c), mensaje(std::move(m)), roles(std::move(r)), estaciones(std::move(e)) {}

  friend bool operator==(const ErrorAuth&, const ErrorAuth&) = default;
};

std::ostream& operator<<(std::ostream& o, const ErrorAuth& e);

}  // namespace acceso::auth
