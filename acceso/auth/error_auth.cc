/*
 * Prints an ErrorAuth as the name of its kind followed by the data that kind uses, with texts
 * passed through citar.
 */
#include "acceso/auth/error_auth.h"

#include "puro/diagnostico.h"

namespace acceso::auth {

std::ostream& operator<<(std::ostream& o, const ErrorAuth& e) {
  switch (e.clase) {
    case ErrorAuth::Clase::Valor:
      return o << "Valor(" << puro::diagnostico::citar(e.mensaje) << ")";
    case ErrorAuth::Clase::Interno:
      return o << "Interno(" << puro::diagnostico::citar(e.mensaje) << ")";
    case ErrorAuth::Clase::ElegirRol: {
      o << "ElegirRol([";
      // Zero, the first index, gets no separator, so an empty list prints as ElegirRol([]).
      for (std::size_t i = 0; i < e.roles.size(); ++i) o << (i ? ", " : "") << puro::diagnostico::citar(e.roles[i]);
      return o << "])";
    }
    case ErrorAuth::Clase::ElegirEstacion: {
      o << "ElegirEstacion([";
      for (std::size_t i = 0; i < e.estaciones.size(); ++i)
        o << (i ? ", " : "") << e.estaciones[i].id << " " << puro::diagnostico::citar(e.estaciones[i].nombre_interno);
      return o << "])";
    }
  }
  // Reached only if clase holds none of the enumerators.
  return o;
}

}  // namespace acceso::auth
