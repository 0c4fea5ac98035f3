#include "nucleo/registros.h"

#include "nucleo/ingredientes.h"

namespace nucleo {

std::vector<std::string> armar_asignaciones(const CamposCuerpo& campos) {
  std::vector<std::string> r;
  r.reserve(campos.size());
  for (const auto& [clave, valor] : campos) r.push_back(clave + " = ?");
  return r;
}

std::string unir_asignaciones(const CamposCuerpo& campos) {
  std::string r;
  for (const auto& a : armar_asignaciones(campos)) {
    if (!r.empty()) r += ", ";
    r += a;
  }
  return r;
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
  if (!fila) return std::optional<ValorRespuesta>();
  const bool borrado = PROBAR(ingredientes::borrar_o_archivar(conexion, sql_borrar, sql_archivar, id));
  return std::optional<ValorRespuesta>(ValorRespuesta::dict({
      {"id", ValorRespuesta::entero(id)},
      {borrado ? "borrado" : "archivado", ValorRespuesta::booleano(true)},
  }));
}

}  // namespace nucleo
