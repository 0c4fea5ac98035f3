/*
 * Decides whether a request needs a staff session by looking up its method and path in a constant
 * table. ruta_requiere_sesion walks PERMISOS_RUTAS and asks regla_coincide about each row of the
 * same method; when nothing matches it answers true, so a route left out of the table stays closed
 * to the public.
 */
#include "acceso/auth/permisos.h"

#include "transversal/segmentos.h"

namespace acceso::auth {
namespace {

using transversal::segmentos::siguiente;
using transversal::segmentos::son_digitos;

constexpr PermisoRuta kPublicas[] = {
    {"GET", "/", false, false},
    {"GET", "/api/config", false, false},
    {"GET", "/api/menu", false, false},
    {"POST", "/api/mesa/<mesa>/ingresar", false, false},
    {"GET", "/api/mi-cuenta", false, false},
    {"GET", "/api/productos/<int:id_producto>/foto", false, false},
    {"GET", "/api/productos/<int:id_producto>/foto/mini", false, false},
    {"GET", "/api/salud", false, false},
    {"POST", "/api/sesion/<int:id_sesion>/llamar", false, false},
    {"POST", "/api/sesion/<int:id_sesion>/pedido", false, false},
    {"POST", "/api/sesion/<int:id_sesion>/receptor", false, false},
    {"GET", "/api/sesion/actual", false, false},
    {"GET", "/cuenta/<int:numero>", false, false},
    {"GET", "/llevar", false, false},
    {"GET", "/menu", false, false},
    {"GET", "/mesa/<mesa>", false, false},
    {"GET", "/probar/<nonce>", false, false},
    {"GET", "/static/<path:filename>", false, false},
    {"GET", "/vincular", true, false},
    {"POST", "/api/aparatos/vincular", true, false},
};

}  // namespace

// The span only points at the array, which has static storage and so outlives every reader of the
// table.
const std::span<const PermisoRuta> PERMISOS_RUTAS{kPublicas};

bool regla_coincide(std::string_view patron, std::string_view ruta) {
  // Each position moves along its own text, and npos marks a text with no segments left.
  std::size_t p = 0, r = 0;
  while (p != std::string_view::npos) {
    std::string_view sp = siguiente(patron, p);
    if (sp.size() >= 6 && sp.starts_with("<path:")) {
      // The rest of the path, joined with "/" as it stands.
      return r != std::string_view::npos && r < ruta.size();
    }
    // The path ended while the pattern still has segments, as with "/" against an empty path.
    if (r == std::string_view::npos) return false;
    std::string_view sr = siguiente(ruta, r);
    // Empty segments must be handled before the call to front further down, which needs at least
    // one character.
    if (sp.empty()) {
      if (!sr.empty()) return false;
    } else if (sp.size() >= 5 && sp.starts_with("<int:")) {
      if (!son_digitos(sr)) return false;
    } else if (sp.front() == '<') {
      if (sr.empty()) return false;
    } else if (sp != sr) {
      return false;
    }
  }
  // The pattern is used up, so the path must be too; a trailing slash leaves one empty segment
  // over and fails.
  return r == std::string_view::npos;
}

bool ruta_requiere_sesion(std::string_view metodo, std::string_view ruta) {
  if (metodo == "HEAD") metodo = "GET";
  const PermisoRuta* con_comodin = nullptr;
  for (const auto& fila : PERMISOS_RUTAS) {
    if (fila.metodo != metodo || !regla_coincide(fila.regla, ruta)) continue;
    // A row without placeholders ends the search at once, even if a placeholder row matched
    // earlier. Otherwise the first matching placeholder row in table order decides.
    if (fila.regla.find('<') == std::string_view::npos) return fila.requiere_sesion;
    if (!con_comodin) con_comodin = &fila;
  }
  return con_comodin ? con_comodin->requiere_sesion : true;
}

}  // namespace acceso::auth
