/*
 * Resolves a method and a path to a row of the route tables by comparing segments in step. A
 * single matcher, calza, serves every lookup and fills in the kinds or the parameters only when
 * handed somewhere to put them. A table scan ranks its matching rows by their kinds and then runs
 * the winner once more to capture its parameters. Tables are tried in order, and the other-method
 * test reuses the same matcher with no outputs at all.
 */
#include "servidor/despacho_nucleo/busqueda.h"

#include "transversal/segmentos.h"

namespace servidor::despacho_nucleo {
namespace {

using transversal::segmentos::contar;
using transversal::segmentos::siguiente;
using transversal::segmentos::son_digitos;

// The converter and the name of a placeholder segment, or none for a literal.
std::optional<std::pair<std::string_view, std::string_view>> marcador(std::string_view seg) {
  // The size test comes first because a leading "/" yields an empty segment, on which front() and
  // back() must not be called.
  if (seg.size() < 2 || seg.front() != '<' || seg.back() != '>') return std::nullopt;
  const std::string_view dentro = seg.substr(1, seg.size() - 2);
  const std::size_t dos_puntos = dentro.find(':');
  // "<int:id>" gives ("int", "id"), while "<nombre>" has no converter and gives ("string",
  // "nombre").
  if (dos_puntos == std::string_view::npos) return std::pair{std::string_view("string"), dentro};
  return std::pair{dentro.substr(0, dos_puntos), dentro.substr(dos_puntos + 1)};
}

// Matches without building anything; the kinds go to `tipos` when given.
bool calza(std::string_view regla, std::string_view ruta, std::string* tipos, Parametros* parametros) {
  std::size_t a = 0, b = 0;
  while (a != std::string_view::npos && b != std::string_view::npos) {
    const std::string_view sr = siguiente(regla, a);
    const std::string_view sp = siguiente(ruta, b);
    char tipo;
    if (auto m = marcador(sr)) {
      if (m->first == "int") {
        if (!son_digitos(sp)) return false;
        tipo = '1';
      } else {
        if (sp.empty()) return false;
        tipo = '2';
      }
      if (parametros) parametros->emplace_back(m->second, sp);
    } else {
      if (sr != sp) return false;
      tipo = '0';
    }
    if (tipos) tipos->push_back(tipo);
  }
  // The loop stops as soon as either side runs out, so both must have ended together.
  // "/a/<int:id>" against "/a/7" pairs "", "a" and "7", giving kinds "001" and the parameter (id,
  // 7).
  return a == std::string_view::npos && b == std::string_view::npos;
}

std::string_view como_get(std::string_view metodo) { return metodo == "HEAD" ? std::string_view("GET") : metodo; }

}  // namespace

std::optional<Calce> calzar_regla(std::string_view regla, std::string_view ruta) {
  Calce c;
  if (!calza(regla, ruta, &c.tipos, &c.parametros)) return std::nullopt;
  return c;
}

std::optional<Hallazgo> buscar_en_tabla(std::span<const RutaRegistrada> tabla, std::string_view metodo,
                                        std::string_view ruta) {
  metodo = como_get(metodo);
  const std::size_t n = contar(ruta);
  const RutaRegistrada* mejor = nullptr;
  std::string mejores_tipos, tipos;
  for (const auto& fila : tabla) {
    // The segment counts first: most rows differ there, and it is cheap.
    if (fila.metodo != metodo || contar(fila.regla) != n) continue;
    // A failed match can leave kinds from its first segments behind, so the buffer is emptied for
    // each row.
    tipos.clear();
    if (!calza(fila.regla, ruta, &tipos, nullptr)) continue;
    // Equal segment counts make the strings equally long, and the leftmost difference decides:
    // "001" beats "002", and "002" beats "010". The strict comparison keeps the earlier row on a
    // tie.
    if (!mejor || tipos < mejores_tipos) {
      mejor = &fila;
      mejores_tipos.swap(tipos);
    }
  }
  if (!mejor) return std::nullopt;
  Hallazgo h{mejor, {}};
  // Names and values are copied only here, so losing rows cost no parameter strings. The result
  // still points at the table's row, so the table must outlive it.
  calza(mejor->regla, ruta, nullptr, &h.parametros);
  return h;
}

std::optional<Hallazgo> buscar_ruta(std::string_view metodo, std::string_view ruta) {
  // Kinds are not compared between tables: a match in an earlier table wins even over a more
  // literal rule in a later one.
  for (const auto& tabla : TABLAS_DE_RUTAS)
    if (auto h = buscar_en_tabla(tabla, metodo, ruta)) return h;
  return std::nullopt;
}

bool ruta_de_otro_metodo(std::string_view metodo, std::string_view ruta) {
  metodo = como_get(metodo);
  const std::size_t n = contar(ruta);
  for (const auto& tabla : TABLAS_DE_RUTAS)
    for (const auto& fila : tabla)
      if (fila.metodo != metodo && contar(fila.regla) == n && calza(fila.regla, ruta, nullptr, nullptr))
        return true;
  return false;
}

}  // namespace servidor::despacho_nucleo
