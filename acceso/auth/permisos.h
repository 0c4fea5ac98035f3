// The route permission table: for every route the system knows, whether it
// is a staff route (another device calls it only as a paired device signing
// its requests, a page load aside) and whether the access module serves it,
// and the matcher of its patterns. A route the table does not list counts as
// a staff route.
#pragma once

#include <span>
#include <string_view>

namespace acceso::auth {

struct PermisoRuta {
  std::string_view metodo;  // "GET", "POST", "PUT" or "DELETE"
  std::string_view regla;   // segments with placeholders: "/api/mesa/<mesa>/ingresar"
  bool de_acceso;           // served by the access module
  bool requiere_sesion;     // a staff route
};

// 305 rows: the other modules' rows sorted by pattern and then method, then
// the access module's own rows.
extern const std::span<const PermisoRuta> PERMISOS_RUTAS;

// Whether the path matches the pattern: segments split at "/" (empty ones
// kept) compared one by one; "<int:...>" takes one or more ASCII digits,
// "<path:...>" the non-empty rest of the path, any other "<...>" a non-empty
// segment, and anything else the same bytes.
bool regla_coincide(std::string_view patron, std::string_view ruta);

// Whether a method and a decoded path name a staff route. HEAD is looked up
// as GET; a literal row decides before a row with placeholders; a path no
// row matches is a staff route.
bool ruta_requiere_sesion(std::string_view metodo, std::string_view ruta);

}  // namespace acceso::auth
