/*
 * Turns loosely typed request values and database cells into checked values, reporting refusals as
 * ErrorAuth. leer_texto is the base step that leer_roles applies to each item, while
 * normalizar_mesas does its own splitting with small digit helpers that work on text and so have
 * no numeric limit. Wording meant for the user is built as Valor, and Python exception texts as
 * Interno. The functions keep no state and can be called in any order.
 */
#include "acceso/auth/lectores.h"

#include <algorithm>

#include "acceso/azar.h"
#include "nucleo/py.h"
#include "puro/pytexto.h"
#include "puro/utf8.h"

namespace acceso::auth {

using puro::ValorPy;

// The comparison is byte for byte, so "Admin" is not a role.
bool es_rol(std::string_view texto) { return std::find(kRoles.begin(), kRoles.end(), texto) != kRoles.end(); }

bool es_verdadero(const ValorPy& v) { return nucleo::py::es_verdadero(v); }

ResAuth<std::string> leer_texto(const ValorPy& v) {
  auto r = nucleo::py::texto_limpio(&v);
  // The inner reader has its own error type; only its message survives, wrapped as Interno.
  if (!r) return puro::falla(ErrorAuth::Interno(std::move(r).error().mensaje));
  return std::move(r).valor();
}

namespace {

std::string lista_de_roles() {
  std::string r;
  for (std::string_view rol : kRoles) {
    if (!r.empty()) r += ", ";
    r += rol;
  }
  return r;
}

ErrorAuth no_iterable(const ValorPy& v) {
  return ErrorAuth::Interno(std::string("TypeError: '") + puro::nombre_tipo(v) + "' object is not iterable");
}

bool solo_digitos(std::string_view s) {
  // The empty test is needed because all_of is true for an empty range, which would let "1-"
  // through as a range.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string sin_ceros_a_la_izquierda(std::string_view s) {
  // A text of zeros alone keeps one digit: "00" gives "0" and "010" gives "10".
  const auto p = s.find_first_not_of('0');
  return p == std::string_view::npos ? "0" : std::string(s.substr(p));
}

// Numeric order of two digit strings without leading zeros.
bool menor_numerico(const std::string& a, const std::string& b) {
  // Without leading zeros the longer number is the larger, so "9" sorts before "10"; equal lengths
  // compare correctly as text.
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

}  // namespace

ResAuth<std::vector<std::string>> leer_roles(const ValorPy& v) {
  std::vector<ValorPy> items;
  // This test has to come first: null and 0 would otherwise reach the TypeError at the end instead
  // of "Falta el rol".
  if (!es_verdadero(v)) {
    // null, false, 0, "", [] and {} all mean no roles
  } else if (const std::string* s = v.como_str()) {
    items.push_back(ValorPy::Str(*s));
  } else if (const puro::ListaPy* l = v.como_lista()) {
    items = *l;
  } else if (const puro::DictPy* d = v.como_dict()) {
    for (const auto& e : *d) items.push_back(ValorPy::Str(e.clave));
  } else {
    return puro::falla(no_iterable(v));
  }
  std::vector<std::string> roles;
  for (const ValorPy& item : items) {
    std::string rol = PROBAR(leer_texto(item));
    // Duplicates are found after stripping, so "mozo" and " mozo " count as one role.
    if (rol.empty() || std::find(roles.begin(), roles.end(), rol) != roles.end()) continue;
    roles.push_back(std::move(rol));
  }
  // Sorting before the check makes the reported role independent of the request's order: zeta,
  // beta, mozo is refused for beta.
  std::sort(roles.begin(), roles.end());
  for (const std::string& rol : roles)
    if (!es_rol(rol)) return puro::falla(ErrorAuth::Valor("Rol inválido: '" + rol + "'. Permitidos: " + lista_de_roles()));
  if (roles.empty()) return puro::falla(ErrorAuth::Valor("Falta el rol"));
  return roles;
}

ResAuth<std::optional<std::string>> normalizar_mesas(const ValorPy& v) {
  // Only null is accepted as a missing value here; 0 and false go on to the AttributeError, unlike
  // in leer_texto.
  if (v.es(ValorPy::Tipo::None)) return std::optional<std::string>();
  const std::string* s = v.como_str();
  if (s == nullptr) {
    auto r = nucleo::py::strip_texto(v);  // the AttributeError of a non-text
    return puro::falla(ErrorAuth::Interno(std::move(r).error().mensaje));
  }
  std::string r;
  // resto and the pieces cut from it are views into the text held by v, so nothing is copied until
  // a piece is accepted.
  std::string_view resto = puro::pytexto::strip(*s);
  while (!resto.empty()) {
    const auto coma = resto.find(',');
    const std::string_view pieza = puro::pytexto::strip(resto.substr(0, coma));
    // After the last comma-free piece the rest becomes empty, which ends the loop.
    resto = coma == std::string_view::npos ? std::string_view() : resto.substr(coma + 1);
    if (pieza.empty()) continue;
    std::string normal;
    // The split is at the first hyphen, so "1-2-3" gives "1" and "2-3", and the second half fails
    // the digit test.
    if (const auto guion = pieza.find('-'); guion != std::string_view::npos) {
      const std::string_view a = puro::pytexto::strip(pieza.substr(0, guion));
      const std::string_view b = puro::pytexto::strip(pieza.substr(guion + 1));
      if (!solo_digitos(a) || !solo_digitos(b))
        return puro::falla(
            ErrorAuth::Valor("Rango de mesas inválido: '" + std::string(pieza) + "'. Usá números como 10-20."));
      // For "20 - 10" the halves are "20" and "10"; they are swapped and written as "10-20".
      std::string bajo = sin_ceros_a_la_izquierda(a), alto = sin_ceros_a_la_izquierda(b);
      if (menor_numerico(alto, bajo)) std::swap(bajo, alto);
      normal = bajo + "-" + alto;
    } else {
      if (!solo_digitos(pieza))
        return puro::falla(
            ErrorAuth::Valor("Mesa inválida: '" + std::string(pieza) + "'. Usá números, ej: 1,5,10-20."));
      normal = std::string(pieza);
    }
    if (!r.empty()) r += ',';
    r += normal;
  }
  // A text of nothing but commas and blanks ends here as none, the same as null.
  if (r.empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::move(r));
}

nucleo::ValorRespuesta celda_a_json(const nucleo::ValorSql& celda) {
  using nucleo::ValorRespuesta;
  if (const int64_t* n = celda.si_entero()) return ValorRespuesta::entero(*n);
  if (const std::string* t = celda.si_texto()) return ValorRespuesta::texto(puro::utf8::reparar(*t));
  if (const nucleo::Bytes* b = celda.si_blob()) return ValorRespuesta::texto(azar::a_hex(*b));
  return ValorRespuesta::nulo();
}

}  // namespace acceso::auth
