// Steps that the catalogue's and the inventory's operations share: the SET
// list of an update, one read of all rows of a fixed query, and the
// retirement of a record that deletes it when nothing refers to it and
// archives it otherwise.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo {

// An update body as (key, value) pairs in body order.
using CamposCuerpo = std::vector<std::pair<std::string, puro::ValorPy>>;

// The value of the first pair with that key, or null.
const puro::ValorPy* buscar_campo(const CamposCuerpo& campos, std::string_view clave);
puro::ValorPy* buscar_campo(CamposCuerpo& campos, std::string_view clave);

// "k = ?" for each pair, in order; the callers join them with ", ".
// REQUIRES: every key was checked against the record's list of columns
// first: the keys become SQL text.
std::vector<std::string> armar_asignaciones(const CamposCuerpo& campos);
// The same list joined with ", ".
std::string unir_asignaciones(const CamposCuerpo& campos);

// The first checks of an update body: "Nada para actualizar" without
// pairs, "Campos no permitidos: [{}]" for keys outside `permitidos` (sorted,
// each once, as Python's repr writes a text, joined by ", ").
puro::Resultado<puro::Nada, ErrorNegocio> comprobar_claves(const CamposCuerpo& campos,
                                                          std::span<const std::string_view> permitidos);

namespace detalle {
template <class F, class Confirmar>
auto en_sesion_si(const std::filesystem::path& ruta, F&& f, Confirmar confirmar)
    -> decltype(f(std::declval<ConexionBd&>())) {
  ConexionBd c = PROBAR(abrir_conexion(ruta));
  auto r = f(c);
  auto cierre = cerrar_conexion(std::move(c), confirmar(r));
  if (!r) return r;
  PROBAR(std::move(cierre));
  return r;
}
}  // namespace detalle

// Runs `f` on a session of its own on `ruta` and ends it: COMMIT when `f`
// succeeded, ROLLBACK otherwise. A failing COMMIT is the result; after a
// failure of `f` its own error is.
template <class F>
auto en_sesion(const std::filesystem::path& ruta, F&& f) -> decltype(f(std::declval<ConexionBd&>())) {
  return detalle::en_sesion_si(ruta, std::forward<F>(f), [](const auto& r) { return r.ok(); });
}

// en_sesion for an operation that answers an optional value: an answer of
// nothing (the row it wrote was gone when read back) is rolled back too.
template <class F>
auto en_sesion_o_nada(const std::filesystem::path& ruta, F&& f) -> decltype(f(std::declval<ConexionBd&>())) {
  return detalle::en_sesion_si(ruta, std::forward<F>(f), [](const auto& r) { return r.ok() && r->has_value(); });
}

// Every row of `sql` (no parameters) on a connection of its own.
// REQUIRES: `sql` is a constant of the program.
puro::Resultado<std::vector<FilaPy>, ErrorNegocio> consultar_filas(const std::filesystem::path& ruta,
                                                                   std::string_view sql);

// Delete-or-archive on the caller's connection: none when `sql_existe`
// finds no row for the id; otherwise {"id": id, "borrado": true}, or
// {"id": id, "archivado": true} when the DELETE broke a constraint and the
// archiving UPDATE ran instead, in the same write transaction. Each
// statement takes the id as its only parameter.
puro::Resultado<std::optional<ValorRespuesta>, ErrorNegocio> retirar_registro(ConexionBd& conexion,
                                                                             std::string_view sql_existe,
                                                                             std::string_view sql_borrar,
                                                                             std::string_view sql_archivar, int64_t id);

}  // namespace nucleo
