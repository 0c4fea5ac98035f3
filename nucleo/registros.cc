/*
 * Helpers for updating and retiring records. For an update, comprobar_claves has to accept the
 * body before armar_asignaciones or unir_asignaciones turns its keys into SQL text; the values are
 * left for the caller to bind. consultar_filas and retirar_registro run statements that the caller
 * supplies, the first on its own session and the second on the caller's.
 */
#include "nucleo/registros.h"

#include <algorithm>
#include <utility>

#include "nucleo/ingredientes.h"
#include "puro/pyrepr.h"
#include "puro/pytexto.h"

namespace nucleo {

// The pointer refers into `campos`, so it is valid only while that vector is not resized or
// destroyed.
const puro::ValorPy* buscar_campo(const CamposCuerpo& campos, std::string_view clave) {
  for (const auto& [k, v] : campos)
    if (k == clave) return &v;
  return nullptr;
}

puro::ValorPy* buscar_campo(CamposCuerpo& campos, std::string_view clave) {
  // Casting const away is sound because `campos` arrived here as non-const.
  return const_cast<puro::ValorPy*>(buscar_campo(std::as_const(campos), clave));
}

// Only the keys are used. Values must be bound in the same pair order, since the placeholders
// carry no names.
std::vector<std::string> armar_asignaciones(const CamposCuerpo& campos) {
  std::vector<std::string> r;
  r.reserve(campos.size());
  for (const auto& [clave, valor] : campos) r.push_back(clave + " = ?");
  return r;
}

std::string unir_asignaciones(const CamposCuerpo& campos) { return puro::pytexto::unir(armar_asignaciones(campos), ", "); }

puro::Resultado<puro::Nada, ErrorNegocio> comprobar_claves(const CamposCuerpo& campos,
                                                          std::span<const std::string_view> permitidos) {
  // Without pairs the SET list would be empty and the UPDATE would not be valid SQL.
  if (campos.empty()) return puro::falla(ErrorNegocio::Valor("Nada para actualizar"));
  std::vector<std::string> ajenos;
  for (const auto& [k, v] : campos)
    if (std::find(permitidos.begin(), permitidos.end(), k) == permitidos.end()) ajenos.push_back(k);
  if (ajenos.empty()) return puro::Nada{};
  // std::unique removes only adjacent repeats, so the sort has to come first. Unknown keys b, a, b
  // are reported as ['a', 'b'].
  std::sort(ajenos.begin(), ajenos.end());
  ajenos.erase(std::unique(ajenos.begin(), ajenos.end()), ajenos.end());
  std::string lista;
  for (const auto& k : ajenos) lista += (lista.empty() ? "" : ", ") + puro::pyrepr::repr_texto(k);
  return puro::falla(ErrorNegocio::Valor("Campos no permitidos: [" + lista + "]"));
}

puro::Resultado<std::vector<FilaPy>, ErrorNegocio> consultar_filas(const std::filesystem::path& ruta,
                                                                   std::string_view sql) {
  return en_sesion(ruta, [&](ConexionBd& c) { return leer_filas(c.conexion, sql); });
}

puro::Resultado<std::optional<ValorRespuesta>, ErrorNegocio> retirar_registro(ConexionBd& conexion,
                                                                             std::string_view sql_existe,
                                                                             std::string_view sql_borrar,
                                                                             std::string_view sql_archivar, int64_t id) {
  auto fila = PROBAR(leer_una_fila(conexion.conexion, sql_existe, {ValorSql::entero(id)}));
  // No row is a successful empty answer, not an error, so the caller decides how to report it.
  if (!fila) return std::optional<ValorRespuesta>();
  // True means the row was deleted, false that it was archived; the answer's second key follows
  // from it.
  const bool borrado = PROBAR(ingredientes::borrar_o_archivar(conexion, sql_borrar, sql_archivar, id));
  return std::optional<ValorRespuesta>(ValorRespuesta::dict({
      {"id", ValorRespuesta::entero(id)},
      {borrado ? "borrado" : "archivado", ValorRespuesta::booleano(true)},
  }));
}

}  // namespace nucleo
